#include "app/RQVexoMainViewController.h"

#include "ui_RQVexoMainViewController.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecurityScopedBookmark.h"
#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"
#include "services/assistant/RQAIUIIntentAnswerModel.h"
#include "services/assistant/RQAIUIIntentModel.h"
#include "services/assistant/RQAIUIIntentSemanticModel.h"
#include "services/assistant/RQAIUIIntentSemanticSlotsModel.h"
#include "services/assistant/RQAIUIRequest.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/RQAudioRecorder.h"
#include "services/speech/iflytek/RQDictationUploadDataResult.h"
#include "services/speech/iflytek/RQDictationUploadDataResultCWModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultModel.h"
#include "services/speech/iflytek/RQDictationUploadDataResultWSModel.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyContentResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataBodyResult.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationBodyParam.h"
#include "services/translate/RQKXTranslationBodyResult.h"
#include "services/translate/RQKXTranslationExecutor.h"
#include "services/translate/RQKXTranslationParam.h"
#include "services/translate/RQKXTranslationResult.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/actions/RQActionStore.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

Q_LOGGING_CATEGORY(lcMain, "vexo.main")
// The trace of the feature runs: operations and the windows they show.
Q_LOGGING_CATEGORY(lcRun, "vexo.run")

const QString RQVexoMainViewController::RQXFDictationLanguages =
    QStringLiteral("zh_cn,en_us,cantonese,minnanese,hakkanese,shanghainese,hanzhounese,nankinese,tianjinese,"
                   "changshanese,lmz  "
                   "wanbeinese,dongbeiese,henanese,hebeinese,yunnanese,shandongnese");

const QString RQVexoMainViewController::skillList = QStringLiteral(
    "calc,LEIQIAO.histor,weather,KLLI3.areaScaler,AIUI.garbageClassify,calc,LEIQIAO.historyToday,LEIQIAO."
    "length,"
    "weather,KLLI3.areaScaler,AIUI.garbageClassify,KLLI3.volumeScaler,LEIQIAO.temperature,LEIQIAO.cityOfPro,"
    "ZUOMX.queryCapital,datetimeX");

namespace {

const QString kFunctionKey = QStringLiteral("功能键");
const QString kTranslationFailed = QStringLiteral("翻译失败");

using KXReply = std::shared_ptr<RQKXWebSocketSendDataResult>;
using KXReplies = QList<KXReply>;

QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

QString dictationValue()
{
    return UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("dictationValue"));
}

