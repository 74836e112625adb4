// The feature coordinator's run side: the key state machine, the choice of service, and the
// begin and end of dictation, voice-translation and assistant runs. The main window's side
// (its set-up, pages, tabs and popovers) is in RQVexoMainViewControllerWindow.cpp.
#include "app/RQVexoMainViewController.h"

#include "app/RQFeatureKeyEvent.h"
#include "platform/Platform.h"
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIRequest.h"
#include "services/net/RQParamTools.h"
#include "services/speech/RQAudioRecorder.h"
#include "services/speech/iflytek/RQDictationUploadResult.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBody.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationBodyParam.h"
#include "services/speech/kx/RQKXWebSocketAuthenticationParam.h"
#include "services/speech/kx/RQKXWebSocketManager.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQServiceSettingsNotice.h"
#include "services/support/RQVexoLogManager.h"
#include "services/translate/RQKXTranslationBodyParam.h"
#include "services/translate/RQKXTranslationBodyResult.h"
#include "services/translate/RQKXTranslationExecutor.h"
#include "services/translate/RQKXTranslationParam.h"
#include "services/translate/RQKXTranslationResult.h"
#include "services/translate/RQMachineTranslationRequest.h"
#include "services/translate/RQMachineTranslationResult.h"
#include "settings/actions/RQActionStore.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

// The trace of the feature runs: operations and the windows they show.
Q_LOGGING_CATEGORY(lcRun, "vexo.run")

const QString RQVexoMainViewController::RQXFDictationLanguages =
    QStringLiteral("zh_cn,en_us,cantonese,minnanese,hakkanese,shanghainese,hanzhounese,nankinese,tianjinese,"
                   "changshanese,lmz  "
                   "wanbeinese,dongbeiese,henanese,hebeinese,yunnanese,shandongnese");

namespace {

// Prefix of the log lines written at each press and release of a feature key.
const QString kFunctionKey = QStringLiteral("功能键");
const QString kTranslationFailed = QStringLiteral("翻译失败");

using KXReply = std::shared_ptr<RQKXWebSocketSendDataResult>;
using KXReplies = QList<KXReply>;

// The keys passed here are ASCII literals, hence fromLatin1 before the lookup.
QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

// Read fresh from the user defaults on every call, so a language changed in settings applies from
// the next press.
QString dictationValue()
{
    return UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("dictationValue"));
}

// "%@" of a text that may be absent.
QString described(const QString& text)
{
    // Only a null text becomes "(null)"; an empty non-null text passes through as empty.
    return text.isNull() ? QStringLiteral("(null)") : text;
}

// The result callback of one run: passes the replies on until the run's end, a failure
// (flag 0) or what `isFinal` calls its final reply. Whatever comes after that is dropped,
// so a run inserts one text or shows one failure, whatever the service sends.
RQSocketResultBlock untilTheRunEnds(bool (*isFinal)(const QVariant&), RQSocketResultBlock pass)
{
    // The flag sits behind a shared_ptr, so every copy of the returned callback sees the same end.
    auto ended = std::make_shared<bool>(false);
    return [ended, isFinal, pass = std::move(pass)](int flag, const QVariant& object) {
        if (*ended) {
            qCDebug(lcRun) << "dropped a result after the end of the run, flag" << flag;
            return;
        }
        *ended = flag != 1 || isFinal(object);
        pass(flag, object);
    };
}

bool isFinalIflytekReply(const QVariant& object)
{
    // An object that does not hold this reply type yields a null pointer, which counts as not
    // final.
    const auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>();
    return reply && RQDictationAssembly::isLastReply(reply);
}

bool isCompletedKXList(const QVariant& object)
{
    // For KX only the completed list of replies ends the run; a partial reply arrives as one
    // KXReply and keeps the run open.
    return object.metaType() == QMetaType::fromType<KXReplies>();
}

} // namespace

// ---- Feature runs ----

void RQVexoMainViewController::reloadActionNames()
{
    // Rebuilt on every key event, so the assistant sees actions added since the last press.
    actionArray.clear();
    for (const RQActionModel& action : RQActionStore::allActions())
        actionArray << action.name;
}

