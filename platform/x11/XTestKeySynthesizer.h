#pragma once

#include "platform/KeySynthesizer.h"

#include <QByteArray>
#include <QTimer>

#include <memory>

class X11Connection;

// Control press, key press, key release, Control release through XTest (Shift inside
// Control for the paste of a terminal emulator). The key is the one that carries the
// letter in any group of the keyboard map, so a layout whose first group is not Latin
// works too; where no key carries it, a spare key code is bound to it for a while.
class XTestKeySynthesizer : public KeySynthesizer
{
    Q_OBJECT
public:
    explicit XTestKeySynthesizer(QObject* parent = nullptr);
    ~XTestKeySynthesizer() override;

    bool postControlShortcut(QChar key) override;
    bool postPaste() override;

    // Whether the X client of WM_CLASS `instance` and `className` is a terminal emulator
    // that pastes the clipboard with Control+Shift+V (case does not matter).
    static bool pastesWithControlShiftV(const QByteArray& instance, const QByteArray& className);

private:
    bool open();
    bool post(QChar key, bool shift);
    // The key code that gives `keysym`, preferring the active group; 0 when none does.
    quint8 keycodeFor(quint32 keysym);
    quint8 bindSpare(quint32 keysym);
    void restoreSpare();
    bool focusPastesWithControlShiftV();

    std::unique_ptr<X11Connection> m_conn;
    bool m_xkb = false;
    // A spare key code bound for a chord; unbound a while after its last use, so that a
    // target that reads the keyboard map when it handles the key still finds it there.
    quint8 m_spare = 0;
    quint32 m_spareKeysym = 0;
    QTimer m_restore;
};
