#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "app/RQAssistantDispatcher.h"
#include "app/RQDictationAssembly.h"
#include "app/RQFeatureRunOperations.h"
#include "app/RQFeatureWindows.h"
#include "services/translate/RQKXTranslationParam.h"
#include "services/translate/RQMachineTranslationParam.h"
#include "ui/windows/RQPopoverPresenter.h"

#include <QPointer>

#include <memory>
#include <optional>

namespace Ui {
class RQVexoMainViewController;
}

struct Notification;
struct Platform;
class MainQueue;
class Popover;
class QLabel;
class RQMainCustomButton;
class RQMainHeaderCustomView;
class RQTitleView;
class RQAIAdaptView;
class RQVexoActionSettingView;
class RQVexoHelpView;
class RQVexoLanguageSettingView;
class XFVexoOtherSetting;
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
// a translation, or an action of the assistant. The floating windows are held by
// RQFeatureWindows, the assistant's answers are carried out by RQAssistantDispatcher,
// and the text of a run is assembled by RQDictationAssembly; the coordinator's
// operations of the same names forward to them. Everything runs on the main thread.
class RQVexoMainViewController : public QWidget, public RQFeatureRunOperations, public RQPopoverPresenter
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

    // The operations the key state machine calls at a press and a release: the
    // coordinator's own unless another is set (null restores the coordinator's own).
    void setRunOperations(RQFeatureRunOperations* operations);

    // The begin operations of a press and the finish operations of a release.
    void dictationBegin() override;
    void kx_dictationBegin() override;
    void dictationAIUIBegin() override;
    void kx_dictationAIUIBegin() override;
    void dictationWithAudioPath(const QString& path) override;
    void kx_dictationWithAudioPath(const QString& path) override;
    void audioAIUIWithPath(const QString& path) override;
    void kx_audioAIUIWithPath(const QString& path) override;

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
    static bool isEmpty(const QString& text) { return RQDictationAssembly::isEmpty(text); }
    // Inserts the text into the application in front (clipboard, then Control-V).
    void sendPostWithTextArray(const QString& text);
    // Control-V alone.
    void postVoiceTranslation();
    // Removes every recording of the Documents folder but the one being recorded.
    void deleteAudio();
    // The reply of highest confidence (ties to the later one), and its transcript (null
    // when absent).
    static std::shared_ptr<RQKXWebSocketSendDataResult>
    bestReply(const QList<std::shared_ptr<RQKXWebSocketSendDataResult>>& replies)
    {
        return RQDictationAssembly::bestReply(replies);
    }
    static QString transcriptOf(const std::shared_ptr<RQKXWebSocketSendDataResult>& reply)
    {
        return RQDictationAssembly::transcriptOf(reply);
    }

    // ---- Voice translation ----
    void kx_audioTranslationWithText(const QString& text);
    // The translation request of a recognised text, from the user defaults of this moment.
    static RQKXTranslationParam kxTranslationParam(const QString& text);
    void kx_translationCallback(const QString& source, int code, const QVariant& object);
    // "&quot;", "&lt;", "&amp;", "&gt;" replaced, in that order.
    static QString unescapeTranslation(const QString& text);
    // The iFlytek variant of the translation step, through iFlytek machine translation (no
    // run reaches it): the reply's source text and translation are shown in the held
    // translation window and the translation is inserted as received; a failure shows
    // "翻译失败" and inserts nothing.
    void audioTranslationWithText(const QString& text);
    // Its request, from the user defaults of this moment: the speech language ("cn" for
    // Chinese), "translationTargetValue" as stored, the text in Base64.
    static RQMachineTranslationParam machineTranslationParam(const QString& text);
    void translationCallback(const QString& source, int code, const QVariant& object);
    // The translation window held shows `source` with "翻译失败", or with `cause` (why the
    // translation could not be sent) when there is one.
    void showTranslationFailure(const QString& source, const QString& cause);

    // ---- Assistant ----
    void aiuiCallback(int code, const QVariant& object);
    void showAIUIWindowsWithArray(const QVariantList& items);
    void kx_assistantCallback(int flag, const QVariant& object);

    // ---- User actions, applications and web searches ----
    // Tests replace the workspace; without one nothing is opened.
    void setWorkspace(Workspace* workspace) { m_assistant->setWorkspace(workspace); }
    bool openActionWithName(const QString& name) { return m_assistant->openActionWithName(name); }
    static QString deleteCharacters(const QString& text)
    {
        return RQAssistantDispatcher::deleteCharacters(text);
    }
    // Fills nameArray with the names of the installed applications.
    void baseData() { nameArray = m_assistant->installedApplicationNames(); }
    QString getbaseUrl() const { return m_assistant->getbaseUrl(); }
    static bool isUrlString(const QString& text) { return RQAssistantDispatcher::isUrlString(text); }
    static QUrl urlFromBookmark(const QByteArray& data)
    {
        return RQAssistantDispatcher::urlFromBookmark(data);
    }

    // ---- Feature windows ----
    void showAudioRecorderViewWithTitle(const QString& title)
    {
        m_windows->showAudioRecorderViewWithTitle(title);
    }
    void closeRecordingWindow() { m_windows->closeRecordingWindow(); }
    void showAudioRecorderFailViewWithTitle(const QString& title, const QString& cause = QString())
    {
        m_windows->showAudioRecorderFailViewWithTitle(title, cause);
    }
    void closeRecordingFailWindow() { m_windows->closeRecordingFailWindow(); }
    void closeWithDelayTime(int seconds, RQVexoFloatingWindowController* window)
    {
        m_windows->closeWithDelayTime(seconds, window);
    }
    void showDictationWithText(const QString& text, bool isEnd)
    {
        m_windows->showDictationWithText(text, isEnd);
    }
    void showTranslationWindowsWithText(const QString& text, bool isEnd)
    {
        m_windows->showTranslationWindowsWithText(text, isEnd);
    }
    void showVoiceAssistantWindowWithText(const QString& text)
    {
        m_windows->showVoiceAssistantWindowWithText(text);
    }
    void showVoiceAssistantWindowWithText(const QString& text, const QString& result)
    {
        m_windows->showVoiceAssistantWindowWithText(text, result);
    }
    void closeAllAlter() { m_windows->closeAllAlter(); }

    RQVexoRecordingWindowController* vexoRecordingWindowController() const
    {
        return m_windows->vexoRecordingWindowController();
    }
    RQVexoRecordFailedWindowController* vexoRecordFailedWindowController() const
    {
        return m_windows->vexoRecordFailedWindowController();
    }
    RQVexoDictationResultWindowController* vexoDictationResultWindowController() const
    {
        return m_windows->vexoDictationResultWindowController();
    }
    RQVexoTranslationWindowController* vexoTranslationWindowController() const
    {
        return m_windows->vexoTranslationWindowController();
    }
    RQVexoAssistantSingleWindowController* vexoAssistantSingleWindowController() const
    {
        return m_windows->vexoAssistantSingleWindowController();
    }
    RQVexoAssistantWindowController* vexoAssistantWindowController() const
    {
        return m_windows->vexoAssistantWindowController();
    }
    // Every feature window on screen, held or not.
    QList<RQVexoFloatingWindowController*> visibleFeatureWindows() const
    {
        return m_windows->visibleFeatureWindows();
    }

    RQFeatureWindows& featureWindows() const { return *m_windows; }
    RQAssistantDispatcher& assistantDispatcher() const { return *m_assistant; }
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

    // ---- The main window ----
    // The window side: a header with four tabs over the pages, a title bar with the
    // title-colour, help and interface-language buttons, one page shown at a time.
    RQMainHeaderCustomView* headerView() const;
    RQTitleView* titleBarView() const;
    QLabel* bgImageView() const;
    QWidget* BgView() const;
    RQMainCustomButton* appBtn() const;
    RQMainCustomButton* languageBtn() const;
    RQMainCustomButton* actionBtn() const;
    RQMainCustomButton* otherBtn() const;
    RQMainCustomButton* titleColorBtn() const;
    RQMainCustomButton* helpBtn() const;
    RQMainCustomButton* titleLanguageBtn() const;
    // The name of the background image shown.
    QString backgroundImageName() const { return m_backgroundImageName; }

    // The pages, each built on first use and kept until the interface language changes.
    RQAIAdaptView* aiAdaptView();
    RQVexoHelpView* mouseHelpView();
    XFVexoOtherSetting* otherSettingView();
    RQVexoActionSettingView* vexoActionSettingView();
    RQVexoLanguageSettingView* vexoLanguageSettingView();
    // The page on show.
    QWidget* visiblePage() const;

    // Page switching: header codes 101 to 104; 201 the help page, 202 the title-colour
    // popover.
    void moduleClickWithType(qint64 code);
    void selectedAppBtn();
    void selectedLanguageBtn();
    void selectedActionBtn();
    void selectedOtherBtn();
    void titleSettingTypeWithType(qint64 type);
    // The title-bar buttons.
    void helpBtnClick();
    void colorBtnClick();
    void languageBtnClick();
    // Rebuilds the pages in the new interface language.
    void changeLanguage();
    // The title-colour popover.
    void showPopView();
    // Pages and title-bar buttons present their popovers here.
    void presentViewControllerAsPopover(QWidget* viewController, const QRect& rect, QWidget* positioningView,
                                        int preferredEdge, int behavior) override;
    Popover* presentedPopover() const;

    // The observers of the window side.
    void translationSetting();
    void mainPage();
    void IPChange();
    void helpEnter();
    void webSocketError() {}
    void webSocketErrorCode(const Notification&) {}
    void languageChange(const Notification& note);
    void serialNumberChange();

