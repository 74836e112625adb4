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
// How long a program that answers pings may take to catch up with the clipboard's change,
// and to get to the keystroke, before the insertion goes on without it.
constexpr int kLongBoundMs = 10000;

} // namespace

TextInserter::TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &TextInserter::boundPassed);
    connect(&m_clipboard, &Clipboard::readyForPaste, this, &TextInserter::readyForPaste);
    connect(&m_clipboard, &Clipboard::textFetched, this, &TextInserter::taken);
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
    m_pinged = m_clipboard.awaitPaste(m_keys.pasteWindow());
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
        if (!m_longWait && !m_clipboard.hasReachedPaste() && kLongBoundMs > m_takeBound) {
            // Busy: the keystroke still waits in its queue, and would be read against the
            // next text.
            m_longWait = true;
            qCInfo(lcInsert) << "the window in front has not got to the paste keystroke within" << m_takeBound
                             << "ms; the next insertion waits for it up to" << kLongBoundMs << "ms";
            m_bound.start(kLongBoundMs - m_takeBound);
            break;
        }
        qCInfo(lcInsert) << "the window in front did not take the text within"
                         << (m_longWait ? kLongBoundMs : m_takeBound) << "ms; the next insertion goes on";
        taken();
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
    // Posted from here on: what the keystroke itself changes (keys let go and pressed
    // again) must not post it a second time.
    m_stage = Stage::Posted;
    m_longWait = false;
    const bool pasted = m_keys.postPaste(releaseHeld);
    const QString text = m_current;
    if (pasted) {
        m_clipboard.pastePosted();
        m_bound.start(m_takeBound);
    } else {
        qCWarning(lcInsert) << "the paste keystroke could not be posted; the text stays on the clipboard";
        taken();
    }
    Q_EMIT inserted(text, pasted);
}

void TextInserter::pasteReached()
{
    // Got to the keystroke at last and asked for nothing: it takes no text.
    if (m_stage != Stage::Posted || !m_longWait)
        return;
    qCInfo(lcInsert) << "the window in front got to the paste keystroke and did not take the text;"
                     << "the next insertion goes on";
    taken();
}

void TextInserter::taken()
{
    if (m_stage != Stage::Posted)
        return;
    m_bound.stop();
    m_stage = Stage::Idle;
    m_longWait = false;
    m_current.clear();
    if (m_queue.isEmpty())
        m_keys.pasteDone();
    else
        schedule();
}
