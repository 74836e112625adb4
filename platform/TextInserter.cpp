#include "platform/TextInserter.h"

#include "platform/Clipboard.h"
#include "platform/KeySynthesizer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInsert, "vexo.insert")

namespace {

// How long the keystroke waits for the program of the focused window to ask which types
// the clipboard offers; programs that watch the clipboard ask within milliseconds.
constexpr int kTypesBoundMs = 100;
// How long the keystroke waits for the user to let go of Shift, Control, Alt and the like.
constexpr int kHeldKeysBoundMs = 1000;
// How long a program that answers pings may take to catch up with the clipboard's change
// before the keystroke goes without it (it reads it in order, once it gets to its events).
constexpr int kLongBoundMs = 10000;
// How often a wait for a program to get to the keystroke looks whether its window is still
// there and has the focus.
constexpr int kWatchMs = 250;

} // namespace

TextInserter::TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &TextInserter::boundPassed);
    connect(&m_clipboard, &Clipboard::readyForPaste, this, &TextInserter::readyForPaste);
    connect(&m_clipboard, &Clipboard::textFetched, this, &TextInserter::fetched);
    connect(&m_clipboard, &Clipboard::pasteReached, this, &TextInserter::pasteReached);
    connect(&m_keys, &KeySynthesizer::modifiersChanged, this, &TextInserter::modifiersChanged);
}

TextInserter::~TextInserter() = default;

void TextInserter::insertText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_queue.enqueue(text);
    if (m_stage == Stage::Idle)
        schedule();
}

void TextInserter::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TextInserter::next, Qt::QueuedConnection);
}

void TextInserter::next()
{
    m_scheduled = false;
    if (m_stage != Stage::Idle || m_queue.isEmpty())
        return;
    m_current = m_queue.dequeue();
    m_stage = Stage::Offered;
    // The text first, so that the programs watching the clipboard hear of it at once.
    m_clipboard.setText(m_current);
    offer(m_keys.pasteWindow());
}

void TextInserter::offer(quint64 window)
{
    m_window = window;
    m_pinged = m_clipboard.awaitPaste(window);
    // A clipboard may tell at once that the program is ready.
    if (m_stage == Stage::Offered)
        m_bound.start(m_pinged ? kLongBoundMs : kTypesBoundMs);
}

void TextInserter::readyForPaste()
{
    if (m_stage != Stage::Offered)
        return;
    m_bound.stop();
    post(false);
}

void TextInserter::modifiersChanged()
{
    if (m_stage != Stage::HeldKeys || m_keys.modifiersHeld())
        return;
    m_bound.stop();
    post(false);
}

void TextInserter::boundPassed()
{
    switch (m_stage) {
    case Stage::Offered:
        if (m_pinged)
            qCInfo(lcInsert) << "the window in front has not caught up with the clipboard within"
                             << kLongBoundMs << "ms; the paste keystroke goes now";
        post(false);
        break;
    case Stage::HeldKeys:
        qCInfo(lcInsert) << "a modifier key was still held after" << kHeldKeysBoundMs
                         << "ms; the paste keystroke goes with it let go";
        post(true);
        break;
    case Stage::Posted:
        if (!m_clipboard.hasReachedPaste()) {
            // Busy: the keystroke still waits in its queue, and would be read against the
            // next text. Only a window that is gone, or that the user has left, no longer
            // gets it.
            if (!m_waitingForWindow) {
                m_waitingForWindow = true;
                qCInfo(lcInsert) << "the window in front has not got to the paste keystroke within"
                                 << m_takeBound << "ms; the next insertion waits for it";
            }
            if (m_keys.pasteWindow() != m_window) {
                qCInfo(lcInsert) << "the window of the paste is gone or has lost the focus before it got to"
                                 << "the keystroke; the text was not inserted, the next insertion goes on";
                finish(false);
                break;
            }
            m_bound.start(kWatchMs);
            break;
        }
        if (m_waitingForWindow) {
            // It has got there and asked for something: the take bound runs from now.
            m_waitingForWindow = false;
            m_bound.start(m_takeBound);
            break;
        }
        qCInfo(lcInsert) << "the window in front did not take the text within" << m_takeBound
                         << "ms; the next insertion goes on";
        finish(false);
        break;
    case Stage::Idle:
        break;
    }
}

void TextInserter::post(bool releaseHeld)
{
    // Shift or Control held by the user would turn the keystroke into another one.
    if (!releaseHeld && m_keys.modifiersHeld()) {
        if (m_stage != Stage::HeldKeys) {
            m_stage = Stage::HeldKeys;
            m_bound.start(kHeldKeysBoundMs);
        }
        return;
    }
    // The user has gone to another window meanwhile: the keystroke goes there, once its
    // program has caught up with the text.
    const quint64 window = m_keys.pasteWindow();
    if (window != m_window) {
        qCInfo(lcInsert) << "another window has the focus now; the paste keystroke waits for it";
        m_stage = Stage::Offered;
        offer(window);
        return;
    }
    // Posted from here on: what the keystroke itself changes (keys let go and pressed
    // again) must not post it a second time.
    m_stage = Stage::Posted;
    m_waitingForWindow = false;
    if (m_keys.postPaste(releaseHeld)) {
        m_clipboard.pastePosted();
        m_bound.start(m_takeBound);
    } else {
        qCWarning(lcInsert) << "the paste keystroke could not be posted; the text stays on the clipboard";
        finish(false);
    }
}

void TextInserter::fetched()
{
    finish(true);
}

void TextInserter::pasteReached()
{
    // Got to the keystroke at last and asked for nothing: it takes no text.
    if (m_stage != Stage::Posted || !m_waitingForWindow)
        return;
    qCInfo(lcInsert) << "the window in front got to the paste keystroke and did not take the text;"
                     << "the next insertion goes on";
    finish(false);
}

void TextInserter::finish(bool taken)
{
    if (m_stage != Stage::Posted)
        return;
    m_bound.stop();
    m_stage = Stage::Idle;
    m_waitingForWindow = false;
    const QString text = m_current;
    m_current.clear();
    if (m_queue.isEmpty())
        m_keys.pasteDone();
    else
        schedule();
    Q_EMIT inserted(text, taken);
}