void RQVexoMainViewController::allKeyNotification(const Notification& note)
{
    reloadActionNames();
    const RQFeatureKeyEvent event = RQFeatureKeyEvent::fromUserInfo(note.userInfo);
    const QString& type = event.type;
    const QString& keycode = event.keycode;
    // This is the controller itself unless setRunOperations put another implementation in its
    // place.
    RQFeatureRunOperations& run = *m_runOperations;

    // The repeats of the key that started the run, and the release of a press that only
    // dismissed windows, repeat the last recorded event.
    const auto same = [](const QString& a, const QString& b) { return !a.isNull() && !b.isNull() && a == b; };
    // same treats null texts as unequal to everything, so the first event after start, with
    // nothing recorded yet, is never dropped. Example: a second "10"/"80" after a recorded
    // "10"/"80" is dropped.
    if (same(type, lastType) && same(keycode, lastKeyCode)) {
        qCDebug(lcRun).noquote() << "dropped" << type << keycode;
        return;
    }

    if (event.isKeyUp()) {
        // If no new run has begun by then (savekey back at 0), a recording window still open is
        // closed.
        m_queue.after(1500, this, [this] {
            if (FoundationText::intValue(savekey) == 0)
                closeRecordingWindow();
        });
        // Only a release after a completed begin (savekey 2) finishes a run; any other release
        // only gets the delayed close above.
        if (FoundationText::intValue(savekey) != 2)
            return;
        // Recording stops before the finish operation reads the file at currentPath.
        if (m_audioRecorder)
            m_audioRecorder->stop();
        QString line;
        if (event.isDictationKey() || event.isVoiceTranslationKey()) {
            // listenortrans is set from the released key, and the finish side and its callbacks
            // read it; listenortransbegin only chose the title at the press.
            listenortrans = event.isVoiceTranslationKey() ? 1 : 0;
            // The engine is chosen again from the current defaults, not carried over from the
            // press.
            if (dictationEngine() == RQSpeechEngine::iFlytek)
                run.dictationWithAudioPath(currentPath);
            else
                run.kx_dictationWithAudioPath(currentPath);
            line = kFunctionKey + QStringLiteral("--结束听写录音--\n");
        } else if (event.isAssistantKey()) {
            if (assistantEngine() == RQSpeechEngine::iFlytek)
                run.audioAIUIWithPath(currentPath);
            else
                run.kx_audioAIUIWithPath(currentPath);
            line = kFunctionKey + QStringLiteral("--结束AIUI录音--\n");
        }
        if (!line.isEmpty())
            RQVexoLogManager::setLogWithLog(line);
        // Back to idle; recording "11" with this keycode makes a second release of the same key a
        // duplicate.
        savekey = QStringLiteral("0");
        lastKeyCode = keycode;
        lastType = QStringLiteral("11");
        return;
    }

    if (event.isKeyDown()) {
        // Every press first clears all feature windows, even one that starts no run.
        closeAllAlter();
        // A press while a run is beginning (1) or active (2) does nothing more.
        if (FoundationText::intValue(savekey) != 0)
            return;
        // presskey stays 1 after a run began, so the next press only closes windows; 500 ms later
        // presskey returns to 0 and the press after that starts a run. lastType and lastKeyCode
        // are not updated here, so this press's release matches the recorded release of the same
        // key and is dropped.
        if (FoundationText::intValue(presskey) != 0) {
            // This press only dismissed the windows of the last run.
            m_queue.after(500, this, [this] { presskey = QStringLiteral("0"); });
            return;
        }
        presskey = QStringLiteral("1");
        // savekey stays 1 while the begin operation runs and becomes 2 after it.
        savekey = QStringLiteral("1");
        // Set here; the result and failure handlers below clear it.
        AnalysisFlag = 1;
        QString line;
        if (event.isDictationKey() || event.isVoiceTranslationKey()) {
            listenortransbegin = event.isVoiceTranslationKey() ? 1 : 0;
            if (dictationEngine() == RQSpeechEngine::iFlytek)
                run.dictationBegin();
            else
                run.kx_dictationBegin();
            line = kFunctionKey + QStringLiteral("--开始听写录音--\n");
        } else if (event.isAssistantKey()) {
            // Cleared so a voice-translation press earlier does not carry over.
            listenortransbegin = 0;
            if (assistantEngine() == RQSpeechEngine::iFlytek)
                run.dictationAIUIBegin();
            else
                run.kx_dictationAIUIBegin();
            line = kFunctionKey + QStringLiteral("--开始AIUI录音--\n");
        }
        if (!line.isEmpty())
            RQVexoLogManager::setLogWithLog(line);
        savekey = QStringLiteral("2");
        lastKeyCode = keycode;
        lastType = QStringLiteral("10");
    }
}