// "%@" of a text that may be absent.
QString described(const QString& text)
{
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// The blank rule of inserted texts: one blank after a text without any, except for the
// languages written without blanks.
QString withBlankRule(const QString& text, const QString& language)
{
    if (text.isNull() || language == QLatin1String("2") || language == QLatin1String("19") ||
        language == QLatin1String("18") || text.contains(QLatin1Char(' ')))
        return text;
    return text + QLatin1Char(' ');
}

// Percent-escapes what may not stand in an address, leaving its reserved characters
// (and escapes already made) as they are.
QString escapedForAddress(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!#$%&'()*+,/:;=?@[]~")));
}

QString jsonText(const QJsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

RQVexoMainViewController::RQVexoMainViewController(Platform& platform, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoMainViewController>()), m_platform(platform),
      m_queue(*platform.mainQueue), m_workspace(platform.workspace.get())
{
    ui->setupUi(this);
    viewDidLoad();
}

RQVexoMainViewController::~RQVexoMainViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RQVexoMainViewController::viewDidLoad()
{
    initialize();
    baseData();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("KeyNSNotificationCenter"),
                       [this](const Notification& note) { allKeyNotification(note); });
}

void RQVexoMainViewController::initialize()
{
    presskey = QStringLiteral("0");
    savekey = QStringLiteral("0");
    AnalysisFlag = 0;
    // A restart sends the recording again on a new connection: the text of the dropped
    // connection is void. (The KX manager forgets its replies itself.)
    connect(RQWebSocketManager::webSocketManager(), &RQWebSocketManager::runRestarted, this, [this] {
        audioResultArray.clear();
        audioCorrectResultArray.clear();
    });
}

void RQVexoMainViewController::reloadBaseData()
{
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    RQLanguagePairDefaults::storeSynchronizingEachPair(
        RQLanguagePairDefaults::interfaceLanguageResetRow(ip, RQChangeLanguage::userLanguage()));
}

// ---- Feature runs ----

void RQVexoMainViewController::reloadActionNames()
{
    actionArray.clear();
    for (const RQActionModel& action : RQActionStore::allActions())
        actionArray << action.name;
}

void RQVexoMainViewController::allKeyNotification(const Notification& note)
{
    reloadActionNames();
    const QString type = note.userInfo.value(QStringLiteral("type")).toString();
    const QString keycode = note.userInfo.value(QStringLiteral("keycode")).toString();

    // The repeats of the key that started the run, and the release of a press that only
    // dismissed windows, repeat the last recorded event.
    const auto same = [](const QString& a, const QString& b) { return !a.isNull() && !b.isNull() && a == b; };
    if (same(type, lastType) && same(keycode, lastKeyCode)) {
        qCDebug(lcRun).noquote() << "dropped" << type << keycode;
        return;
    }

    if (type == QLatin1String("11")) {
        m_queue.after(1500, this, [this] {
            if (FoundationText::intValue(savekey) == 0)
                closeRecordingWindow();
        });
        if (FoundationText::intValue(savekey) != 2)
            return;
        if (m_audioRecorder)
            m_audioRecorder->stop();
        QString line;
        if (keycode == QLatin1String("80") || keycode == QLatin1String("79")) {
            listenortrans = keycode == QLatin1String("79") ? 1 : 0;
            if (dictationEngine() == RQSpeechEngine::iFlytek)
                dictationWithAudioPath(currentPath);
            else
                kx_dictationWithAudioPath(currentPath);
            line = kFunctionKey + QStringLiteral("--结束听写录音--\n");
        } else if (keycode == QLatin1String("90")) {
            if (assistantEngine() == RQSpeechEngine::iFlytek)
                audioAIUIWithPath(currentPath);
            else
                kx_audioAIUIWithPath(currentPath);
            line = kFunctionKey + QStringLiteral("--结束AIUI录音--\n");
        }
        if (!line.isEmpty())
            RQVexoLogManager::setLogWithLog(line);
        savekey = QStringLiteral("0");
        lastKeyCode = keycode;
        lastType = QStringLiteral("11");
        return;
    }

    if (type == QLatin1String("10")) {
        closeAllAlter();
        if (FoundationText::intValue(savekey) != 0)
            return;
        if (FoundationText::intValue(presskey) != 0) {
            // This press only dismissed the windows of the last run.
            m_queue.after(500, this, [this] { presskey = QStringLiteral("0"); });
            return;
        }
        presskey = QStringLiteral("1");
        savekey = QStringLiteral("1");
        AnalysisFlag = 1;
        QString line;
        if (keycode == QLatin1String("80") || keycode == QLatin1String("79")) {
            listenortransbegin = keycode == QLatin1String("79") ? 1 : 0;
            if (dictationEngine() == RQSpeechEngine::iFlytek)
                dictationBegin();
            else
                kx_dictationBegin();
            line = kFunctionKey + QStringLiteral("--开始听写录音--\n");
        } else if (keycode == QLatin1String("90")) {
            listenortransbegin = 0;
            if (assistantEngine() == RQSpeechEngine::iFlytek)
                dictationAIUIBegin();
            else
                kx_dictationAIUIBegin();
            line = kFunctionKey + QStringLiteral("--开始AIUI录音--\n");
        }
        if (!line.isEmpty())
            RQVexoLogManager::setLogWithLog(line);
        savekey = QStringLiteral("2");
        lastKeyCode = keycode;
        lastType = QStringLiteral("10");
    }
}

RQSpeechEngine RQVexoMainViewController::dictationEngine()
{
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    return ip && FoundationText::containsString(RQXFDictationLanguages, dictationValue())
               ? RQSpeechEngine::iFlytek
               : RQSpeechEngine::KX;
}

RQSpeechEngine RQVexoMainViewController::assistantEngine()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    return defaults.boolForKey(QStringLiteral("K_IpLocation")) &&
                   defaults.stringForKey(QStringLiteral("CountriesCode")) == QLatin1String("CN") &&
                   dictationValue() == QLatin1String("zh_cn")
               ? RQSpeechEngine::iFlytek
               : RQSpeechEngine::KX;
}

QString RQVexoMainViewController::kxLanguageId(const QString& value)
{
    if (FoundationText::intValue(value) != 0)
        return value;
    if (value == QLatin1String("en_us"))
        return QStringLiteral("3");
    if (value == QLatin1String("cantonese"))
        return QStringLiteral("1");
    return QStringLiteral("0");
}

void RQVexoMainViewController::dictationBegin()
{
    qCDebug(lcRun) << "begin dictationBegin";
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QStringLiteral("听写"), QStringLiteral("languagetype"));
    defaults.synchronize();
    recorderWithPath(getPath());
    RQWebSocketManager* manager = RQWebSocketManager::webSocketManager();
    manager->setAllBackWithAllBack(false);
    manager->connectWithDictationParam(std::make_shared<RQDictationWebSocketParam>());
    m_pressSocket = RQSpeechEngine::iFlytek;
    showAudioRecorderViewWithTitle(listenortransbegin == 1 ? localized("recording_translation_TitleString")
                                                           : localized("recording_dictation_TitleString"));
}

void RQVexoMainViewController::kx_dictationBegin()
{
    qCDebug(lcRun) << "begin kx_dictationBegin";
    kx_recordAndConnect();
    showAudioRecorderViewWithTitle(listenortransbegin == 1 ? localized("recording_translation_TitleString")
                                                           : localized("recording_dictation_TitleString"));
}

void RQVexoMainViewController::kx_recordAndConnect()
{
    recorderWithPath(getPath());
    auto content = std::make_shared<RQKXWebSocketAuthenticationBody>();
    content->lang = kxLanguageId(dictationValue());
    content->messageId = QStringLiteral("1008");
    auto body = std::make_shared<RQKXWebSocketAuthenticationBodyParam>();
    body->body = content;
    auto param = std::make_shared<RQKXWebSocketAuthenticationParam>();
    param->body = body;
    RQKXWebSocketManager* manager = RQKXWebSocketManager::kx_webSocketManager();
    manager->setAllBackWithAllBack(false);
    manager->connectWithDictationParam(param);
    m_pressSocket = RQSpeechEngine::KX;
}

void RQVexoMainViewController::dictationAIUIBegin()
{
    qCDebug(lcRun) << "begin dictationAIUIBegin";
    m_pressSocket.reset();
    recorderWithPath(getPath());
    showAudioRecorderViewWithTitle(localized("recording_assistant_TitleString"));
}

