/*
 * Tests RQUploadFile's transcription requests against a local HTTPS test server that is scripted
 * with expected requests and canned replies. SetUp points the lfasr_host setting at that server
 * and clears the in-app log. Each test then scripts the server, starts a call, waits for the
 * requests, and checks the captured logs for the outcome and for any secret. TearDown requires
 * that the server saw no unexpected request and has no scripted exchange left, and it restores the
 * timeout scale.
 */
#include "services/transcribe/RQUploadFile.h"

#include "services/net/RQHttpManager.h"
#include "services/support/RQVexoLogManager.h"
#include "services/transcribe/RQFileUploadParam.h"
#include "support/IflytekTranscriptionStandIn.h"
#include "support/LogCapture.h"
#include "support/StandInHttpsServer.h"
#include "support/TestServiceSettings.h"
#include "support/Wait.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Server = StandInHttpsServer;

class RQUploadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        TestServiceSettings::write({{QStringLiteral("iflytek/lfasr_host"), server.hostSetting()}});
        // Clears the in-app log so that outcome lines found later come from this test.
        RQVexoLogManager::remove();
    }
    void TearDown() override
    {
        EXPECT_TRUE(server.violations().isEmpty()) << server.violations().join("\n").toStdString();
        EXPECT_EQ(server.pendingExchanges(), 0);
        // The timeout scale is process-wide, so it goes back to 1.0 for later tests.
        RQHttpManager::setTimeoutScaleForTesting(1.0);
    }
    // Waits until the server has taken `count` requests and the client has had time to
    // take the replies.
    void received(int count)
    {
        // Waits up to 20 s for the requests, then spins another 100 ms so a late extra request
        // would still be counted by the exact check.
        EXPECT_TRUE(waitUntil([&]() { return server.requests().size() >= count; }, 20000));
        spinFor(100);
        EXPECT_EQ(server.requests().size(), count);
    }
    static void expectNoSecretIn(const QString& text)
    {
        // Every configured secret must be absent from the given text.
        for (const QString& secret : TestServiceSettings::secrets())
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    }

    Server server;
};

} // namespace

TEST_F(RQUploadFileTest, PrepareSignsAndAnnouncesTheFixedFile)
{
    RQPrepareFileParam param;
    // What the caller set for the file is replaced; its options pass on; empty texts stay out.
    param.app_id = QStringLiteral("someone-else");
    param.file_len = QStringLiteral("99");
    param.file_name = QStringLiteral("mine.pcm");
    param.slice_num = 7;
    param.lfasr_type = QStringLiteral("0");
    param.has_participle = QStringLiteral("false");
    param.language = QStringLiteral("cn");
    param.keywords = QStringLiteral("鼠标,语音");
    const QJsonObject options{
        {"lfasr_type", "0"}, {"has_participle", "false"}, {"language", "cn"}, {"keywords", "鼠标,语音"}};
    // The server checks the request against the configured app id and secret key, and answers with
    // code 0 and a task id.
    server.expect(IflytekTranscriptionStandIn::prepare(
                      QString::fromLatin1(TestServiceSettings::iflytekAppId),
                      QString::fromLatin1(TestServiceSettings::lfasrSecretKey), options),
                  IflytekTranscriptionStandIn::reply(0, QStringLiteral("task-1")));
    LogCapture log;
    RQUploadFile::prepareWithParam(param);
    received(1);
    // prepareWithParam writes back into param: slice_num becomes 1 and signa and ts are filled.
    EXPECT_EQ(param.slice_num, 1);
    EXPECT_EQ(param.signa, RQUploadFile::signa(param.app_id, param.ts,
                                               QString::fromLatin1(TestServiceSettings::lfasrSecretKey)));
    // 28 characters is the Base64 length of a 20-byte digest.
    EXPECT_EQ(param.signa.size(), 28);
    expectNoSecretIn(log.text() + RQVexoLogManager::getLog().value_or(QString()));
    // The signature must not be logged either.
    EXPECT_FALSE(log.text().contains(param.signa));
}

