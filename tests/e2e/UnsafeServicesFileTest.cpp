// A services file that someone else may have written, end to end: the built application
// started with a file that names every stand-in, but that the group can change or that
// belongs to another user. It is not used: the start-up checks and the runs of the keys
// reach no stand-in, every run fails with a window that says why, nothing is typed and
// the application stays up.
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FeatureKeyPress.h"
#include "support/FeatureRunTest.h"
#include "support/LaterStartDefaults.h"
#include "support/StandInHttpsServer.h"
#include "support/Wait.h"

#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct UnsafeFile
{
    const char* name;
    mode_t mode;
    bool ownedByAnother; // by "nobody", else by the user
    QByteArray country;  // of the last start: "CN" speaks to iFlytek, others to KX
    QString why;         // how the line that says so goes on after the file's path ("%1": the owner)
};

void PrintTo(const UnsafeFile& c, std::ostream* os)
{
    *os << c.name;
}

class UnsafeServicesFile : public FeatureRunTest, public ::testing::WithParamInterface<UnsafeFile>
{
protected:
    // A run of `key` while the clip plays. It may end before anything is recorded (the
    // speech socket has no host); either way its failure window shows, saying that the
    // file is not used and what to do, and the next press only dismisses it.
    void runFails(quint8 key)
    {
        const QString says =
            QStringLiteral(" | %1 is not used: it belongs to another user, or other users can "
                           "change it. Make it your own and private (chmod 600), then try again.")
                .arg(ContainerPaths::servicesFile());
        const auto failures = [&] {
            return int(app.windows().filter(QStringLiteral("failed: ")).filter(says).size());
        };
        const int before = failures();
        const QString run = holdWhileSpeaking(key);
        ASSERT_TRUE(waitUntil([&] { return failures() > before; }, 20000))
            << "no failure window; the run: " << (run.isEmpty() ? "recorded and finished" : run.toStdString())
            << "\nwindows: " << app.windows().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(dismissWithKey(key));
    }

    int connections() const
    {
        int n = cloud.country.connections() + cloud.lookup.connections() + cloud.translation.connections() +
                cloud.aiui.connections() + version.connections() + cloud.iat.tcpConnections();
        for (const auto& kx : cloud.kxSockets)
            n += kx->tcpConnections();
        return n;
    }

    StandInHttpsServer version;
};

TEST_P(UnsafeServicesFile, ItIsNotUsedAndNoStandInIsReached)
{
    const UnsafeFile& c = GetParam();
    ASSERT_TRUE(version.start());
    LaterStartDefaults::write(c.country);
    UserDefaults& d = UserDefaults::standardUserDefaults();
    d.setObject(QStringLiteral("en"), QStringLiteral("LocalLanguageKey"));
    d.setObject(c.country == "CN" ? QStringLiteral("zh_cn") : QStringLiteral("0"),
                QStringLiteral("dictationValue"));
    d.setObject(c.country == "CN" ? QStringLiteral("普通话(中国)") : QStringLiteral("中文简体(中国)"),
                QStringLiteral("dictationString"));
    d.setObject(QStringLiteral("3"), QStringLiteral("translationTargetValue"));
    d.setObject(QString::fromLatin1(CloudStandIns::serialNumber), QStringLiteral("MouseSerialNumber"));
    d.setBool(true, QStringLiteral("updateSwitchOn"));
    ASSERT_TRUE(d.synchronize());

    cloud.writeServiceSettings({{QStringLiteral("product/version_host"), version.hostSetting()}}, c.mode);
    const QString path = ContainerPaths::servicesFile();
    QString why = c.why;
    if (c.ownedByAnother) {
        const struct passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, gid_t(-1)), 0);
        why = why.arg(nobody->pw_uid);
    }

    ASSERT_TRUE(app.start(QStringLiteral("vexo.run.debug=true\nvexo.app.info=true")));
    ASSERT_TRUE(app.waitForLine(
        [](const QString& l) { return l.startsWith(QStringLiteral("vexo.app: getAudioAuthentication")); },
        30000));
    // The country check fails at once, as for a host that is not set.
    ASSERT_TRUE(app.waitForLine(
        [&](const QString& l) {
            return l.contains(QStringLiteral("[product] country_host of %1 is empty").arg(path));
        },
        20000));
    target.focus();

    ASSERT_NO_FATAL_FAILURE(runFails(FeatureKeyPress::kDictationKey));
    ASSERT_NO_FATAL_FAILURE(runFails(FeatureKeyPress::kTranslationKey));
    ASSERT_NO_FATAL_FAILURE(runFails(FeatureKeyPress::kAssistantKey));

    EXPECT_EQ(connections(), 0);
    EXPECT_EQ(cloud.recordingsReceived(), 0);
    EXPECT_EQ(version.requests().size(), 0);
    EXPECT_EQ(target.received(), QStringList());
    EXPECT_TRUE(app.isRunning());
    // One line says why, on stderr and in the in-app log.
    const QString line = QStringLiteral("vexo-mouse: the service settings file %1 %2").arg(path, why);
    EXPECT_EQ(app.output().count(line), 1) << app.output().toStdString();
    EXPECT_EQ(app.logEntries().join(QString()).count(line), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnsafeServicesFile,
    ::testing::Values(
        UnsafeFile{"WritableByTheGroup", 0620, false, "CN",
                   QStringLiteral("can be changed by other users (mode 0620), so it is not used")},
        UnsafeFile{"OwnedByAnotherUser", 0600, true, "US",
                   QStringLiteral("belongs to user id %1, neither you nor root, so it is not used")}),
    [](const ::testing::TestParamInfo<UnsafeFile>& info) { return std::string(info.param.name); });

} // namespace
