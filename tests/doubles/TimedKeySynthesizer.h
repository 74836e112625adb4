#pragma once

#include "platform/KeySynthesizer.h"

#include <QList>

#include <chrono>
#include <functional>
#include <memory>

// A key synthesizer that notes the moment (steady clock) each shortcut was asked for,
// then hands it to the real synthesizer it wraps; `afterPaste`, when set, runs once each
// paste keystroke is out (a test makes the window busy before it reads the keys).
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

    std::function<void()> afterPaste;

private:
    std::unique_ptr<KeySynthesizer> m_inner;
    QList<std::chrono::steady_clock::time_point> m_asked;
};
