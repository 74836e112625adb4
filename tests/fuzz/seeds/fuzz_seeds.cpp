// Writes the seed corpora of the fuzz targets (one folder per target under the folder
// given) from what the stand-in services of the test suite answer, the log lines the
// clients write of them, a services file as the tests write it, and the strings tables
// of the application. scripts/fuzz --seeds runs it into tests/fuzz/corpus.
#include "platform/foundation/ContainerPaths.h"
#include "services/support/RQVexoLogManager.h"
#include "support/AiuiStandIn.h"
#include "support/CloudStandIns.h"
#include "support/IflytekDictationStandIn.h"
#include "support/KxSpeechStandIn.h"
#include "support/KxTranslationStandIn.h"
#include "support/TestHome.h"
#include "support/TestServiceSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Set once in main to an absolute path before any seed is written; every seed file is placed in a
// folder named after its target beneath it.
QString g_root;
// Counts the files written so main can report the total; a failed write exits before this is
// incremented.
int g_written = 0;

// Creates the target's folder on demand and truncates any file of the same name, so a rerun
// replaces a seed instead of appending to it. An open failure or a short write ends the process
// with status 1, so an incomplete corpus is never reported as done.
void seed(const char* target, const QString& name, const QByteArray& content)
{
    const QString folder = g_root + u'/' + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    ++g_written;
}

// Text seeds are stored as UTF-8, the encoding the socket targets read back through
// FuzzSupport::text().
void seed(const char* target, const QString& name, const QString& text)
{
    seed(target, name, text.toUtf8());
}

// Gives the same compact JSON as FuzzSupport::compact, but as bytes, so it goes straight to the
// byte overload of seed().
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A dictation reply of the stand-in with dynamic correction: a piece that replaces
// sentences `from` to `to`.
QString replacing(const QString& word, int sn, int from, int to)
{
    // The reply text is parsed back into an object only so that its nested fields can be edited.
    QJsonObject reply =
        QJsonDocument::fromJson(IflytekDictationStandIn::reply(0, 1, word, sn).toUtf8()).object();
    QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    QJsonObject result = data.value(QStringLiteral("result")).toObject();
    result.insert(QStringLiteral("pgs"), QStringLiteral("rpl"));
    // For example, replacing("今天天气", 3, 1, 2) gives "rg": [1, 2]; the dictation target reads the
    // first and last elements of rg as integers.
    result.insert(QStringLiteral("rg"), QJsonArray{from, to});
    // QJsonObject values are copies, so each edited level is put back from the inside out; without
    // these two inserts the returned reply would not contain the edits.
    data.insert(QStringLiteral("result"), result);
    reply.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(compact(reply));
}

void speechSeeds()
{
    seed("iflytek_dictation_reply", QStringLiteral("partial"),
         IflytekDictationStandIn::reply(0, 1, QStringLiteral("今天"), 1));
    seed("iflytek_dictation_reply", QStringLiteral("last"),
         IflytekDictationStandIn::reply(0, 2, QStringLiteral("天气很好"), 2));
    seed("iflytek_dictation_reply", QStringLiteral("replacing"),
         replacing(QStringLiteral("今天天气"), 3, 1, 2));
    // An empty word with a nonzero code gives a seed whose words are empty.
    seed("iflytek_dictation_reply", QStringLiteral("refused"),
         IflytekDictationStandIn::reply(10165, 2, QStringLiteral(""), 1));

    seed("kx_speech_reply", QStringLiteral("auth_accepted"), KxSpeechStandIn::authReply(8000));
    seed("kx_speech_reply", QStringLiteral("auth_refused"), KxSpeechStandIn::authReply(10001));
    seed("kx_speech_reply", QStringLiteral("partial"),
         KxSpeechStandIn::recognitionReply(0, QStringLiteral("hello"), 2));
    seed("kx_speech_reply", QStringLiteral("completed"),
         KxSpeechStandIn::recognitionReply(0, QStringLiteral("你好世界"), 1));
    seed("kx_speech_reply", QStringLiteral("error_code"),
         KxSpeechStandIn::recognitionReply(31003, QString(), 1));
    // Unlike the other recognition seeds, this one sets the confidence string explicitly; the
    // speech target requires that string to read as a number.
    seed("kx_speech_reply", QStringLiteral("confident"),
         compact(KxSpeechStandIn::recognitionFrame(0, QStringLiteral("good morning"), 1,
                                                   QStringLiteral("0.93"))));
}