void RQVexoMainViewController::kx_dictationAIUIBegin()
{
    qCDebug(lcRun) << "begin kx_dictationAIUIBegin";
    kx_recordAndConnect();
    showAudioRecorderViewWithTitle(localized("recording_assistant_TitleString"));
}

QString RQVexoMainViewController::getPath()
{
    const QString folder = ContainerPaths::documentsDirectories().first();
    ContainerPaths::ensureDirectory(folder);
    currentPath = folder + QLatin1Char('/') + QStringLiteral("%1.pcm").arg(QStringLiteral("vexo_mouse"));
    return currentPath;
}

void RQVexoMainViewController::recorderWithPath(const QString& path)
{
    if (m_audioRecorder) {
        m_audioRecorder->stop();
        m_audioRecorder.reset();
    }
    if (m_platform.audioRecorder)
        m_audioRecorder =
            RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(path), *m_platform.audioRecorder);
    qCDebug(lcRun) << (m_audioRecorder ? "recording" : "no recorder");
}

QVariant RQVexoMainViewController::getWithKey(const QString& key) const
{
    return UserDefaults::standardUserDefaults().objectForKey(key);
}

void RQVexoMainViewController::releasePressSocket(std::optional<RQSpeechEngine> sendingOn)
{
    const std::optional<RQSpeechEngine> opened = std::exchange(m_pressSocket, std::nullopt);
    if (!opened || opened == sendingOn)
        return;
    if (*opened == RQSpeechEngine::iFlytek)
        RQWebSocketManager::webSocketManager()->closeWebSocket();
    else
        RQKXWebSocketManager::kx_webSocketManager()->closewebsocket();
}

