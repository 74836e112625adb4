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

} // namespace

TextInserter::TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys)
{
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, &TextInserter::boundPassed);
    connect(&m_clipboard, &Clipboard::typesAnswered, this, &TextInserter::typesAnswered);
    connect(&m_clipboard, &Clipboard::textFetched, this, &TextInserter::taken);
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
    m_clipboard.awaitPaste(m_keys.pasteWindow());
    // A clipboard may tell at once that the types were asked for.
    if (m_stage == Stage::Offered)
        m_bound.start(kTypesBoundMs);
}

void TextInserter::typesAnswered()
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
        post(false);
        break;
    case Stage::HeldKeys:
        qCInfo(lcInsert) << "a modifier key was still held after" << kHeldKeysBoundMs
                         << "ms; the paste keystroke goes with it let go";
        post(true);
        break;
    case Stage::Posted:
        qCInfo(lcInsert) << "the window in front did not take the text within" << m_takeBound
                         << "ms; the next insertion goes on";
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

void TextInserter::taken()
{
    if (m_stage != Stage::Posted)
        return;
    m_bound.stop();
    m_stage = Stage::Idle;
    m_current.clear();
    if (m_queue.isEmpty())
        m_keys.pasteDone();
    else
        schedule();
}