TEST_F(RQUploadFileTest, OtherStepsSendTheirRecordAsFilledAndDropEveryReply)
{
    RQUploadFileParam upload;
    upload.app_id = QStringLiteral("a1");
    upload.signa = QStringLiteral("s1");
    upload.ts = QStringLiteral("1700000000");
    upload.task_id = QStringLiteral("task-1");
    upload.slice_id = QStringLiteral("aaaaaaaaaa");
    upload.content = QStringLiteral("AAECAw==");
    RQMergeUploadParam merge;
    merge.task_id = QStringLiteral("task-1");
    RQGetProgressParam progress;
    progress.task_id = QStringLiteral("task-1");
    progress.ts = QStringLiteral("1700000001");
    RQGetResultParam result;

    // Timeouts are cut to 5%, so the stalled step fails quickly.
    RQHttpManager::setTimeoutScaleForTesting(0.05);
    struct Step
    {
        QByteArray operation;
        QJsonObject body;
        Server::Reply reply;
        bool fails;
        std::function<void()> send;
    };
    // Upload and merge get answers and count as successes, even though merge's reply carries a
    // nonzero code. A closed connection, a stall and an HTTP 500 with HTML count as failures.
    const std::vector<Step> steps = {
        {"upload",
         {{"app_id", "a1"},
          {"signa", "s1"},
          {"ts", "1700000000"},
          {"task_id", "task-1"},
          {"slice_id", "aaaaaaaaaa"},
          {"content", "AAECAw=="}},
         IflytekTranscriptionStandIn::reply(0, QString()),
         false,
         [&] { RQUploadFile::uploadWithParam(upload); }},
        {"merge",
         {{"task_id", "task-1"}},
         IflytekTranscriptionStandIn::reply(26601, QString()),
         false,
         [&] { RQUploadFile::mergeWithParam(merge); }},
        {"getProgress",
         {{"task_id", "task-1"}, {"ts", "1700000001"}},
         Server::Reply(Server::Action::Close),
         true,
         [&] { RQUploadFile::getProgressWithParam(progress); }},
        {"getResult",
         {},
         Server::Reply(Server::Action::Stall),
         true,
         [&] { RQUploadFile::getResultWithParam(result); }},
        {"getResult",
         {},
         Server::Reply(Server::Action::Answer, 500, "text/html", "<html>oops</html>"),
         true,
         [&] { RQUploadFile::getResultWithParam(result); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.operation.constData());
        RQVexoLogManager::remove();
        LogCapture log;
        const QString url = QStringLiteral("https://%1/api/%2")
                                .arg(server.hostSetting(), QString::fromLatin1(step.operation));
        // Qt sends a request again when the connection drops before any reply.
        server.expectRepeatedly(IflytekTranscriptionStandIn::step(step.operation, step.body), step.reply);
        // The request count before the step, so each step checks only its own requests.
        const int before = int(server.requests().size());
        step.send();
        // The wrapper's outcome is all that is left of a reply: a success line in the
        // system log, or a failure line in the in-app log.
        const QString success = QStringLiteral("---url222-%1---responseObject").arg(url);
        // A failure line names the reply's URL, and none when no reply came.
        const QRegularExpression failure(
            QStringLiteral("POST---(%1)?---error-").arg(QRegularExpression::escape(url)));
        // Counts success lines in the captured log plus failure lines in the in-app log. Exactly
        // one outcome must appear, even after an extra 100 ms.
        auto outcomes = [&] {
            return int(log.linesWith(success).size()) +
                   int(RQVexoLogManager::getLog().value_or(QString()).count(failure));
        };
        EXPECT_TRUE(waitUntil([&] { return outcomes() > 0; }, 20000));
        spinFor(100);
        EXPECT_EQ(outcomes(), 1);
        EXPECT_EQ(log.linesWith(success).size(), step.fails ? 0 : 1);
        // A failure may have been retried, so it needs at least one request. A success must send
        // exactly one.
        EXPECT_GT(server.requests().size(), before);
        if (!step.fails) {
            EXPECT_EQ(server.requests().size(), before + 1);
        }
        // Clears the script so the next step's expectations start empty.
        server.clearScript();
        expectNoSecretIn(log.text() + RQVexoLogManager::getLog().value_or(QString()));
    }
}

// With no host setting, the log names the host key. With a settings file readable by others
// (0644), the log names the app id key. In neither case does any request reach the server.
TEST_F(RQUploadFileTest, PrepareWithoutCredentialsOrHostSendsNothing)
{
    const struct
    {
        const char* what;
        QMap<QString, QString> hosts;
        int mode;
        const char* named;
    } cases[] = {
        {"no host", {}, 0600, "[iflytek] lfasr_host"},
        {"settings readable by others",
         {{"iflytek/lfasr_host", server.hostSetting()}},
         0644,
         "[iflytek] app_id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Writes the case's settings with the case's file mode.
        TestServiceSettings::write(c.hosts, true, c.mode);
        LogCapture log;
        RQPrepareFileParam param;
        RQUploadFile::prepareWithParam(param);
        // Gives any request a chance to be sent before the log is checked.
        spinFor(200);
        EXPECT_FALSE(log.linesWith(QString::fromLatin1(c.named)).isEmpty()) << log.text().toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(RQFileUploadParamTest, MimeTypeOfEachKind)
{
    const struct
    {
        unsigned type;
        const char* mime;
    } cases[] = {{0, "application/octet-stream"},
                 {1, "image/jpeg"},
                 {2, "video/mp4"},
                 {3, "audio/wav"},
                 {4, "application/octet-stream"},
                 {4294967295u, "application/octet-stream"}};
    // Codes 1 to 3 map to JPEG, MP4 and WAV. Every other code, including 0, 4 and the largest
    // unsigned value, gives application/octet-stream.
    for (const auto& c : cases)
        EXPECT_EQ(RQFileUploadParam::loadMimeType(c.type), QString::fromLatin1(c.mime)) << c.type;
}