QByteArray RQVexoMainViewController::readRecording(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// ---- Dictation results and insertion ----

void RQVexoMainViewController::dictationWithAudioPath(const QString& path)
{
    qCDebug(lcRun) << "finish dictationWithAudioPath";
    // The lists hold this run's text only, also after an earlier run that failed.
    audioResultArray.clear();
    audioCorrectResultArray.clear();
    const QByteArray audio = readRecording(path);
    if (audio.isEmpty()) {
        releasePressSocket(std::nullopt);
        closeRecordingWindow();
        return;
    }
    releasePressSocket(RQSpeechEngine::iFlytek);
    RQWebSocketManager* manager = RQWebSocketManager::webSocketManager();
    manager->setAllBackWithAllBack(false);
    QPointer<RQVexoMainViewController> self(this);
    manager->sendMessage(audio, [self](int flag, const QVariant& object) {
        if (self)
            self->dictationCallback(flag, object);
    });
    // In the same step, after the first frame has gone out: the service need not wait
    // for the window.
    closeRecordingWindow();
}

void RQVexoMainViewController::dictationCallback(int flag, const QVariant& object)
{
    if (flag == 1) {
        if (auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>())
            showWithResult(reply);
        return;
    }
    showRunFailure();
}

void RQVexoMainViewController::showWithResult(const std::shared_ptr<RQDictationUploadResult>& result)
{
    QString text;
    if (result && result->data && result->data->result && result->data->result->ws) {
        for (const auto& slot : *result->data->result->ws) {
            if (!slot || !slot->cw)
                continue;
            for (const auto& candidate : *slot->cw) {
                if (candidate)
                    text += candidate->w;
            }
        }
    }
    audioResultArray << text;
    closeRecordingFailWindow();
    showWithResultCorrectWithResult(result, text);
}

void RQVexoMainViewController::showWithResultCorrectWithResult(
    const std::shared_ptr<RQDictationUploadResult>& result, const QString& text)
{
    const std::shared_ptr<RQDictationUploadDataResultModel> model =
        result && result->data ? result->data->result : nullptr;
    const QString pgs = model ? model->pgs : QString();
    const QString before = audioCorrectResultArray.join(QString());
    if (pgs == QLatin1String("rpl")) {
        const bool all = model->rg && !model->rg->isEmpty() && model->rg->first().toInt() == 1 &&
                         model->rg->last().toInt() + 1 == model->sn;
        if (all)
            audioCorrectResultArray = QStringList{text};
        else if (!audioCorrectResultArray.isEmpty())
            audioCorrectResultArray.last() = text;
        else
            audioCorrectResultArray << text; // nothing yet to replace: the text is the first segment
    } else if (pgs == QLatin1String("apd")) {
        audioCorrectResultArray << text;
    }

    if (pgs == QLatin1String("rpl") || pgs == QLatin1String("apd")) {
        const QString running = audioCorrectResultArray.join(QString());
        if (listenortrans != 1)
            showDictationWithText(running, false);
        else if (pgs == QLatin1String("rpl") ? !running.isEmpty() : !before.isEmpty())
            showTranslationWindowsWithText(running, false);
    }

    if (!model || !model->ls)
        return;
    const QString final = audioCorrectResultArray.join(QString());
    RQVexoLogManager::setLogWithLog(QStringLiteral("语音听写最终结果--") + final);
    if (!final.isEmpty()) {
        if (listenortrans != 1) {
            showDictationWithText(final, true);
            sendPostWithTextArray(final);
        } else {
            showTranslationWindowsWithText(final, true);
            kx_audioTranslationWithText(final);
        }
    } else {
        showRunFailure();
    }
    audioResultArray.clear();
    audioCorrectResultArray.clear();
    deleteAudio();
    AnalysisFlag = 0;
}

void RQVexoMainViewController::kx_dictationWithAudioPath(const QString& path)
{
    qCDebug(lcRun) << "finish kx_dictationWithAudioPath";
    const QByteArray audio = readRecording(path);
    releasePressSocket(audio.isEmpty() ? std::nullopt : std::optional(RQSpeechEngine::KX));
    if (!audio.isEmpty()) {
        RQKXWebSocketManager* manager = RQKXWebSocketManager::kx_webSocketManager();
        manager->setAllBackWithAllBack(false);
        QPointer<RQVexoMainViewController> self(this);
        manager->sendMessage(audio, [self](int flag, const QVariant& object) {
            if (self)
                self->kx_dictationCallback(flag, object);
        });
    } else {
        closeRecordingWindow();
    }
    // The socket client keeps its own copy of the audio.
    deleteAudio();
}

std::shared_ptr<RQKXWebSocketSendDataResult> RQVexoMainViewController::bestReply(const KXReplies& replies)
{
    const auto confidence = [](const KXReply& reply) {
        RQKXWebSocketSendDataBodyContentResult content;
        if (!reply || !reply->body || !content.initWithString(reply->body->content))
            return 0.0;
        return FoundationText::doubleValue(content.confidence);
    };
    if (replies.isEmpty())
        return nullptr;
    KXReply best = replies.first();
    double bestConfidence = confidence(best);
    for (const KXReply& reply : replies) {
        const double value = confidence(reply);
        if (value >= bestConfidence) {
            best = reply;
            bestConfidence = value;
        }
    }
    return best;
}

QString RQVexoMainViewController::transcriptOf(const KXReply& reply)
{
    RQKXWebSocketSendDataBodyContentResult content;
    if (!reply || !reply->body || !content.initWithString(reply->body->content))
        return QString();
    return content.transcript;
}

void RQVexoMainViewController::kx_dictationCallback(int flag, const QVariant& object)
{
    if (flag != 1) {
        AnalysisFlag = 0;
        closeRecordingWindow();
        showRunFailure();
        return;
    }
    if (object.metaType() != QMetaType::fromType<KXReplies>()) {
        const QString transcript = transcriptOf(object.value<KXReply>());
        if (listenortrans != 1)
            showDictationWithText(transcript, false);
        else if (!transcript.isEmpty())
            showTranslationWindowsWithText(transcript, false);
        return;
    }
    const QString decoded = transcriptOf(bestReply(object.value<KXReplies>()));
    const QString text = withBlankRule(decoded, dictationValue());
    closeRecordingWindow();
    if (listenortrans != 1) {
        showDictationWithText(text, true);
        sendPostWithTextArray(text);
    } else if (!text.isEmpty()) {
        showTranslationWindowsWithText(text, true);
        sendPostWithTextArray(text);
        kx_audioTranslationWithText(text);
    }
    AnalysisFlag = 0;
    if (text.isNull())
        showRunFailure();
    RQVexoLogManager::setLogWithLog(QStringLiteral("KX语音听写最终结果--") + described(decoded));
}

bool RQVexoMainViewController::isEmpty(const QString& text)
{
    return text.contains(QLatin1Char(' '));
}

void RQVexoMainViewController::sendPostWithTextArray(const QString& text)
{
    if (text.isEmpty())
        return;
    qCDebug(lcRun) << "insert" << text.size() << "characters";
    // The inserter queues the text behind the work queued before it and waits for the
    // target to fetch an earlier text, so insertions arrive whole and in order.
    if (m_platform.textInserter)
        m_platform.textInserter->insertText(text);
}

void RQVexoMainViewController::postVoiceTranslation()
{
    if (m_platform.keySynthesizer)
        m_platform.keySynthesizer->postControlShortcut(QLatin1Char('v'));
}

void RQVexoMainViewController::deleteAudio()
{
    const QString folder = ContainerPaths::documentsDirectories().first();
    // A run recording right now keeps its file.
    const bool recording = m_audioRecorder && m_audioRecorder->isRecording();
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!name.contains(QStringLiteral("pcm")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        if (recording && QFileInfo(path).absoluteFilePath() == QFileInfo(currentPath).absoluteFilePath())
            continue;
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// ---- Voice translation ----

RQKXTranslationParam RQVexoMainViewController::kxTranslationParam(const QString& source)
{
    const QString language = dictationValue();
    RQKXTranslationParam param;
    param.sys = QStringLiteral("iOS");
    param.sysVer = QStringLiteral("1.0.0");
    param.ver = QStringLiteral("1.0");
    param.body = std::make_shared<RQKXTranslationBodyParam>();
    const qint64 sourceTid = FoundationText::integerValue(language);
    param.body->sourceTid = sourceTid == 0 && language == QLatin1String("en_us") ? 3 : sourceTid;
    param.body->targetTid = FoundationText::integerValue(
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("translationTargetValue")));
    param.body->content = source;
    return param;
}

void RQVexoMainViewController::kx_audioTranslationWithText(const QString& source)
{
    RQKXTranslationParam param = kxTranslationParam(source);
    qCDebug(lcRun) << "translate" << param.body->sourceTid << "to" << param.body->targetTid;
    QPointer<RQVexoMainViewController> self(this);
    RQKXTranslationExecutor::getMachineTranslationWithParam(
        param, [self, source](int code, const QVariant& object) {
            if (self)
                self->kx_translationCallback(source, code, object);
        });
}

void RQVexoMainViewController::kx_translationCallback(const QString& source, int code, const QVariant& object)
{
    const auto result = code == 0 ? object.value<std::shared_ptr<RQKXTranslationResult>>() : nullptr;
    if (!result) {
        m_queue.async(this, [this, source] {
            if (m_translationWindow)
                m_translationWindow->setDataWithVoiceText(source, kTranslationFailed);
        });
        return;
    }
    const QString translated = result->body ? result->body->translatedText : QString();
    RQVexoLogManager::setLogWithLog(QStringLiteral("KX文本翻译最终结果--") + described(translated));
    const qint64 replyCode = result->code;
    m_queue.async(this, [this, source, translated, replyCode] {
        if (replyCode != 8000) {
            if (m_translationWindow)
                m_translationWindow->setDataWithVoiceText(source, kTranslationFailed);
            return;
        }
        const QString inserted =
            unescapeTranslation(withBlankRule(translated, UserDefaults::standardUserDefaults().stringForKey(
                                                              QStringLiteral("translationTargetValue"))));
        if (m_translationWindow)
            m_translationWindow->setDataWithVoiceText(source, translated);
        qCDebug(lcRun).noquote() << "window translation:" << source << "|" << translated;
        sendPostWithTextArray(inserted);
    });
}

QString RQVexoMainViewController::unescapeTranslation(const QString& text)
{
    QString result = text;
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    return result;
}

// ---- Assistant ----

void RQVexoMainViewController::audioAIUIWithPath(const QString& path)
{
    qCDebug(lcRun) << "finish audioAIUIWithPath";
    releasePressSocket(std::nullopt); // the assistant request goes by HTTPS
    const QByteArray audio = readRecording(path);
    if (audio.isEmpty()) {
        closeRecordingWindow();
        return;
    }
    QPointer<RQVexoMainViewController> self(this);
    RQAIUIRequest::getAIUIWithAIUIWithDataType(QStringLiteral("audio"), QStringLiteral("main"), audio,
                                               [self](int code, const QVariant& object) {
                                                   if (self)
                                                       self->aiuiCallback(code, object);
                                               });
}

void RQVexoMainViewController::aiuiCallback(int code, const QVariant& object)
{
    if (code == 0)
        showAIUIWindowsWithArray(object.toList());
    else
        showAssistantFailure();
}

namespace {

// Q is non-empty and `name` equals it, or so does its normal form (in any case).
bool nameMatches(const QString& name, const QString& wanted)
{
    if (wanted.isEmpty())
        return false;
    if (name == wanted)
        return true;
    const QString normal = RQVexoMainViewController::deleteCharacters(name);
    return !normal.isNull() && (normal == wanted || normal.compare(wanted, Qt::CaseInsensitive) == 0);
}

QString lastMatch(const QStringList& names, const QString& wanted)
{
    QString found;
    for (const QString& name : names) {
        if (nameMatches(name, wanted))
            found = name;
    }
    return found;
}

bool anyMatch(const QStringList& names, const QString& wanted)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return nameMatches(name, wanted); });
}

} // namespace

