/*
 * Tests how the service settings file is loaded: its sections, padded values and trailing
 * comments, and how its owner and mode decide what is kept. A file others may read keeps its hosts
 * but loses its credentials. A file others may change, or one owned by another user, is not used
 * at all. An extra CA file others may change is dropped on its own. Each such notice appears once
 * on stderr and once in the log however often load() runs. requireSettings names every setting
 * that reads empty and why, never a value. All tests share the file at
 * ContainerPaths::servicesFile() and rewrite it before loading.
 */
#include "services/net/ServiceSettings.h"
#include "platform/foundation/ContainerPaths.h"
#include "services/support/RQVexoLogManager.h"
#include "support/StderrCapture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Replaces the settings file with content and gives it the requested mode.
QString writeFile(const QByteArray& content, mode_t mode)
{
    const QString path = ContainerPaths::servicesFile();
    // The directory is created first in case no settings file has been written yet.
    ContainerPaths::ensureDirectory(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// Covers a comment line, spaces around '=', empty values, trailing "; " comments after padding, a
// comma inside a value and a space in a path.
const QByteArray sample = "; service settings\n"
                          "[iflytek]\n"
                          "app_id=abc123\n"
                          "iat_host=iat.example:8443        ; dictation websocket\n"
                          "[kx]\n"
                          "app_key = KEY_with_under\n"
                          "secret=\n"
                          "stt_lookup_host=                 ; answers host:port\n"
                          "translate_host=tr.example,x\n"
                          "[tls]\n"
                          "extra_ca_file=/tmp/ca file.pem\n";

} // namespace

TEST(ServiceSettings, ReadsHostsCredentialsAndComments)
{
    writeFile(sample, 0600);
    const ServiceSettings settings = ServiceSettings::load();
    // Mode 0600 under the current user keeps the credentials.
    EXPECT_FALSE(settings.credentialsIgnored());
    EXPECT_EQ(settings.credential("iflytek/app_id"), "abc123");
    // Padding and the trailing comment are stripped, leaving only host and port.
    EXPECT_EQ(settings.value("iflytek/iat_host"), "iat.example:8443");
    EXPECT_EQ(settings.credential("kx/app_key"), "KEY_with_under");
    // An empty value reads as an empty string.
    EXPECT_EQ(settings.credential("kx/secret"), "");
    EXPECT_EQ(settings.value("kx/stt_lookup_host"), "");
    EXPECT_EQ(settings.value("kx/translate_host"), "tr.example,x");
    EXPECT_EQ(settings.extraCaFile(), "/tmp/ca file.pem");
    EXPECT_EQ(settings.httpsUrl("iflytek/iat_host", "/v2/iat"), "https://iat.example:8443/v2/iat");
    // An empty host yields an empty URL, not a URL with a missing host.
    EXPECT_TRUE(settings.httpsUrl("kx/stt_lookup_host", "/websocket").isEmpty());
    EXPECT_EQ(ServiceSettings::describeKey("kx/stt_lookup_host"), "[kx] stt_lookup_host");
}

TEST(ServiceSettings, MissingFileGivesEmptySettings)
{
    // Without a file, every value is empty and credentials are not reported as ignored.
    QFile::remove(ContainerPaths::servicesFile());
    const ServiceSettings settings = ServiceSettings::load();
    EXPECT_TRUE(settings.value("kx/translate_host").isEmpty());
    EXPECT_FALSE(settings.credentialsIgnored());
}

TEST(ServiceSettings, AFileOthersMayReadHasItsCredentialsIgnoredAndOneTheyMayChangeIsNotUsed)
{
    // "nobody" serves as the other owner. Each chown to it is asserted.
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    enum class Use { Whole, HostsOnly, Nothing };
    struct Case
    {
        mode_t mode;
        uid_t owner;
        Use use;
        const char* why; // in the line that says so
    };
    // A file that someone else may have written could send the recordings, and decide the
    // texts that are typed, anywhere; one they may only read keeps its hosts.
    const std::vector<Case> cases = {
        {0600, ::geteuid(), Use::Whole, nullptr},
        {0400, ::geteuid(), Use::Whole, nullptr},
        {0640, ::geteuid(), Use::HostsOnly, "can be read by other users, so its credentials are ignored"},
        {0604, ::geteuid(), Use::HostsOnly, "can be read by other users, so its credentials are ignored"},
        {0602, ::geteuid(), Use::Nothing, "can be changed by other users (mode 0602), so it is not used"},
        {0620, ::geteuid(), Use::Nothing, "can be changed by other users (mode 0620), so it is not used"},
        {0666, ::geteuid(), Use::Nothing, "can be changed by other users (mode 0666), so it is not used"},
        {0600, nobody->pw_uid, Use::Nothing, "belongs to user id"},
    };
    const QString path = ContainerPaths::servicesFile();
    for (const Case& c : cases) {
        // The once-only notice is reset and the log removed, so each case counts its own line from
        // zero.
        ServiceSettings::resetInsecureFileNotice();
        RQVexoLogManager::remove();
        writeFile(sample, c.mode);
        // A group of gid_t(-1) leaves the group unchanged.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, gid_t(-1)), 0);
        StderrCapture capture;
        const ServiceSettings first = ServiceSettings::load();
        // A second load checks that the notice is not repeated.
        const ServiceSettings second = ServiceSettings::load();
        // For example, mode 0640 and uid 1000 give "640 1000".
        const std::string what = (QString::number(c.mode, 8) + u' ' + QString::number(c.owner)).toStdString();
        EXPECT_EQ(first.credentialsIgnored(), c.use != Use::Whole) << what;
        EXPECT_EQ(first.credential("iflytek/app_id"), c.use == Use::Whole ? "abc123" : "") << what;
        // Hosts are read from the second load, which must agree with the first.
        EXPECT_EQ(second.value("iflytek/iat_host"), c.use == Use::Nothing ? "" : "iat.example:8443") << what;
        EXPECT_EQ(second.value("kx/translate_host"), c.use == Use::Nothing ? "" : "tr.example,x") << what;
        EXPECT_EQ(second.extraCaFile(), c.use == Use::Nothing ? "" : "/tmp/ca file.pem") << what;
        if (c.use == Use::Nothing) {
            // As for a host that is not set.
            EXPECT_TRUE(second.httpsUrl("iflytek/iat_host", "/v2/iat").isEmpty()) << what;
        }
        // One line, however often the settings are read.
        const QString err = QString::fromLocal8Bit(capture.text());
        const QString log = RQVexoLogManager::getLog().value_or(QString());
        const QString line =
            c.why ? QStringLiteral("the service settings file %1 %2").arg(path, c.why) : QString();
        EXPECT_EQ(err.count(QStringLiteral("vexo-mouse: the service settings file")), c.why ? 1 : 0)
            << what << "\n"
            << err.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("vexo-mouse: the service settings file")), c.why ? 1 : 0) << what;
        if (c.why) {
            EXPECT_TRUE(err.contains(line)) << what << "\n" << err.toStdString();
            EXPECT_TRUE(log.contains(line)) << what << "\n" << log.toStdString();
        }
        // Neither stream may carry a credential value.
        EXPECT_FALSE(err.contains("abc123") || log.contains("KEY_with_under"));
    }
    ::chown(QFile::encodeName(path).constData(), ::geteuid(), gid_t(-1));
    ::chmod(QFile::encodeName(path).constData(), 0600);
}