void RQVexoMainViewController::setRunOperations(RQFeatureRunOperations* operations)
{
    // A null argument restores the controller itself.
    m_runOperations = operations ? operations : this;
}

RQSpeechEngine RQVexoMainViewController::dictationEngine()
{
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    // iFlytek only when K_IpLocation is set and the dictation value is found in
    // RQXFDictationLanguages; otherwise KX. Example: "zh_cn" with the flag set gives iFlytek, with
    // the flag unset KX.
    return ip && FoundationText::containsString(RQXFDictationLanguages, dictationValue())
               ? RQSpeechEngine::iFlytek
               : RQSpeechEngine::KX;
}

RQSpeechEngine RQVexoMainViewController::assistantEngine()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Stricter than dictation: it also needs CountriesCode "CN" and a dictation value of exactly
    // "zh_cn".
    return defaults.boolForKey(QStringLiteral("K_IpLocation")) &&
                   defaults.stringForKey(QStringLiteral("CountriesCode")) == QLatin1String("CN") &&
                   dictationValue() == QLatin1String("zh_cn")
               ? RQSpeechEngine::iFlytek
               : RQSpeechEngine::KX;
}

QString RQVexoMainViewController::kxLanguageId(const QString& value)
{
    // A value that reads as a nonzero number is already an id ("19" stays "19"); of the named
    // codes en_us maps to "3" and cantonese to "1", and everything else to "0".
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
    // Stores the run kind under languagetype, which machineTranslationParam reads back; only this
    // begin writes it.
    defaults.setObject(QStringLiteral("听写"), QStringLiteral("languagetype"));
    defaults.synchronize();
    // Recording starts before any socket opens, so a recorder fault ends the press without a
    // connection.
    recorderWithPath(getPath());
    const char* title =
        listenortransbegin == 1 ? "recording_translation_TitleString" : "recording_dictation_TitleString";
    if (endsWithoutSpeech(title))
        return;
    RQWebSocketManager* manager = RQWebSocketManager::webSocketManager();
    manager->setAllBackWithAllBack(false);
    manager->connectWithDictationParam(std::make_shared<RQDictationWebSocketParam>());
    // Remembers the socket this press opened, so releasePressSocket can close it when the run ends
    // without sending.
    m_pressSocket = RQSpeechEngine::iFlytek;
    showAudioRecorderViewWithTitle(localized(title));
}

void RQVexoMainViewController::kx_dictationBegin()
{
    qCDebug(lcRun) << "begin kx_dictationBegin";
    recorderWithPath(getPath());
    const char* title =
        listenortransbegin == 1 ? "recording_translation_TitleString" : "recording_dictation_TitleString";
    if (endsWithoutSpeech(title))
        return;
    kx_connect();
    showAudioRecorderViewWithTitle(localized(title));
}

void RQVexoMainViewController::kx_connect()
{
    auto content = std::make_shared<RQKXWebSocketAuthenticationBody>();
    content->lang = kxLanguageId(dictationValue());
    // The authentication body carries the KX language id derived from the current dictation value.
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
    // This road opens no socket at the press, so the marker is cleared and a later release closes
    // nothing on its behalf.
    m_pressSocket.reset();
    recorderWithPath(getPath());
    if (endsWithoutSpeech("recording_assistant_TitleString"))
        return;
    showAudioRecorderViewWithTitle(localized("recording_assistant_TitleString"));
}

void RQVexoMainViewController::kx_dictationAIUIBegin()
{
    qCDebug(lcRun) << "begin kx_dictationAIUIBegin";
    recorderWithPath(getPath());
    if (endsWithoutSpeech("recording_assistant_TitleString"))
        return;
    // The KX assistant connects at the press, as KX dictation does.
    kx_connect();
    showAudioRecorderViewWithTitle(localized("recording_assistant_TitleString"));
}

QString RQVexoMainViewController::getPath()
{
    // Every run records to the same vexo_mouse.pcm in the first documents directory, so each run
    // overwrites the last file; currentPath is updated as a side effect.
    const QString folder = ContainerPaths::documentsDirectories().first();
    ContainerPaths::ensureDirectory(folder);
    currentPath = folder + QLatin1Char('/') + QStringLiteral("%1.pcm").arg(QStringLiteral("vexo_mouse"));
    return currentPath;
}

