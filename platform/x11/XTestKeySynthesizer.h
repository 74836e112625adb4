#pragma once

#include "platform/KeySynthesizer.h"

#include <memory>

class X11Connection;

// Control press, key press, key release, Control release through XTest.
class XTestKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    explicit XTestKeySynthesizer(QObject* parent = nullptr);
    ~XTestKeySynthesizer() override;

    bool postControlShortcut(QChar key) override;

private:
    std::unique_ptr<X11Connection> m_conn;
};
