#pragma once

#include <QApplication>

class QKeyEvent;

// The application class: it answers the standard edit shortcuts itself, so that
// they work in every text field of the application's windows. The platform's
// Command key is Control here.
class PBApplication : public QApplication
{
    Q_OBJECT
public:
    PBApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The edit action ("cut", "copy", "paste", "undo", "selectAll", "redo") that a key
    // press stands for, or nothing. `lockOn` is Caps Lock.
    static QByteArray editActionForKey(int key, Qt::KeyboardModifiers modifiers, bool lockOn);

    // Sends `action` along the chain of responders, from the focused widget up to the
    // application; true when someone answered it.
    bool sendAction(const QByteArray& action, QObject* from);

public Q_SLOTS:
    void undo() {}
    void redo() {}

private:
    bool sendEditShortcut(QKeyEvent* event);
};
