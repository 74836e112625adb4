#include "services/net/ServiceSettings.h"
#include "platform/foundation/ContainerPaths.h"
#include "services/support/RQVexoLogManager.h"
#include "support/StderrCapture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString writeFile(const QByteArray& content, mode_t mode)
{
    const QString path = ContainerPaths::servicesFile();
    ContainerPaths::ensureDirectory(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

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
    EXPECT_FALSE(settings.credentialsIgnored());
    EXPECT_EQ(settings.credential("iflytek/app_id"), "abc123");
    EXPECT_EQ(settings.value("iflytek/iat_host"), "iat.example:8443");
    EXPECT_EQ(settings.credential("kx/app_key"), "KEY_with_under");
    EXPECT_EQ(settings.credential("kx/secret"), "");
    EXPECT_EQ(settings.value("kx/stt_lookup_host"), "");
    EXPECT_EQ(settings.value("kx/translate_host"), "tr.example,x");
    EXPECT_EQ(settings.extraCaFile(), "/tmp/ca file.pem");
    EXPECT_EQ(settings.httpsUrl("iflytek/iat_host", "/v2/iat"), "https://iat.example:8443/v2/iat");
    EXPECT_TRUE(settings.httpsUrl("kx/stt_lookup_host", "/websocket").isEmpty());
    EXPECT_EQ(ServiceSettings::describeKey("kx/stt_lookup_host"), "[kx] stt_lookup_host");
}

TEST(ServiceSettings, MissingFileGivesEmptySettings)
{
    QFile::remove(ContainerPaths::servicesFile());
    const ServiceSettings settings = ServiceSettings::load();
    EXPECT_TRUE(settings.value("kx/translate_host").isEmpty());
    EXPECT_FALSE(settings.credentialsIgnored());
}

TEST(ServiceSettings, FileReadableByOthersHasItsCredentialsIgnoredAndSaysSoOnce)
{
    struct Case
    {
        mode_t mode;
        bool ignored;
    };
    for (const Case c : {Case{0600, false}, Case{0640, true}, Case{0604, true}, Case{0400, false}}) {
        ServiceSettings::resetInsecureFileNotice();
        RQVexoLogManager::remove();
        writeFile(sample, c.mode);
        StderrCapture capture;
        const ServiceSettings first = ServiceSettings::load();
        const ServiceSettings second = ServiceSettings::load();
        EXPECT_EQ(first.credentialsIgnored(), c.ignored) << std::oct << c.mode;
        EXPECT_EQ(first.credential("iflytek/app_id").isEmpty(), c.ignored);
        // Hosts are read either way.
        EXPECT_EQ(second.value("iflytek/iat_host"), "iat.example:8443");
        const QString err = QString::fromLocal8Bit(capture.text());
        const QString log = RQVexoLogManager::getLog().value_or(QString());
        EXPECT_EQ(err.count("credentials are ignored"), c.ignored ? 1 : 0) << err.toStdString();
        EXPECT_EQ(log.count("credentials are ignored"), c.ignored ? 1 : 0);
        EXPECT_FALSE(err.contains("abc123") || log.contains("KEY_with_under"));
    }
    ::chmod(QFile::encodeName(ContainerPaths::servicesFile()).constData(), 0600);
}
