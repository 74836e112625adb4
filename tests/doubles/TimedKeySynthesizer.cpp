#include "doubles/TimedKeySynthesizer.h"

TimedKeySynthesizer::TimedKeySynthesizer(std::unique_ptr<KeySynthesizer> inner, QObject* parent)
    : KeySynthesizer(parent), m_inner(std::move(inner))
{
}

TimedKeySynthesizer::~TimedKeySynthesizer() = default;

bool TimedKeySynthesizer::postControlShortcut(QChar key)
{
    m_asked << std::chrono::steady_clock::now();
    return m_inner->postControlShortcut(key);
}

bool TimedKeySynthesizer::postPaste()
{
    m_asked << std::chrono::steady_clock::now();
    return m_inner->postPaste();
}