void RQVexoMainViewController::assistantWindow(const QString& text)
{
    m_queue.async(this, [this, text] { showVoiceAssistantWindowWithText(text); });
}

void RQVexoMainViewController::showAIUIWindowsWithArray(const QVariantList& items)
{
    QString text;
    std::shared_ptr<RQAIUIIntentModel> intent;
    for (const QVariant& item : items) {
        if (auto data = item.value<std::shared_ptr<RQAIUIDataModel>>()) {
            const QString itemText = jsonText(data->text);
            if (!itemText.isEmpty())
                text = itemText;
        } else if (auto nlp = item.value<std::shared_ptr<RQAIUIDataItransModel>>()) {
            if (nlp->intent)
                intent = nlp->intent;
        }
    }
    closeRecordingWindow();
    if (text.isEmpty()) {
        showAssistantFailure();
        AnalysisFlag = 0;
        return;
    }
    const QString spoken = text.startsWith(QStringLiteral("打开")) ? text.mid(2) : text;
    const QString wanted = deleteCharacters(spoken);
    const QString app = lastMatch(nameArray, wanted);
    qCDebug(lcRun).noquote() << "assistant request" << spoken << "service"
                             << (intent ? intent->service : QStringLiteral("(none)"));

    if (anyMatch(actionArray, wanted)) {
        assistantWindow(spoken);
        openActionWithName(wanted);
    } else if (!app.isNull()) {
        assistantWindow(spoken);
        if (m_workspace)
            m_workspace->launchApplication(app);
    } else if (!intent) {
        assistantWindow(wanted);
        searchWebWithText(wanted);
    } else if (intent->service == QLatin1String("app")) {
        launchApplicationForIntentText(intent->text);
        assistantWindow(spoken);
    } else if (intent->service == QLatin1String("WYT.search_video")) {
        const QString answer = intent->answer ? intent->answer->text : QString();
        if (!answer.isEmpty()) {
            const QString address = videoAddress(answer, dictationValue());
            m_queue.async(this, [this, address] { openReplyAddress(QUrl(address)); });
        } else {
            const QString query = intent->text;
            m_queue.async(this, [this, query] { searchWebWithText(query); });
        }
        assistantWindow(spoken);
    } else if (FoundationText::containsString(skillList, intent->service)) {
        const QString question = intent->text;
        const QString answer = intent->answer ? intent->answer->text : QString();
        m_queue.async(this, [this, question, answer] { showVoiceAssistantWindowWithText(question, answer); });
    } else {
        assistantWindow(spoken);
        QString value;
        if (intent->semantic && !intent->semantic->isEmpty() && intent->semantic->first() &&
            intent->semantic->first()->slots && !intent->semantic->first()->slots->isEmpty() &&
            intent->semantic->first()->slots->first())
            value = intent->semantic->first()->slots->first()->value;
        searchWebWithText(value.isEmpty() ? intent->text : value);
    }
    AnalysisFlag = 0;
}