void RQVexoMainViewController::recorderWithPath(const QString& path)
{
    // A recorder left from an earlier run is stopped and dropped before a new one opens the same
    // path.
    if (m_audioRecorder) {
        m_audioRecorder->stop();
        m_audioRecorder.reset();
    }
    // Re-arms the once-per-recording guard of the failure window.
    m_recordingFailureShown = false;
    // Without a platform recorder no RQAudioRecorder exists, and endsWithoutSpeech then finds no
    // fault.
    if (m_platform.audioRecorder)
        m_audioRecorder =
            RQAudioRecorder::initWithContentsOfURL(QUrl::fromLocalFile(path), *m_platform.audioRecorder);
    qCDebug(lcRun) << (m_audioRecorder ? "recording" : "no recorder");
}

bool RQVexoMainViewController::endsWithoutSpeech(const char* titleKey)
{
    // A missing recorder counts as no fault, so the run goes on and reads whatever file is at the
    // path.
    const RQAudioRecorder::Fault fault =
        m_audioRecorder ? m_audioRecorder->fault() : RQAudioRecorder::Fault::None;
    if (fault == RQAudioRecorder::Fault::None)
        return false;
    // m_audioRecorder is non-null here, since a fault other than None only comes from it.
    m_audioRecorder->stop();
    // nullopt closes whichever socket this press opened.
    releasePressSocket(std::nullopt);
    closeRecordingWindow();
    AnalysisFlag = 0;
    // The begin and the finish of one press both call this; exchange lets only the first of them
    // show the failure window.
    if (!std::exchange(m_recordingFailureShown, true)) {
        qCDebug(lcRun) << "nothing to send:"
                       << (fault == RQAudioRecorder::Fault::Muted ? "muted" : "no input");
        m_windows->showFailureWindowWithTitle(localized(titleKey),
                                              localized(fault == RQAudioRecorder::Fault::Muted
                                                            ? "recording_fail_microphoneMutedString"
                                                            : "recording_fail_noMicrophoneString"));
    }
    return true;
}

QVariant RQVexoMainViewController::getWithKey(const QString& key) const
{
    return UserDefaults::standardUserDefaults().objectForKey(key);
}

