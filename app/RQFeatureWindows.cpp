/*
 * Opens, reuses and closes the floating feature windows for the coordinator, holding each kind in
 * its own unique_ptr field, so at most one window of a kind is held at a time. The dictation,
 * translation and failure displays are posted through the MainQueue; the recording, assistant and
 * close calls act at once. Assistant windows are replaced, not reused: the old one moves into
 * m_retired until it closes or hides. visibleFeatureWindows reports held and retired windows
 * alike. Every new window is placed by orderFrontAtFeatureOrigin on the screen derived from the
 * focused window's frame.
 */
#include "app/RQFeatureWindows.h"

#include "platform/FocusedWindow.h"
#include "platform/MainQueue.h"
#include "ui/windows/RQVexoAssistantSingleWindowController.h"
#include "ui/windows/RQVexoAssistantWindowController.h"
#include "ui/windows/RQVexoDictationResultWindowController.h"
#include "ui/windows/RQVexoRecordFailedWindowController.h"
#include "ui/windows/RQVexoRecordingWindowController.h"
#include "ui/windows/RQVexoTranslationWindowController.h"
#include "ui/windows/WindowLevel.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

// The windows of the feature runs, in the trace of the runs.
Q_LOGGING_CATEGORY(lcRunWindows, "vexo.run")

RQFeatureWindows::RQFeatureWindows(MainQueue& queue, FocusedWindow* focusedWindow, QObject* parent)
    : QObject(parent), m_queue(queue), m_focusedWindow(focusedWindow)
{
}

RQFeatureWindows::~RQFeatureWindows() = default;

QScreen* RQFeatureWindows::mainScreen() const
{
    // With no focused-window source the frame is an empty QRect, and WindowLevel::screenOf chooses
    // the screen from that.
    return WindowLevel::screenOf(m_focusedWindow ? m_focusedWindow->frame() : QRect());
}

void RQFeatureWindows::retire(Held<RQVexoFloatingWindowController> window)
{
    // Pruning first drops retired windows that have since closed or hidden, so the list does not
    // grow with each replacement.
    pruneRetired();
    // A window already closed or off screen is not kept; it is destroyed when the by-value
    // unique_ptr parameter goes out of scope at the end of this call.
    if (window && !window->isClosed() && window->isVisible())
        m_retired.push_back(std::move(window));
}

void RQFeatureWindows::pruneRetired()
{
    // erase_if destroys the removed unique_ptrs, which deletes each controller that is no longer
    // on screen.
    std::erase_if(m_retired, [](const Held<RQVexoFloatingWindowController>& window) {
        return !window || window->isClosed() || !window->isVisible();
    });
}

void RQFeatureWindows::showAudioRecorderViewWithTitle(const QString& title)
{
    // Any earlier recording window is closed and released first, so a second press replaces it
    // instead of stacking two.
    closeRecordingWindow();
    auto window = std::make_unique<RQVexoRecordingWindowController>();
    window->orderFrontAtFeatureOrigin(mainScreen());
    window->setRecordingTitle(title);
    qCDebug(lcRunWindows).noquote() << "window recording:" << title;
    m_recordingWindow = std::move(window);
}

void RQFeatureWindows::closeRecordingWindow()
{
    if (!m_recordingWindow)
        return;
    m_recordingWindow->close();
    m_recordingWindow.reset();
}

void RQFeatureWindows::showAudioRecorderFailViewWithTitle(const QString& title, const QString& cause)
{
    // Both the recording window and any earlier failure window go, so only one failure window is
    // held.
    closeRecordingWindow();
    closeRecordingFailWindow();
    auto window = std::make_unique<RQVexoRecordFailedWindowController>();
    window->setRecordingFailCause(cause);
    window->orderFrontAtFeatureOrigin(mainScreen());
    window->setRecordingFailTitle(title);
    // The detail text is read back from the window, so the log records what the window shows for
    // this cause.
    qCDebug(lcRunWindows).noquote() << "window failed:" << title << "|"
                                    << window->recordingFailDetailTF()->text();
    m_recordFailedWindow = std::move(window);
}

void RQFeatureWindows::closeRecordingFailWindow()
{
    if (!m_recordFailedWindow)
        return;
    m_recordFailedWindow->close();
    m_recordFailedWindow.reset();
}

void RQFeatureWindows::showFailureWindowWithTitle(const QString& title, const QString& cause)
{
    // Opening and the timer share one queued step, so closeWithDelayTime receives
    // m_recordFailedWindow after the new window has been stored in it.
    m_queue.async(this, [this, title, cause] {
        showAudioRecorderFailViewWithTitle(title, cause);
        // Example: a failure queued at t=0 closes at about t=5 s, unless a newer failure replaced
        // the window first; deleting it then clears the QPointer and the timer does nothing.
        closeWithDelayTime(5, m_recordFailedWindow.get());
    });
}