void RQVexoMainViewController::launchApplicationForIntentText(const QString& text)
{
    const auto contains = [&text](const char* part) {
        return FoundationText::containsString(text, QString::fromUtf8(part));
    };
    const auto launch = [this](const char* name) {
        return m_workspace && m_workspace->launchApplication(QString::fromLatin1(name));
    };
    if (contains("qq") || contains("QQ")) {
        launch("QQ");
    } else if (contains("微信") || contains("wechat")) {
        launch("WeChat");
    } else if (contains("计算器") || contains("计算")) {
        launch("Calculator");
    } else if (contains("文档") || contains("world") || contains("word") || text == QStringLiteral("文稿")) {
        if (!launch("Pages"))
            launch("TextEdit");
    } else if (contains("文本编辑")) {
        launch("TextEdit");
    } else if (contains("系统偏好设置")) {
        launch("System Preferences");
    } else if (contains("备忘录")) {
        launch("Notes");
    } else {
        searchWebWithText(text);
    }
}

QString RQVexoMainViewController::videoAddress(const QString& answer, const QString& language)
{
    if (FoundationText::intValue(language) != 0)
        return answer;
    const qsizetype first = answer.indexOf(QLatin1Char('#'));
    if (first < 0)
        return escapedForAddress(answer);
    const qsizetype last = answer.lastIndexOf(QLatin1Char('#'));
    return answer.left(first) + QLatin1Char('#') + escapedForAddress(answer.mid(last + 1));
}

void RQVexoMainViewController::kx_audioAIUIWithPath(const QString& path)
{
    qCDebug(lcRun) << "finish kx_audioAIUIWithPath";
    const QByteArray audio = readRecording(path);
    releasePressSocket(audio.isEmpty() ? std::nullopt : std::optional(RQSpeechEngine::KX));
    if (audio.isEmpty()) {
        closeRecordingWindow();
        AnalysisFlag = 0;
        return;
    }
    RQKXWebSocketManager* manager = RQKXWebSocketManager::kx_webSocketManager();
    manager->setAllBackWithAllBack(true);
    QPointer<RQVexoMainViewController> self(this);
    manager->sendMessage(audio, [self](int flag, const QVariant& object) {
        if (self)
            self->kx_assistantCallback(flag, object);
    });
}

void RQVexoMainViewController::kx_assistantCallback(int flag, const QVariant& object)
{
    if (flag != 1) {
        showAssistantFailure();
        AnalysisFlag = 0;
        return;
    }
    // Only the completed list answers the assistant; partial replies do not come here.
    if (object.metaType() != QMetaType::fromType<KXReplies>())
        return;
    const QString transcript = transcriptOf(bestReply(object.value<KXReplies>()));
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXAIUI听写最终结果--") + described(transcript));
    if (transcript.isNull()) {
        closeRecordingWindow();
        showAssistantFailure();
        AnalysisFlag = 0;
        return;
    }
    assistantWindow(transcript);
    const QString wanted = deleteCharacters(transcript);
    if (anyMatch(actionArray, wanted)) {
        openActionWithName(wanted);
        AnalysisFlag = 0;
        return;
    }
    bool launched = false;
    if (!wanted.isEmpty()) {
        const QString app = lastMatch(nameArray, wanted);
        launched = !app.isNull() && m_workspace && m_workspace->launchApplication(app);
    }
    if (!launched)
        searchWebWithText(transcript);
    AnalysisFlag = 0;
}

// ---- User actions, applications and web searches ----

bool RQVexoMainViewController::openActionWithName(const QString& name)
{
    const QList<RQActionModel> actions = RQActionStore::allActions();
    if (actions.isEmpty())
        return true;
    const QString wanted = deleteCharacters(name);
    if (wanted.isEmpty())
        return true;
    for (RQActionModel action : actions) {
        // The normal form stands in this call's copy only; the store keeps the name.
        action.name = deleteCharacters(action.name);
        if (action.name.isEmpty() || action.name != wanted)
            continue;
        openAction(action);
        return false;
    }
    return true;
}

