// The one TLS policy of HTTPS requests and speech sockets: the system trust store plus
// [tls] extra_ca_file, read again only when the file changes, and a file without any
// certificate reported once.
#include "services/net/RQTlsPolicy.h"

#include "support/TestCertificates.h"
#include "support/TestServiceSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSslSocket>

#include <gtest/gtest.h>

namespace {

// Collects warnings from the "vexo.net.tls" category. It is global because a Qt message handler is
// a plain function with no context.
QStringList g_warnings;
// The handler installed before the test, kept so that other messages still reach it and TearDown
// can put it back.
QtMessageHandler g_previous = nullptr;

void warningHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only warnings of that one category are captured and swallowed. All other messages go to the
    // earlier handler, if there is one.
    if (context.category && qstrcmp(context.category, "vexo.net.tls") == 0 && type == QtWarningMsg) {
        g_warnings << message;
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

class RQTlsPolicyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_warnings.clear();
        // Installed per test and cleared first, so warning counts start at zero.
        g_previous = qInstallMessageHandler(warningHandler);
        folder = QDir::homePath() + QStringLiteral("/tls-policy");
        QDir().mkpath(folder);
    }
    void TearDown() override
    {
        qInstallMessageHandler(g_previous);
        // Removes the test folder and writes empty settings, so no extra CA file carries into the
        // next test.
        QDir(folder).removeRecursively();
        TestServiceSettings::write({});
    }

    static void useExtraFile(const QString& path)
    {
        // An empty path writes settings without the tls/extra_ca_file key.
        if (path.isEmpty())
            TestServiceSettings::write({}, false);
        else
            TestServiceSettings::write({{QStringLiteral("tls/extra_ca_file"), path}}, false);
    }
    // Writes `content` to `path`, dated `minutesAgo` minutes back.
    static void writeFile(const QString& path, const QByteArray& content, int minutesAgo)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Each write is back-dated by a different amount. This gives the rewrite a modification
        // time distinct from the first, so the policy sees the file as changed.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                                     QFileDevice::FileModificationTime));
    }
    static QByteArray testCaPem()
    {
        QFile file(TestCertificates::instance().caFile());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QString folder;
};

} // namespace

TEST_F(RQTlsPolicyTest, AnchorsAreTheSystemStorePlusTheExtraFile)
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    const QSslCertificate testCa = QSslCertificate::fromPath(TestCertificates::instance().caFile()).value(0);
    ASSERT_FALSE(testCa.isNull());

    useExtraFile(QString());
    // With no extra file, the anchors are exactly the system list.
    EXPECT_EQ(RQTlsPolicy::trustAnchors(), system);

    useExtraFile(TestCertificates::instance().caFile());
    // The extra file's certificate is appended after the system certificates.
    EXPECT_EQ(RQTlsPolicy::trustAnchors(), system + QList<QSslCertificate>{testCa});
    const QSslConfiguration tls = RQTlsPolicy::configuration();
    // The configuration verifies the peer and carries the same anchors.
    EXPECT_EQ(tls.peerVerifyMode(), QSslSocket::VerifyPeer);
    EXPECT_TRUE(tls.caCertificates().contains(testCa));
    EXPECT_TRUE(g_warnings.isEmpty());
}

TEST_F(RQTlsPolicyTest, AFileWithoutCertificatesIsReportedOnceAndReadAgainWhenItChanges)
{
    const QList<QSslCertificate> system = QSslConfiguration::systemCaCertificates();
    const QString path = folder + QStringLiteral("/extra.pem");
    writeFile(path, "not a certificate\n", 10);
    useExtraFile(path);
    // A file with no certificate adds nothing to the system list.
    EXPECT_EQ(RQTlsPolicy::trustAnchors(), system);
    EXPECT_EQ(RQTlsPolicy::configuration().caCertificates(), system);
    // trustAnchors and configuration were each called, yet only one warning was logged, and it
    // names the file.
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings.first().contains(path)) << g_warnings.first().toStdString();

    // The file now holds the test CA: read again, and no further warning.
    writeFile(path, testCaPem(), 5);
    const QList<QSslCertificate> anchors = RQTlsPolicy::trustAnchors();
    // The changed file is read again: one more anchor.
    EXPECT_EQ(anchors.size(), system.size() + 1);
    EXPECT_TRUE(anchors.contains(QSslCertificate::fromPath(TestCertificates::instance().caFile()).value(0)));
    // A file that now holds a certificate adds no warning.
    EXPECT_EQ(g_warnings.size(), 1);
}