private:
    // ---- The main window ----
    void setUpWindow();
    // Shows the named background image in the window.
    void showBackground(const QString& name);
    void styleTab(RQMainCustomButton* tab, const char* normalImage, const char* selectedImage,
                  const char* titleKey);
    void showOnly(QWidget* page, RQMainCustomButton* selectedTab);
    void bringMainWindowFront();
    QWidget* placePage(QWidget* page, bool fullFrame);
    void discardPages();
    QPointer<RQAIAdaptView> m_aiAdaptView;
    QPointer<RQVexoHelpView> m_mouseHelpView;
    QPointer<XFVexoOtherSetting> m_otherSettingView;
    QPointer<RQVexoActionSettingView> m_vexoActionSettingView;
    QPointer<RQVexoLanguageSettingView> m_vexoLanguageSettingView;
    QPointer<Popover> m_presentedPopover;
    QString m_backgroundImageName;

    void viewDidLoad();
    void initialize();
    void reloadActionNames();
    // The KX begin's speech socket, with its authentication.
    void kx_connect();
    // When the recording of the current run cannot hold what the user says (it could not
    // start, or its source was muted when it started or ended): stops it, closes the
    // socket the press opened and the recording window, and ends the run with the failure
    // window titled by `titleKey` saying why, once; true then, and the run sends nothing.
    bool endsWithoutSpeech(const char* titleKey);
    // The failure window of a dictation or voice-translation run; `cause` says why in place
    // of the caption, when the user can act on it.
    void showRunFailure(const QString& cause = QString());
    static QByteArray readRecording(const QString& path);
    // The finish of a run that sends its recording on `sendingOn` (nothing: on no speech
    // socket) closes the socket its press opened when that one gets no recording.
    void releasePressSocket(std::optional<RQSpeechEngine> sendingOn);

    std::unique_ptr<Ui::RQVexoMainViewController> ui;
    Platform& m_platform;
    MainQueue& m_queue;
    std::unique_ptr<RQFeatureWindows> m_windows;
    std::unique_ptr<RQAssistantDispatcher> m_assistant;
    RQFeatureRunOperations* m_runOperations = this;
    std::unique_ptr<RQAudioRecorder> m_audioRecorder;
    // The speech socket the press of the current run opened, until its finish.
    std::optional<RQSpeechEngine> m_pressSocket;
    // The current run has ended with the failure window of its recording.
    bool m_recordingFailureShown = false;
};
