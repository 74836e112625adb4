#pragma once

#include "platform/KeySynthesizer.h"

#include <QList>

#include <chrono>
#include <memory>

// A key synthesizer that notes the moment (steady clock) each shortcut was asked for,
// then hands it to the real synthesizer it wraps.
class TimedKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    explicit TimedKeySynthesizer(std::unique_ptr<KeySynthesizer> inner, QObject* parent = nullptr);
    ~TimedKeySynthesizer() override;

    bool postControlShortcut(QChar key) override;
    quint64 pasteWindow() override;
    bool modifiersHeld() override;
    bool postPaste(bool releaseHeld) override;
    void pasteDone() override;

    // When each shortcut was asked for, in order.
    QList<std::chrono::steady_clock::time_point> asked() const { return m_asked; }

private:
    std::unique_ptr<KeySynthesizer> m_inner;
    QList<std::chrono::steady_clock::time_point> m_asked;
};
