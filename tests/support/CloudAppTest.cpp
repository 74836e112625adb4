#include "support/CloudAppTest.h"

#include "platform/foundation/UserDefaults.h"
#include "support/TestServiceSettings.h"

#include <cstdio>

void CloudAppTest::SetUp()
{
    ASSERT_TRUE(cloud.start());
}

void CloudAppTest::TearDown()
{
    // Skipped when the application never started or the test ended it on purpose.
    if (app.wasStarted() && !appEndsInTest) {
        EXPECT_TRUE(app.isRunning()) << "the application ended during the test";
    }
    EXPECT_TRUE(app.stop()) << "the application does not end when asked to";
    EXPECT_EQ(cloud.violations().join(u'\n').toStdString(), "") << "the stand-ins saw faults";
    // No credential ever reaches a log.
    const QString everything = app.output() + app.logEntries().join(QString());
    for (const QString& secret : TestServiceSettings::secrets())
        EXPECT_FALSE(everything.contains(secret)) << "a credential reached the logs";
    // Printed after stop(), so the dump holds everything the application wrote.
    if (HasFailure())
        std::fprintf(stderr, "---- application stderr ----\n%s\n---- in-app log ----\n%s\n",
                     qPrintable(app.output()), qPrintable(app.logEntries().join(QString())));
}

void CloudAppTest::startApp(const QByteArray& country, const QString& rules)
{
    // Defaults are flushed to disk first, so the child process reads them at launch.
    ASSERT_TRUE(UserDefaults::standardUserDefaults().synchronize());
    cloud.writeServiceSettings();
    cloud.expectCountry(country);
    ASSERT_TRUE(app.start(rules));
    ASSERT_EQ(app.waitUntilReady(), QString());
}
