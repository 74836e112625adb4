#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "services/translate/RQKXTranslationParam.h"

#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class RQVexoMainViewController;
}

struct Notification;
struct Platform;
class MainQueue;
class QPoint;
class RQActionModel;
class RQAudioRecorder;
class RQDictationUploadResult;
class RQKXWebSocketSendDataResult;
class RQVexoAssistantSingleWindowController;
class RQVexoAssistantWindowController;
class RQVexoDictationResultWindowController;
class RQVexoFloatingWindowController;
class RQVexoRecordFailedWindowController;
class RQVexoRecordingWindowController;
class RQVexoTranslationWindowController;
class Workspace;

// The speech service of a run.
enum class RQSpeechEngine { iFlytek, KX };

// The content of the main window and the coordinator of the feature runs: a press of a
// feature key starts recording and opens the service connection, the release hands the
// recording to the service, and the replies become text in the application in front,
// a translation, or an action of the assistant. Everything runs on the main thread.
class RQVexoMainViewController : public QWidget
{
    Q_OBJECT
public:
    // Records, inserts, opens and waits through the platform's services.
    explicit RQVexoMainViewController(Platform& platform, QWidget* parent = nullptr);
    ~RQVexoMainViewController() override;

    // The interface-language reset of the language pairs.
    void reloadBaseData();

    // ---- Feature runs ----
    // The feature-key event of the key filter ("type" "10"/"11", "keycode" "79"/"80"/"90").
    void allKeyNotification(const Notification& note);
    // The service of the dictation keys (79, 80) and of the assistant key (90), from the
    // user defaults of this moment.
    static RQSpeechEngine dictationEngine();
    static RQSpeechEngine assistantEngine();
    // The KX language id of a "dictationValue".
    static QString kxLanguageId(const QString& dictationValue);
    static const QString RQXFDictationLanguages;

    // The begin operations of a press and the finish operations of a release.
    virtual void dictationBegin();
    virtual void kx_dictationBegin();
    virtual void dictationAIUIBegin();
    virtual void kx_dictationAIUIBegin();
    virtual void dictationWithAudioPath(const QString& path);
    virtual void kx_dictationWithAudioPath(const QString& path);
    virtual void audioAIUIWithPath(const QString& path);
    virtual void kx_audioAIUIWithPath(const QString& path);

    // The recording file of every run.
    QString getPath();
    void recorderWithPath(const QString& path);
    QVariant getWithKey(const QString& key) const;

    // ---- Dictation results and insertion ----
    // The callbacks of the two dictation sockets.
    void dictationCallback(int flag, const QVariant& object);
    void kx_dictationCallback(int flag, const QVariant& object);
    void showWithResult(const std::shared_ptr<RQDictationUploadResult>& result);
    void showWithResultCorrectWithResult(const std::shared_ptr<RQDictationUploadResult>& result,
                                         const QString& resultString);
    // True when the text holds a blank.
    static bool isEmpty(const QString& text);
    // Inserts the text into the application in front (clipboard, then Control-V).
    void sendPostWithTextArray(const QString& text);
    // Control-V alone.
    void postVoiceTranslation();
    // Removes every recording of the Documents folder but the one being recorded.
    void deleteAudio();
    // The reply of highest confidence (ties to the later one), and its transcript (null
    // when absent).
    static std::shared_ptr<RQKXWebSocketSendDataResult>
    bestReply(const QList<std::shared_ptr<RQKXWebSocketSendDataResult>>& replies);
    static QString transcriptOf(const std::shared_ptr<RQKXWebSocketSendDataResult>& reply);

    // ---- Voice translation ----
    void kx_audioTranslationWithText(const QString& text);
    // The translation request of a recognised text, from the user defaults of this moment.
    static RQKXTranslationParam kxTranslationParam(const QString& text);
    void kx_translationCallback(const QString& source, int code, const QVariant& object);
    // "&quot;", "&lt;", "&amp;", "&gt;" replaced, in that order.
    static QString unescapeTranslation(const QString& text);

    // ---- Assistant ----
    void aiuiCallback(int code, const QVariant& object);
    void showAIUIWindowsWithArray(const QVariantList& items);
    void kx_assistantCallback(int flag, const QVariant& object);
    // Launches the application an "app" intent names, or searches the web for its text.
    void launchApplicationForIntentText(const QString& intentText);
    // The video answer's address, escaped as the speech language asks.
    static QString videoAddress(const QString& answer, const QString& dictationValue);
    static const QString skillList;

