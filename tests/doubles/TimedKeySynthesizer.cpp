/*
 * Forwards every call to the wrapped synthesizer, stamping the steady-clock time before each
 * shortcut or paste request and relaying its modifiersChanged signal as this object's own.
 */
#include "doubles/TimedKeySynthesizer.h"

TimedKeySynthesizer::TimedKeySynthesizer(std::unique_ptr<KeySynthesizer> inner, QObject* parent)
    : KeySynthesizer(parent), m_inner(std::move(inner))
{
    connect(m_inner.get(), &KeySynthesizer::modifiersChanged, this, &KeySynthesizer::modifiersChanged);
}

TimedKeySynthesizer::~TimedKeySynthesizer() = default;

bool TimedKeySynthesizer::postControlShortcut(QChar key)
{
    m_asked << std::chrono::steady_clock::now();
    return m_inner->postControlShortcut(key);
}

quint64 TimedKeySynthesizer::pasteWindow()
{
    return m_inner->pasteWindow();
}

bool TimedKeySynthesizer::modifiersHeld()
{
    return m_inner->modifiersHeld();
}

bool TimedKeySynthesizer::postPaste(bool releaseHeld)
{
    m_asked << std::chrono::steady_clock::now();
    const bool posted = m_inner->postPaste(releaseHeld);
    // The hook runs only after a paste that was actually posted, so a failed post never triggers
    // it.
    if (posted && afterPaste)
        afterPaste();
    return posted;
}

void TimedKeySynthesizer::pasteDone()
{
    m_inner->pasteDone();
}