void RQVexoMainViewController::releasePressSocket(std::optional<RQSpeechEngine> sendingOn)
{
    // The marker is cleared in every case, so a socket is closed at most once. Example: the press
    // opened KX and sendingOn is KX, so it stays open for the send; with nullopt it is closed.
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
    // An empty path or a file that cannot be opened yields an empty array, which callers treat as
    // nothing recorded.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// ---- Dictation results and insertion ----

void RQVexoMainViewController::dictationWithAudioPath(const QString& path)
{
    qCDebug(lcRun) << "finish dictationWithAudioPath";
    if (endsWithoutSpeech(listenortrans == 1 ? "recording_translation_TitleString"
                                             : "recording_dictation_TitleString"))
        return;
    // The lists hold this run's text only, also after an earlier run that failed.
    audioResultArray.clear();
    audioCorrectResultArray.clear();
    const QByteArray audio = readRecording(path);
    // An empty recording ends the run with no failure window, closing the socket opened at the
    // press.
    if (audio.isEmpty()) {
        releasePressSocket(std::nullopt);
        closeRecordingWindow();
        return;
    }
    // The iFlytek socket opened at the press stays open for the send; a KX socket from the press
    // is closed.
    releasePressSocket(RQSpeechEngine::iFlytek);
    RQWebSocketManager* manager = RQWebSocketManager::webSocketManager();
    manager->setAllBackWithAllBack(false);
    // The QPointer lets a reply that arrives after the controller is destroyed do nothing.
    QPointer<RQVexoMainViewController> self(this);
    manager->sendMessage(audio,
                         untilTheRunEnds(isFinalIflytekReply, [self](int flag, const QVariant& object) {
                             if (self)
                                 self->dictationCallback(flag, object);
                         }));
    // In the same step, after the first frame has gone out: the service need not wait
    // for the window.
    closeRecordingWindow();
}

void RQVexoMainViewController::dictationCallback(int flag, const QVariant& object)
{
    // A flag-1 object of another type is ignored; any other flag shows the failure with the notice
    // text for the object.
    if (flag == 1) {
        if (auto reply = object.value<std::shared_ptr<RQDictationUploadResult>>())
            showWithResult(reply);
        return;
    }
    showRunFailure(RQServiceSettingsNotice::textFor(object));
}

void RQVexoMainViewController::showWithResult(const std::shared_ptr<RQDictationUploadResult>& result)
{
    // audioResultArray keeps each reply's raw text; the windows and insertion use the corrected
    // list.
    const QString text = RQDictationAssembly::textOfReply(result);
    audioResultArray << text;
    closeRecordingFailWindow();
    showWithResultCorrectWithResult(result, text);
}

void RQVexoMainViewController::showWithResultCorrectWithResult(
    const std::shared_ptr<RQDictationUploadResult>& result, const QString& text)
{
    const QString pgs = RQDictationAssembly::operationOf(result);
    // Captured before the correction, so showsRunningText can tell the first appended segment of a
    // run.
    const QString before = audioCorrectResultArray.join(QString());
    audioCorrectResultArray = RQDictationAssembly::corrected(audioCorrectResultArray, result, text);
    const QString running = audioCorrectResultArray.join(QString());
    if (RQDictationAssembly::showsRunningText(listenortrans == 1, pgs, before, running)) {
        if (listenortrans != 1)
            showDictationWithText(running, false);
        else
            showTranslationWindowsWithText(running, false);
    }

    // Only the last reply finishes: it shows the final text with isEnd set, inserts or translates
    // it, and resets the lists and the recording.
    if (!RQDictationAssembly::isLastReply(result))
        return;
    const QString final = audioCorrectResultArray.join(QString());
    RQVexoLogManager::setLogWithLog(QStringLiteral("语音听写最终结果--") + final);
    // An empty final text shows the failure window and inserts nothing.
    if (!final.isEmpty()) {
        if (listenortrans != 1) {
            showDictationWithText(final, true);
            // Dictation inserts the recognised text; on this road voice translation inserts only
            // the translation, later in kx_translationCallback.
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
    if (endsWithoutSpeech(listenortrans == 1 ? "recording_translation_TitleString"
                                             : "recording_dictation_TitleString"))
        return;
    const QByteArray audio = readRecording(path);
    // With audio the KX socket from the press stays open for the send; without audio it is closed.
    releasePressSocket(audio.isEmpty() ? std::nullopt : std::optional(RQSpeechEngine::KX));
    if (!audio.isEmpty()) {
        RQKXWebSocketManager* manager = RQKXWebSocketManager::kx_webSocketManager();
        manager->setAllBackWithAllBack(false);
        QPointer<RQVexoMainViewController> self(this);
        manager->sendMessage(audio,
                             untilTheRunEnds(isCompletedKXList, [self](int flag, const QVariant& object) {
                                 if (self)
                                     self->kx_dictationCallback(flag, object);
                             }));
    } else {
        // An empty recording shows no failure window here.
        closeRecordingWindow();
    }
    // The socket client keeps its own copy of the audio.
    deleteAudio();
}

void RQVexoMainViewController::kx_dictationCallback(int flag, const QVariant& object)
{
    if (flag != 1) {
        AnalysisFlag = 0;
        closeRecordingWindow();
        showRunFailure(RQServiceSettingsNotice::textFor(object));
        return;
    }
    // Anything but the completed list is a partial reply: its transcript updates a window without
    // ending the run.
    if (object.metaType() != QMetaType::fromType<KXReplies>()) {
        const QString transcript = transcriptOf(object.value<KXReply>());
        // Dictation passes even an empty transcript, which showDictationWithText ignores;
        // translation checks it before queuing.
        if (listenortrans != 1)
            showDictationWithText(transcript, false);
        else if (!transcript.isEmpty())
            showTranslationWindowsWithText(transcript, false);
        return;
    }
    // The final text comes from the single reply bestReply chooses among the completed list.
    const QString decoded = transcriptOf(bestReply(object.value<KXReplies>()));
    const QString text = RQDictationAssembly::withBlankRule(decoded, dictationValue());
    closeRecordingWindow();
    // Unlike the iFlytek road, KX voice translation inserts the recognised text as well, then its
    // translation when that arrives.
    if (listenortrans != 1) {
        showDictationWithText(text, true);
        sendPostWithTextArray(text);
    } else if (!text.isEmpty()) {
        showTranslationWindowsWithText(text, true);
        sendPostWithTextArray(text);
        kx_audioTranslationWithText(text);
    }
    AnalysisFlag = 0;
    // Only a null text shows the failure window; an empty non-null text ends the run silently.
    if (text.isNull())
        showRunFailure();
    // The log keeps the transcript as decoded, before the blank rule.
    RQVexoLogManager::setLogWithLog(QStringLiteral("KX语音听写最终结果--") + described(decoded));
}

void RQVexoMainViewController::sendPostWithTextArray(const QString& text)
{
    // An empty text inserts nothing.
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
    // Nothing happens without a platform key synthesizer.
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
        // Every entry whose name contains "pcm" anywhere is removed, not only the run's own file.
        if (!name.contains(QStringLiteral("pcm")))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // Absolute paths are compared so the file of a recording in progress stays under its
        // recorder.
        if (recording && QFileInfo(path).absoluteFilePath() == QFileInfo(currentPath).absoluteFilePath())
            continue;
        const QFileInfo info(path);
        // Real directories go with their contents; files and symlinks, even links to directories,
        // are removed as the entry only.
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
    // Both ends are read alike: the swap of the language page can carry the dictation
    // code "en_us" into the target, which is English (3).
    const auto tid = [](const QString& value) {
        // Example: "19" gives 19; "en_us" reads as 0 and matches, giving 3; "zh_cn" gives 0.
        const qint64 id = FoundationText::integerValue(value);
        return id == 0 && value == QLatin1String("en_us") ? qint64(3) : id;
    };
    param.body->sourceTid = tid(language);
    param.body->targetTid =
        tid(UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("translationTargetValue")));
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
    // A nonzero code or an object of another type gives a null result and takes the failure path.
    const auto result = code == 0 ? object.value<std::shared_ptr<RQKXTranslationResult>>() : nullptr;
    if (!result) {
        const QString cause = RQServiceSettingsNotice::textFor(object);
        // The failure is queued like the success path below, so both reach the window in the order
        // the callbacks came.
        m_queue.async(this, [this, source, cause] { showTranslationFailure(source, cause); });
        return;
    }
    const QString translated = result->body ? result->body->translatedText : QString();
    RQVexoLogManager::setLogWithLog(QStringLiteral("KX文本翻译最终结果--") + described(translated));
    const qint64 replyCode = result->code;
    m_queue.async(this, [this, source, translated, replyCode] {
        RQVexoTranslationWindowController* window = vexoTranslationWindowController();
        // Any reply code but 8000 puts the failure text in the window and inserts nothing.
        if (replyCode != 8000) {
            if (window)
                window->setDataWithVoiceText(source, kTranslationFailed);
            return;
        }
        // The inserted text gets the blank rule of the target language and the unescaping; the
        // window shows the translation as received.
        const QString inserted = unescapeTranslation(RQDictationAssembly::withBlankRule(
            translated,
            UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("translationTargetValue"))));
        if (window)
            window->setDataWithVoiceText(source, translated);
        qCDebug(lcRun).noquote() << "window translation:" << source << "|" << translated;
        sendPostWithTextArray(inserted);
    });
}

void RQVexoMainViewController::showTranslationFailure(const QString& source, const QString& cause)
{
    RQVexoTranslationWindowController* window = vexoTranslationWindowController();
    // Without a translation window the failure has nowhere to show.
    if (!window)
        return;
    if (cause.isEmpty())
        window->setDataWithVoiceText(source, kTranslationFailed);
    else
        window->setDataWithVoiceTextAndCause(source, cause);
    qCDebug(lcRun).noquote() << "window translation:" << source << "|" << window->translationTextTF()->text();
}

RQMachineTranslationParam RQVexoMainViewController::machineTranslationParam(const QString& source)
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // from is "en" only when languagetype holds the value compared here and the dictation value is
    // en_us; the three Chinese codes then become "cn"; any other value passes through.
    QString from = defaults.stringForKey(QStringLiteral("languagetype")) == QStringLiteral("翻译") &&
                           dictationValue() == QLatin1String("en_us")
                       ? QStringLiteral("en")
                       : dictationValue();
    if (from == QLatin1String("zh-Hant") || from == QLatin1String("zh-Hans") ||
        from == QLatin1String("zh_cn"))
        from = QStringLiteral("cn");
    RQMachineTranslationParam param;
    param.business = std::make_shared<RQMachineTranslationBusinessModel>();
    param.business->from = from;
    param.business->to = defaults.stringForKey(QStringLiteral("translationTargetValue"));
    param.data = std::make_shared<RQMachineTranslationDataModel>();
    // The source text travels base64 encoded.
    param.data->text = RQParamTools::base64EncodeString(source);
    return param;
}