void RQVexoMainViewController::openAction(const RQActionModel& action)
{
    if (action.type == RQActionTypeApplication) {
        if (m_workspace)
            m_workspace->launchApplication(action.url);
        return;
    }
    if (action.type == RQActionTypeWebAddress) {
        QString address = action.url;
        if (address.contains(QStringLiteral("www")) && !address.contains(QStringLiteral("http")))
            address = QStringLiteral("http:") + address;
        m_queue.async(this, [this, address] {
            const QUrl url(address, QUrl::StrictMode);
            if (m_workspace && url.isValid() && !url.isEmpty() && m_workspace->openURL(url)) {
                qCInfo(lcMain) << "打开";
                return;
            }
            if (m_workspace && m_workspace->openFileWithApplication(address, QStringLiteral("Safari")))
                return;
            qCInfo(lcMain) << "失败";
            showActionOpenFailure();
        });
        return;
    }
    QString path = QUrl::fromPercentEncoding(action.url.toUtf8());
    const QByteArray bookmark = action.bookmark;
    m_queue.async(this, [this, path, bookmark]() mutable {
        const qsizetype scheme = path.lastIndexOf(QStringLiteral("file:/"));
        if (scheme >= 0)
            path = path.mid(scheme + 6);
        // Bookmarks need no access grant here; resolving only tells whether the item exists.
        urlFromBookmark(bookmark);
        if (m_workspace && (m_workspace->openFile(path) ||
                            m_workspace->openFileWithApplication(path, QStringLiteral("TextEdit")) ||
                            m_workspace->openFileWithApplication(path, QStringLiteral("Preview"))))
            return;
        qCInfo(lcMain) << "失败";
        showActionOpenFailure();
    });
}

void RQVexoMainViewController::showActionOpenFailure()
{
    showFailureWindow("foundation_app_actionSetting_actionOpenError");
}

void RQVexoMainViewController::showRunFailure()
{
    showFailureWindow(listenortrans == 1 ? "recording_translation_TitleString"
                                         : "recording_dictation_TitleString");
}

void RQVexoMainViewController::showAssistantFailure()
{
    showFailureWindow("recording_assistant_TitleString");
}

void RQVexoMainViewController::showFailureWindow(const char* titleKey)
{
    const QString title = localized(titleKey);
    m_queue.async(this, [this, title] {
        showAudioRecorderFailViewWithTitle(title);
        closeWithDelayTime(5, m_recordFailedWindow.get());
    });
}

QString RQVexoMainViewController::deleteCharacters(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Whole code points, so letters outside the basic plane stay.
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : char32_t(text.at(i).unicode());
        const int units = QChar::requiresSurrogates(c) ? 2 : 1;
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept += text.mid(i, units);
        i += units - 1;
    }
    return kept.isEmpty() ? QStringLiteral("") : kept.toLower();
}

void RQVexoMainViewController::baseData()
{
    nameArray.clear();
    if (!m_workspace)
        return;
    for (const Workspace::Application& app : m_workspace->installedApplications())
        nameArray << app.name;
}

QString RQVexoMainViewController::getbaseUrl() const
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString engine = defaults.stringForKey(QStringLiteral("K_searchEngineString"));
    const bool google = defaults.boolForKey(QStringLiteral("K_IpLocation"))
                            ? engine == QLatin1String("Google")
                            : engine != QLatin1String("Baidu");
    // The engines' hosts are settings; the public hosts serve when none is set.
    const ServiceSettings settings = ServiceSettings::load();
    if (google) {
        const QString host = settings.value(QStringLiteral("search/google_host"));
        return QStringLiteral("https://") + (host.isEmpty() ? QStringLiteral("www.google.com") : host) +
               QStringLiteral("/search?q=");
    }
    const QString host = settings.value(QStringLiteral("search/baidu_host"));
    return QStringLiteral("https://") + (host.isEmpty() ? QStringLiteral("www.baidu.com") : host) +
           QStringLiteral("/s?ie=UTF-8&wd=");
}

bool RQVexoMainViewController::searchWebWithText(const QString& query)
{
    const QByteArray address = getbaseUrl().toUtf8() + QUrl::toPercentEncoding(query);
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    qCDebug(lcRun).noquote() << "search" << QString::fromLatin1(address);
    if (!m_workspace || !url.isValid()) {
        qCWarning(lcMain) << "web search not opened";
        return false;
    }
    return m_workspace->openURL(url);
}

bool RQVexoMainViewController::openReplyAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const bool opened = url.isValid() && !url.host().isEmpty() &&
                        (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                        m_workspace && m_workspace->openURL(url);
    if (opened)
        qCInfo(lcMain) << "打开";
    else
        qCInfo(lcMain) << "失败";
    return opened;
}

bool RQVexoMainViewController::isUrlString(const QString& text)
{
    if (text.isNull())
        return false;
    const QString candidate =
        text.size() > 4 && text.startsWith(QStringLiteral("www.")) ? QStringLiteral("http://") + text : text;
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "\\bhttps?://[a-zA-Z0-9\\-.]+(?::(\\d+))?(?:(?:/[a-zA-Z0-9\\-._?,'+\\&%$=~*!():@\\\\]*)+)?")));
    return pattern.match(candidate).hasMatch();
}

QUrl RQVexoMainViewController::urlFromBookmark(const QByteArray& data)
{
    return SecurityScopedBookmark::resolve(data);
}

// ---- Feature windows ----

void RQVexoMainViewController::retire(Held<RQVexoFloatingWindowController> window)
{
    pruneRetired();
    if (window && !window->isClosed() && window->isVisible())
        m_retired.push_back(std::move(window));
}

void RQVexoMainViewController::pruneRetired()
{
    std::erase_if(m_retired, [](const Held<RQVexoFloatingWindowController>& window) {
        return !window || window->isClosed() || !window->isVisible();
    });
}

void RQVexoMainViewController::showAudioRecorderViewWithTitle(const QString& title)
{
    closeRecordingWindow();
    auto window = std::make_unique<RQVexoRecordingWindowController>();
    window->orderFrontAtFeatureOrigin();
    window->setRecordingTitle(title);
    qCDebug(lcRun).noquote() << "window recording:" << title;
    m_recordingWindow = std::move(window);
}