TEST(ServiceSettings, ExtraCaFileThatOthersMayChangeIsIgnoredAndNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file holds only a PEM header line, so these cases turn on owner and mode alone.
    const QString ca = dir.filePath("ca.pem");
    QFile pem(ca);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write("-----BEGIN CERTIFICATE-----\n");
    pem.close();
    const struct passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    struct Case
    {
        const char* what;
        mode_t mode;
        uid_t owner;
        bool kept;
    };
    // Reading by others is accepted for a CA file, but writing by the group or by others, or
    // another owner, drops it.
    const std::vector<Case> cases = {
        {"private to the user", 0600, ::geteuid(), true},
        {"readable by all", 0644, ::geteuid(), true},
        {"writable by others", 0646, ::geteuid(), false},
        {"writable by the group", 0664, ::geteuid(), false},
        {"owned by another user", 0644, nobody->pw_uid, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::chown(QFile::encodeName(ca).constData(), c.owner, gid_t(-1)), 0) << c.what;
        ASSERT_EQ(::chmod(QFile::encodeName(ca).constData(), c.mode), 0) << c.what;
        // The settings file is 0600 and owned by the user, so only the CA file decides the
        // outcome.
        writeFile("[kx]\napp_key=abc\n[tls]\nextra_ca_file=" + ca.toUtf8() + "\n", 0600);
        StderrCapture capture;
        const ServiceSettings settings = ServiceSettings::load();
        const ServiceSettings again = ServiceSettings::load();
        const QString err = QString::fromLocal8Bit(capture.text());
        EXPECT_EQ(settings.extraCaFile(), c.kept ? ca : QString()) << c.what;
        // The second load keeps the same CA decision.
        EXPECT_EQ(again.extraCaFile(), settings.extraCaFile()) << c.what;
        // The rest of the file stands.
        EXPECT_EQ(settings.credential("kx/app_key"), "abc") << c.what;
        // One line names the file, however often the settings are read.
        EXPECT_EQ(err.count("extra_ca_file"), c.kept ? 0 : 1) << c.what << "\n" << err.toStdString();
        if (!c.kept) {
            EXPECT_TRUE(err.contains(ca)) << err.toStdString();
        }
    }
}

