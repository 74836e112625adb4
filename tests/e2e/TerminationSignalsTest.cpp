// The end of the session (SIGHUP), kill (SIGTERM) and Control-C (SIGINT) end the built
// application as its menu's quit does: it leaves the keyboard map as it found it and
// removes its instance socket, even right after an insertion that needed a spare key code.
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/KeyboardLayout.h"
#include "support/LaterStartDefaults.h"
#include "support/Wait.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr quint32 kLatinV = 'v';

struct Signal
{
    int number;
    const char* name;
};

void PrintTo(const Signal& s, std::ostream* os)
{
    *os << s.name;
}

class TerminationSignals : public FeatureRunTest, public ::testing::WithParamInterface<Signal>
{
protected:
    void TearDown() override
    {
        FeatureRunTest::TearDown();
        EXPECT_TRUE(KeyboardLayout::set(QStringLiteral("us")));
    }

    QString instanceSocket() const { return home.runtime() + QStringLiteral("/vexo-mouse/instance.sock"); }
};

TEST_P(TerminationSignals, EndTheApplicationThroughItsEventLoop)
{
    const Signal& s = GetParam();
    // Russian alone: no key carries "v", so the paste chord needs a spare key code.
    ASSERT_TRUE(KeyboardLayout::set(QStringLiteral("ru")));
    ASSERT_TRUE(KeyboardLayout::keycodesCarrying(kLatinV).isEmpty());

    cloud.expectKxSpeech(QStringLiteral("3"), {QStringLiteral("what a fine day")});
    LaterStartDefaults::write("US");
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("en_us"), QStringLiteral("dictationValue"));
    d.setObject(QStringLiteral("English(US)"), QStringLiteral("dictationString"));
    d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
    ASSERT_NO_FATAL_FAILURE(startApp("US", QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    target.focus();
    ASSERT_TRUE(QFile::exists(instanceSocket()));

    ASSERT_EQ(holdWhileSpeaking(FeatureKeyPress::kDictationKey), QString());
    ASSERT_TRUE(waitUntil([&] { return !target.received().isEmpty(); }, 30000));
    EXPECT_EQ(target.received(), QStringList{QStringLiteral("what a fine day")});

    // Right after the insertion, while the spare key code may still carry "v".
    appEndsInTest = true;
    ASSERT_EQ(::kill(pid_t(app.pid()), s.number), 0);
    ASSERT_TRUE(waitUntil([&] { return !app.isRunning(); }, 20000)) << "the application did not end";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "it died of " << s.name;
    EXPECT_EQ(app.exitCode(), 0);
    const QList<quint8> carrying = KeyboardLayout::keycodesCarrying(kLatinV);
    EXPECT_TRUE(carrying.isEmpty()) << "key code " << int(carrying.value(0))
                                    << " still carries \"v\" after the application ended";
    EXPECT_FALSE(QFile::exists(instanceSocket())) << "the instance socket is left behind";
}

INSTANTIATE_TEST_SUITE_P(Quit, TerminationSignals,
                         ::testing::Values(Signal{SIGTERM, "SIGTERM"}, Signal{SIGINT, "SIGINT"},
                                           Signal{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<Signal>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
