#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class FocusedWindow;
class MainQueue;
class QScreen;
class RQVexoAssistantSingleWindowController;
class RQVexoAssistantWindowController;
class RQVexoDictationResultWindowController;
class RQVexoFloatingWindowController;
class RQVexoRecordFailedWindowController;
class RQVexoRecordingWindowController;
class RQVexoTranslationWindowController;

// The floating windows of the feature runs, held for the coordinator: which operation
// opens which window, which ones reuse the window still held, what each closes first,
// and the delayed close of the failure window. Each window opens on the screen of the
// window the user is in at that moment (`focusedWindow`; the primary screen without it, or
// when no window has the focus). Main thread only.
class RQFeatureWindows : public QObject
{
    Q_OBJECT
public:
    explicit RQFeatureWindows(MainQueue& queue, FocusedWindow* focusedWindow = nullptr,
                              QObject* parent = nullptr);
    ~RQFeatureWindows() override;

    void showAudioRecorderViewWithTitle(const QString& title);
    void closeRecordingWindow();
    // `cause`, when not empty, says why in place of the caption "Nothing was recognised".
    void showAudioRecorderFailViewWithTitle(const QString& title, const QString& cause = QString());
    void closeRecordingFailWindow();
    // Closes the window `seconds` from now unless it is gone by then.
    void closeWithDelayTime(int seconds, RQVexoFloatingWindowController* window);
    // Queued: the recording and failure windows close, the result window shows the text
    // (an empty text changes nothing).
    void showDictationWithText(const QString& text, bool isEnd);
    // Queued: the translation window shows the recognised text, with no translation yet.
    void showTranslationWindowsWithText(const QString& text, bool isEnd);
    // A new window at every call; the one held before stays until its own timer.
    void showVoiceAssistantWindowWithText(const QString& text);
    void showVoiceAssistantWindowWithText(const QString& text, const QString& result);
    void closeAllAlter();

    // A failure window with this title (and cause), closed 5 seconds after it opened:
    // both steps queued.
    void showFailureWindowWithTitle(const QString& title, const QString& cause = QString());

    RQVexoRecordingWindowController* vexoRecordingWindowController() const;
    RQVexoRecordFailedWindowController* vexoRecordFailedWindowController() const;
    RQVexoDictationResultWindowController* vexoDictationResultWindowController() const;
    RQVexoTranslationWindowController* vexoTranslationWindowController() const;
    RQVexoAssistantSingleWindowController* vexoAssistantSingleWindowController() const;
    RQVexoAssistantWindowController* vexoAssistantWindowController() const;
    // Every feature window on screen, held or not.
    QList<RQVexoFloatingWindowController*> visibleFeatureWindows() const;

private:
    template <class T> using Held = std::unique_ptr<T>;

    // The main screen of a window opened now.
    QScreen* mainScreen() const;
    void retire(Held<RQVexoFloatingWindowController> window);
    void pruneRetired();

    MainQueue& m_queue;
    FocusedWindow* m_focusedWindow = nullptr;
    Held<RQVexoRecordingWindowController> m_recordingWindow;
    Held<RQVexoRecordFailedWindowController> m_recordFailedWindow;
    Held<RQVexoDictationResultWindowController> m_dictationResultWindow;
    Held<RQVexoTranslationWindowController> m_translationWindow;
    Held<RQVexoAssistantSingleWindowController> m_assistantSingleWindow;
    Held<RQVexoAssistantWindowController> m_assistantWindow;
    // Windows let go of while still on screen; each closes by its own timer.
    std::vector<Held<RQVexoFloatingWindowController>> m_retired;
};