// A request that cannot go without its settings learns every one that reads empty, and
// why: not in the file (or no file at all), credentials that others can read, or a file
// someone else may have written. The log line names them, never a value.
TEST(ServiceSettings, ARequestLearnsWhichOfItsSettingsReadEmptyAndWhy)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // These are the three settings the request cannot go without.
    const QStringList needs = {"kx/stt_lookup_host", "kx/app_key", "kx/secret"};
    const QByteArray whole = "[kx]\nstt_lookup_host=lookup.example\napp_key=KEY_value\nsecret=SECRET_value\n";
    struct Case
    {
        const char* what;
        const char* content; // nullptr: no file
        mode_t mode;
        uid_t owner;
        QStringList missing;
        RQError::SettingsCode why;
    };
    // A readable file with credentials in it reports CredentialsIgnored for them, but with none in
    // it the cause is SettingsNotSet. Its host still counts. Another owner leaves all three empty.
    const std::vector<Case> cases = {
        {"no file", nullptr, 0600, ::geteuid(), needs, RQError::SettingsNotSet},
        {"a key alone",
         "[kx]\napp_key=KEY_value\n",
         0600,
         ::geteuid(),
         {"kx/stt_lookup_host", "kx/secret"},
         RQError::SettingsNotSet},
        {"readable by others",
         whole.constData(),
         0644,
         ::geteuid(),
         {"kx/app_key", "kx/secret"},
         RQError::CredentialsIgnored},
        {"readable by others, no keys in it",
         "[kx]\nstt_lookup_host=lookup.example\n",
         0644,
         ::geteuid(),
         {"kx/app_key", "kx/secret"},
         RQError::SettingsNotSet},
        {"someone else's", whole.constData(), 0600, nobody->pw_uid, needs, RQError::SettingsFileUnused},
    };
    const QString path = ContainerPaths::servicesFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the file first gives the "no file" case no file.
        QFile::remove(path);
        if (c.content) {
            writeFile(c.content, c.mode);
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, gid_t(-1)), 0);
        }
        StderrCapture capture;
        const RQError error =
            ServiceSettings::load().requireSettings(needs, QStringLiteral("the test request"));
        const QString err = QString::fromLocal8Bit(capture.text());
        EXPECT_EQ(error.domain(), RQError::Domain::Settings);
        EXPECT_EQ(error.settings(), c.missing);
        EXPECT_EQ(error.code(), int(c.why));
        for (const QString& key : c.missing)
            EXPECT_TRUE(err.contains(ServiceSettings::describeKey(key))) << err.toStdString();
        // The path followed by a space places the file's name within the message.
        EXPECT_TRUE(err.contains(path + QStringLiteral(" "))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("the test request is not sent"))) << err.toStdString();
        EXPECT_FALSE(err.contains("KEY_value") || err.contains("SECRET_value")) << err.toStdString();
    }
    writeFile(whole, 0600);
    ::chown(QFile::encodeName(path).constData(), ::geteuid(), gid_t(-1));
    // A complete private file satisfies requireSettings with a null error.
    EXPECT_TRUE(ServiceSettings::load().requireSettings(needs, QStringLiteral("the test request")).isNull());
}