void RQVexoMainViewController::closeRecordingWindow()
{
    if (!m_recordingWindow)
        return;
    m_recordingWindow->close();
    m_recordingWindow.reset();
}

void RQVexoMainViewController::showAudioRecorderFailViewWithTitle(const QString& title)
{
    closeRecordingWindow();
    closeRecordingFailWindow();
    auto window = std::make_unique<RQVexoRecordFailedWindowController>();
    window->orderFrontAtFeatureOrigin();
    window->setRecordingFailTitle(title);
    qCDebug(lcRun).noquote() << "window failed:" << title;
    m_recordFailedWindow = std::move(window);
}

void RQVexoMainViewController::closeRecordingFailWindow()
{
    if (!m_recordFailedWindow)
        return;
    m_recordFailedWindow->close();
    m_recordFailedWindow.reset();
}

void RQVexoMainViewController::closeWithDelayTime(int seconds, RQVexoFloatingWindowController* window)
{
    // The window may be gone by then: a newer one replaced it.
    QPointer<RQVexoFloatingWindowController> target(window);
    m_queue.after(seconds * 1000, this, [target] {
        if (target)
            target->close();
    });
}

void RQVexoMainViewController::showDictationWithText(const QString& text, bool isEnd)
{
    if (text.isEmpty())
        return;
    m_queue.async(this, [this, text, isEnd] {
        closeRecordingWindow();
        closeRecordingFailWindow();
        qCDebug(lcRun).noquote() << "window dictation:" << text << (isEnd ? "| end" : "");
        if (m_dictationResultWindow) {
            m_dictationResultWindow->setDataWithText(text, isEnd);
            return;
        }
        auto window = std::make_unique<RQVexoDictationResultWindowController>();
        window->orderFrontAtFeatureOrigin();
        window->setDataWithText(text, isEnd);
        m_dictationResultWindow = std::move(window);
    });
}

void RQVexoMainViewController::showTranslationWindowsWithText(const QString& text, bool isEnd)
{
    Q_UNUSED(isEnd)
    m_queue.async(this, [this, text] {
        qCDebug(lcRun).noquote() << "window translation:" << text << "|";
        if (m_translationWindow) {
            m_translationWindow->setDataWithVoiceText(text, QString());
            return;
        }
        auto window = std::make_unique<RQVexoTranslationWindowController>();
        window->orderFrontAtFeatureOrigin();
        window->setDataWithVoiceText(text, QString());
        m_translationWindow = std::move(window);
    });
}

void RQVexoMainViewController::showVoiceAssistantWindowWithText(const QString& text)
{
    auto window = std::make_unique<RQVexoAssistantSingleWindowController>();
    window->orderFrontAtFeatureOrigin();
    window->setDataWithVoiceText(text, QString());
    qCDebug(lcRun).noquote() << "window assistant-single:" << text;
    retire(std::move(m_assistantSingleWindow));
    m_assistantSingleWindow = std::move(window);
}

void RQVexoMainViewController::showVoiceAssistantWindowWithText(const QString& text, const QString& result)
{
    auto window = std::make_unique<RQVexoAssistantWindowController>();
    window->orderFrontAtFeatureOrigin();
    window->setDataWithVoiceText(text, result);
    qCDebug(lcRun).noquote() << "window assistant:" << text << "|" << result;
    retire(std::move(m_assistantWindow));
    m_assistantWindow = std::move(window);
}

void RQVexoMainViewController::closeAllAlter()
{
    closeRecordingWindow();
    closeRecordingFailWindow();
    const auto closeHeld = [](auto& field) {
        if (!field)
            return;
        field->close();
        field.reset();
    };
    closeHeld(m_dictationResultWindow);
    closeHeld(m_assistantWindow);
    closeHeld(m_assistantSingleWindow);
    closeHeld(m_translationWindow);
    pruneRetired();
}

RQVexoRecordingWindowController* RQVexoMainViewController::vexoRecordingWindowController() const
{
    return m_recordingWindow.get();
}

RQVexoRecordFailedWindowController* RQVexoMainViewController::vexoRecordFailedWindowController() const
{
    return m_recordFailedWindow.get();
}

RQVexoDictationResultWindowController* RQVexoMainViewController::vexoDictationResultWindowController() const
{
    return m_dictationResultWindow.get();
}

RQVexoTranslationWindowController* RQVexoMainViewController::vexoTranslationWindowController() const
{
    return m_translationWindow.get();
}

RQVexoAssistantSingleWindowController* RQVexoMainViewController::vexoAssistantSingleWindowController() const
{
    return m_assistantSingleWindow.get();
}

RQVexoAssistantWindowController* RQVexoMainViewController::vexoAssistantWindowController() const
{
    return m_assistantWindow.get();
}

QList<RQVexoFloatingWindowController*> RQVexoMainViewController::visibleFeatureWindows() const
{
    QList<RQVexoFloatingWindowController*> windows;
    const auto add = [&windows](RQVexoFloatingWindowController* window) {
        if (window && window->isVisible() && !window->isClosed())
            windows << window;
    };
    add(m_recordingWindow.get());
    add(m_recordFailedWindow.get());
    add(m_dictationResultWindow.get());
    add(m_translationWindow.get());
    add(m_assistantSingleWindow.get());
    add(m_assistantWindow.get());
    for (const auto& window : m_retired)
        add(window.get());
    return windows;
}