    // ---- User actions, applications and web searches ----
    // Tests replace the workspace; without one nothing is opened.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }
    // Opens the first user action whose normalised name equals the normalised `name`:
    // false when one matched (its opening may still be under way), true otherwise.
    bool openActionWithName(const QString& name);
    // The normal form of names: the letters, marks and digits of any script, lower
    // case. A null or empty text gives a null text.
    static QString deleteCharacters(const QString& text);
    // Fills nameArray with the names of the installed applications.
    void baseData();
    // The web-search prefix of the chosen engine, to which the query is appended.
    QString getbaseUrl() const;
    // Opens the web search for `query` in the default browser. The query is one query
    // component: "&", "#", "=" and the like in it are escaped.
    bool searchWebWithText(const QString& query);
    // Opens an address taken from a cloud reply; only http and https addresses are opened.
    bool openReplyAddress(const QUrl& url);
    static bool isUrlString(const QString& text);
    static QUrl urlFromBookmark(const QByteArray& data);

    // ---- Feature windows ----
    void showAudioRecorderViewWithTitle(const QString& title);
    void closeRecordingWindow();
    void showAudioRecorderFailViewWithTitle(const QString& title);
    void closeRecordingFailWindow();
    void closeWithDelayTime(int seconds, RQVexoFloatingWindowController* window);
    void showDictationWithText(const QString& text, bool isEnd);
    void showTranslationWindowsWithText(const QString& text, bool isEnd);
    void showVoiceAssistantWindowWithText(const QString& text);
    void showVoiceAssistantWindowWithText(const QString& text, const QString& result);
    void closeAllAlter();

    RQVexoRecordingWindowController* vexoRecordingWindowController() const;
    RQVexoRecordFailedWindowController* vexoRecordFailedWindowController() const;
    RQVexoDictationResultWindowController* vexoDictationResultWindowController() const;
    RQVexoTranslationWindowController* vexoTranslationWindowController() const;
    RQVexoAssistantSingleWindowController* vexoAssistantSingleWindowController() const;
    RQVexoAssistantWindowController* vexoAssistantWindowController() const;
    // Every feature window on screen, held or not.
    QList<RQVexoFloatingWindowController*> visibleFeatureWindows() const;
    RQAudioRecorder* audioRecorder() const { return m_audioRecorder.get(); }

    // Run state.
    QString savekey;
    QString presskey;
    QString lastType;
    QString lastKeyCode;
    qint32 listenortransbegin = 0;
    qint32 listenortrans = 0;
    qint32 AnalysisFlag = 0;
    QString currentPath;
    QStringList actionArray;
    QStringList nameArray;
    QStringList audioResultArray;
    QStringList audioCorrectResultArray;

private:
    template <class T> using Held = std::unique_ptr<T>;

    void viewDidLoad();
    void initialize();
    void reloadActionNames();
    // The KX begin: the recording, and the speech socket with its authentication.
    void kx_recordAndConnect();
    void showRunFailure();
    void showAssistantFailure();
    void showFailureWindow(const char* titleKey);
    void assistantWindow(const QString& text);
    void openAction(const RQActionModel& action);
    void showActionOpenFailure();
    void retire(Held<RQVexoFloatingWindowController> window);
    void pruneRetired();
    static QByteArray readRecording(const QString& path);
    // The finish of a run that sends its recording on `sendingOn` (nothing: on no speech
    // socket) closes the socket its press opened when that one gets no recording.
    void releasePressSocket(std::optional<RQSpeechEngine> sendingOn);

    std::unique_ptr<Ui::RQVexoMainViewController> ui;
    Platform& m_platform;
    MainQueue& m_queue;
    Workspace* m_workspace = nullptr;
    std::unique_ptr<RQAudioRecorder> m_audioRecorder;
    // The speech socket the press of the current run opened, until its finish.
    std::optional<RQSpeechEngine> m_pressSocket;

    Held<RQVexoRecordingWindowController> m_recordingWindow;
    Held<RQVexoRecordFailedWindowController> m_recordFailedWindow;
    Held<RQVexoDictationResultWindowController> m_dictationResultWindow;
    Held<RQVexoTranslationWindowController> m_translationWindow;
    Held<RQVexoAssistantSingleWindowController> m_assistantSingleWindow;
    Held<RQVexoAssistantWindowController> m_assistantWindow;
    // Windows let go of while still on screen; each closes by its own timer.
    std::vector<Held<RQVexoFloatingWindowController>> m_retired;
};