void RQVexoMainViewController::audioTranslationWithText(const QString& source)
{
    RQMachineTranslationParam param = machineTranslationParam(source);
    qCDebug(lcRun) << "translate through iFlytek" << param.business->from << "to" << param.business->to;
    QPointer<RQVexoMainViewController> self(this);
    RQMachineTranslationRequest::getMachineTranslationWithParam(
        param, [self, source](int code, const QVariant& object) {
            if (self)
                self->translationCallback(source, code, object);
        });
}

void RQVexoMainViewController::translationCallback(const QString& source, int code, const QVariant& object)
{
    const auto result = code == 0 ? object.value<std::shared_ptr<RQMachineTranslationResult>>() : nullptr;
    const auto detail =
        result && result->data && result->data->result ? result->data->result->trans_result : nullptr;
    // A nonzero code or any missing layer of the nested result counts as failure.
    if (!detail) {
        // Shown at once, not queued as the KX failure is.
        showTranslationFailure(source, RQServiceSettingsNotice::textFor(object));
        return;
    }
    const QString src = detail->src;
    const QString dst = detail->dst;
    m_queue.async(this, [this, src, dst] {
        if (RQVexoTranslationWindowController* window = vexoTranslationWindowController())
            window->setDataWithVoiceText(src, dst);
        // As received: neither the blank rule nor the unescaping of the KX road.
        sendPostWithTextArray(dst);
    });
}