void RQFeatureWindows::closeWithDelayTime(int seconds, RQVexoFloatingWindowController* window)
{
    // The window may be gone by then: a newer one replaced it.
    QPointer<RQVexoFloatingWindowController> target(window);
    // seconds is scaled to milliseconds (5 becomes 5000); only the QPointer is captured, so the
    // timer never touches the fields.
    m_queue.after(seconds * 1000, this, [target] {
        if (target)
            target->close();
    });
}

void RQFeatureWindows::showDictationWithText(const QString& text, bool isEnd)
{
    // The empty check runs before queuing, so an empty text neither closes the recording windows
    // nor creates a result window.
    if (text.isEmpty())
        return;
    m_queue.async(this, [this, text, isEnd] {
        closeRecordingWindow();
        closeRecordingFailWindow();
        qCDebug(lcRunWindows).noquote() << "window dictation:" << text << (isEnd ? "| end" : "");
        // A held result window is updated in place, so the partial texts of a run replace each
        // other in one window until closeAllAlter drops it.
        if (m_dictationResultWindow) {
            m_dictationResultWindow->setDataWithText(text, isEnd);
            return;
        }
        auto window = std::make_unique<RQVexoDictationResultWindowController>();
        window->orderFrontAtFeatureOrigin(mainScreen());
        window->setDataWithText(text, isEnd);
        m_dictationResultWindow = std::move(window);
    });
}

void RQFeatureWindows::showTranslationWindowsWithText(const QString& text, bool isEnd)
{
    Q_UNUSED(isEnd)
    m_queue.async(this, [this, text] {
        qCDebug(lcRunWindows).noquote() << "window translation:" << text << "|";
        if (m_translationWindow) {
            m_translationWindow->setDataWithVoiceText(text, QString());
            return;
        }
        auto window = std::make_unique<RQVexoTranslationWindowController>();
        window->orderFrontAtFeatureOrigin(mainScreen());
        window->setDataWithVoiceText(text, QString());
        m_translationWindow = std::move(window);
    });
}

void RQFeatureWindows::showVoiceAssistantWindowWithText(const QString& text)
{
    auto window = std::make_unique<RQVexoAssistantSingleWindowController>();
    window->orderFrontAtFeatureOrigin(mainScreen());
    window->setDataWithVoiceText(text, QString());
    qCDebug(lcRunWindows).noquote() << "window assistant-single:" << text;
    // The new window is already on screen when the old one is retired; the old one is kept only
    // while still visible, so both can be seen until the old one closes by itself.
    retire(std::move(m_assistantSingleWindow));
    m_assistantSingleWindow = std::move(window);
}

void RQFeatureWindows::showVoiceAssistantWindowWithText(const QString& text, const QString& result)
{
    auto window = std::make_unique<RQVexoAssistantWindowController>();
    window->orderFrontAtFeatureOrigin(mainScreen());
    window->setDataWithVoiceText(text, result);
    qCDebug(lcRunWindows).noquote() << "window assistant:" << text << "|" << result;
    retire(std::move(m_assistantWindow));
    m_assistantWindow = std::move(window);
}

// Closes and releases all six held windows; retired windows are not closed here, only pruned of
// those already closed or hidden.
void RQFeatureWindows::closeAllAlter()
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

RQVexoRecordingWindowController* RQFeatureWindows::vexoRecordingWindowController() const
{
    return m_recordingWindow.get();
}

RQVexoRecordFailedWindowController* RQFeatureWindows::vexoRecordFailedWindowController() const
{
    return m_recordFailedWindow.get();
}

RQVexoDictationResultWindowController* RQFeatureWindows::vexoDictationResultWindowController() const
{
    return m_dictationResultWindow.get();
}

RQVexoTranslationWindowController* RQFeatureWindows::vexoTranslationWindowController() const
{
    return m_translationWindow.get();
}

RQVexoAssistantSingleWindowController* RQFeatureWindows::vexoAssistantSingleWindowController() const
{
    return m_assistantSingleWindow.get();
}

RQVexoAssistantWindowController* RQFeatureWindows::vexoAssistantWindowController() const
{
    return m_assistantWindow.get();
}

QList<RQVexoFloatingWindowController*> RQFeatureWindows::visibleFeatureWindows() const
{
    QList<RQVexoFloatingWindowController*> windows;
    const auto add = [&windows](RQVexoFloatingWindowController* window) {
        // Closed or hidden windows are skipped; the order is recording, failure, dictation,
        // translation, assistant single, assistant, then the retired windows in the order they
        // were retired.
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