void httpSeeds()
{
    // Only the reply's body is kept, because the HTTP targets pass their input through
    // httpJsonReply as a body.
    seed("kx_translation_reply", QStringLiteral("translated"),
         KxTranslationStandIn::reply(8000, QStringLiteral("Hello")).body);
    seed("kx_translation_reply", QStringLiteral("refused"),
         KxTranslationStandIn::reply(8001, QStringLiteral("")).body);

    seed("lookup_replies", QStringLiteral("country_cn"), CloudStandIns::countryReply("CN"));
    seed("lookup_replies", QStringLiteral("country_us"), CloudStandIns::countryReply("US"));
    // Built by hand with data.ver and data.url, the two fields the lookup target reads through
    // updateData; the target also requires ver to be non-empty, and a part with two digits gives
    // isNewer more than single digits to compare.
    seed("lookup_replies", QStringLiteral("version"),
         compact(QJsonObject{
             {QStringLiteral("code"), 0},
             {QStringLiteral("data"), QJsonObject{{QStringLiteral("ver"), "1.2.10"},
                                                  {QStringLiteral("url"), "https://x.test/dl"}}}}));

    // One nlp intent carrying an answer and a single semantic parse with a single slot, which are
    // the nested parts that walkIntent in the assistant target visits.
    const QJsonObject openAction{
        {QStringLiteral("rc"), 0},
        {QStringLiteral("service"), "app"},
        {QStringLiteral("text"), "打开我的笔记"},
        {QStringLiteral("answer"), QJsonObject{{QStringLiteral("text"), "好的"}}},
        {QStringLiteral("semantic"),
         QJsonArray{QJsonObject{
             {QStringLiteral("slots"), QJsonArray{QJsonObject{{QStringLiteral("name"), "name"},
                                                              {QStringLiteral("value"), "我的笔记"}}}}}}}};
    // One iat item and one nlp item, so both branches of the assistant target's item loop get
    // input.
    seed("aiui_reply", QStringLiteral("open_action"),
         AiuiStandIn::reply({AiuiStandIn::item(QStringLiteral("iat"), QStringLiteral("打开我的笔记")),
                             AiuiStandIn::item(QStringLiteral("nlp"), QString(), openAction)}));
    seed("aiui_reply", QStringLiteral("answer"),
         AiuiStandIn::reply({AiuiStandIn::item(
             QStringLiteral("nlp"), QString(),
             QJsonObject{{QStringLiteral("rc"), 0},
                         {QStringLiteral("service"), "weather"},
                         {QStringLiteral("answer"), QJsonObject{{QStringLiteral("text"), "今天晴"}}}})}));
    seed("aiui_reply", QStringLiteral("empty"), AiuiStandIn::reply({}));
    // Also an empty item list, but with an error code in the reply.
    seed("aiui_reply", QStringLiteral("refused"), AiuiStandIn::reply({}, QStringLiteral("10105")));
}

// source is the root of the source tree; the strings tables are read from it as they are stored
// there.
void fileSeeds(const QString& source)
{
    // The strings tables of every interface language.
    for (const QString& code :
         QDir(source + QStringLiteral("/resources/lproj")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // A language folder that has no table is skipped without a seed.
        QFile table(source + QStringLiteral("/resources/lproj/") + code +
                    QStringLiteral("/InfoPlist.strings"));
        if (table.open(QIODevice::ReadOnly))
            seed("strings_table", code, table.readAll());
    }
    seed("strings_table", QStringLiteral("escapes"),
         QStringLiteral("// line\n/* block */ \"a\\\"b\" = \"\\u4f60\\n\\t\\\\\";\n\"k\"=\"v\";").toUtf8());

    // A services file as the tests write it, with the stand-ins' hosts.
    const QString services =
        TestServiceSettings::write({{QStringLiteral("iflytek/iat_host"), "127.0.0.1:40001"},
                                    {QStringLiteral("kx/stt_lookup_host"), "127.0.0.1:40002"},
                                    {QStringLiteral("kx/stt_scheme"), "ws"},
                                    {QStringLiteral("product/country_host"), "localhost"}});
    // If the settings file cannot be opened, no seed is written for it and the run continues.
    QFile file(services);
    if (file.open(QIODevice::ReadOnly))
        seed("service_settings", QStringLiteral("test_settings"), file.readAll());
    // Lines with ';' comments after values, a '#' at the start of a value and a ';' inside a
    // value.
    seed(
        "service_settings", QStringLiteral("comments"),
        QByteArray("; comment\n[iflytek]\niat_host = iat.test   ; dictation\napp_id=#x\n[kx]\nsecret=a;b\n"));

    // A log of the entries the speech clients write of the stand-ins' replies.
    RQVexoLogManager::remove();
    // The log is removed just before these appends, so the seed holds exactly these three entries.
    RQVexoLogManager::setLogWithLog(QStringLiteral("XFWebSocket---0----") +
                                    IflytekDictationStandIn::reply(0, 2, QStringLiteral("今天"), 1));
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXWebSocket---1----") + KxSpeechStandIn::authReply(8000));
    // An entry with a newline, angle brackets, an ampersand and a carriage return, all of which
    // the XML log must carry.
    RQVexoLogManager::setLogWithLog(QStringLiteral("two lines\nand <markup> & \r a return"));
    // The log file is copied as raw bytes, the same form the log target writes to its file before
    // reading it.
    QFile log(RQVexoLogManager::logFilePath());
    if (log.open(QIODevice::ReadOnly))
        seed("log_reader", QStringLiteral("speech_log"), log.readAll());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the corpus folder, is accepted.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // home lives until main returns, so every seed generator below runs while it is in place.
    TestHome home;
    ContainerPaths::ensureDirectory(ContainerPaths::documentsDirectory());
    speechSeeds();
    httpSeeds();
    // The source root comes from a string macro set at build time.
    fileSeeds(QStringLiteral(VEXO_SOURCE_DIR));
    std::printf("%d seeds written to %s\n", g_written, qPrintable(g_root));
    return 0;
}