QString RQVexoMainViewController::unescapeTranslation(const QString& text)
{
    // One routine for both translation windows.
    return RQKXTranslationExecutor::unescapeTranslation(text);
}

// ---- Assistant ----

void RQVexoMainViewController::audioAIUIWithPath(const QString& path)
{
    qCDebug(lcRun) << "finish audioAIUIWithPath";
    if (endsWithoutSpeech("recording_assistant_TitleString"))
        return;
    releasePressSocket(std::nullopt); // the assistant request goes by HTTPS
    const QByteArray audio = readRecording(path);
    // An empty recording ends the run with no failure window.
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
    // A code-0 object is read as a list of items; any other code shows the assistant failure with
    // the notice text.
    if (code == 0)
        showAIUIWindowsWithArray(object.toList());
    else
        m_assistant->showAssistantFailure(RQServiceSettingsNotice::textFor(object));
}

void RQVexoMainViewController::showAIUIWindowsWithArray(const QVariantList& items)
{
    m_assistant->showAIUIWindowsWithArray(items, actionArray, nameArray);
    AnalysisFlag = 0;
}

void RQVexoMainViewController::kx_audioAIUIWithPath(const QString& path)
{
    qCDebug(lcRun) << "finish kx_audioAIUIWithPath";
    if (endsWithoutSpeech("recording_assistant_TitleString"))
        return;
    const QByteArray audio = readRecording(path);
    releasePressSocket(audio.isEmpty() ? std::nullopt : std::optional(RQSpeechEngine::KX));
    if (audio.isEmpty()) {
        closeRecordingWindow();
        AnalysisFlag = 0;
        return;
    }
    RQKXWebSocketManager* manager = RQKXWebSocketManager::kx_webSocketManager();
    // true here, where the dictation sends pass false.
    manager->setAllBackWithAllBack(true);
    QPointer<RQVexoMainViewController> self(this);
    manager->sendMessage(audio, untilTheRunEnds(isCompletedKXList, [self](int flag, const QVariant& object) {
                             if (self)
                                 self->kx_assistantCallback(flag, object);
                         }));
}

void RQVexoMainViewController::kx_assistantCallback(int flag, const QVariant& object)
{
    if (flag != 1) {
        m_assistant->showAssistantFailure(RQServiceSettingsNotice::textFor(object));
        AnalysisFlag = 0;
        return;
    }
    // Only the completed list answers the assistant; partial replies do not come here.
    if (object.metaType() != QMetaType::fromType<KXReplies>())
        return;
    m_assistant->dispatchKXReplies(object.value<KXReplies>(), actionArray, nameArray);
    AnalysisFlag = 0;
}

void RQVexoMainViewController::showRunFailure(const QString& cause)
{
    // The title follows the key of the last release: translation for listenortrans 1, dictation
    // otherwise.
    m_windows->showFailureWindowWithTitle(localized(listenortrans == 1 ? "recording_translation_TitleString"
                                                                       : "recording_dictation_TitleString"),
                                          cause);
}
