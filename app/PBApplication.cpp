/*
 * Turns Control-key edit shortcuts into named actions: notify hands each widget key press to
 * editActionForKey, and sendAction invokes the action on the first object that has an
 * argument-less slot or invokable method of that name, searching from the focused widget up
 * through its parents and then the application. A press delivered this way is consumed.
 */
#include "app/PBApplication.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QWidget>

namespace {

// X11's Lock modifier in the native state of a key event.
constexpr quint32 kX11LockMask = 0x2;

// True only for a method named `action` that takes no arguments and is a slot or Q_INVOKABLE
// method; signals and constructors do not count.
bool answers(QObject* object, const QByteArray& action)
{
    const QByteArray signature = action + "()";
    const int index = object->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        return false;
    const QMetaMethod method = object->metaObject()->method(index);
    return method.methodType() == QMetaMethod::Slot || method.methodType() == QMetaMethod::Method;
}

} // namespace

PBApplication::PBApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QByteArray PBApplication::editActionForKey(int key, Qt::KeyboardModifiers modifiers, bool lockOn)
{
    // With Caps Lock on, no key press is an edit shortcut.
    if (lockOn)
        return {};
    // Only these four modifiers count; Control with Alt and X gives nothing.
    const Qt::KeyboardModifiers mask =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const Qt::KeyboardModifiers m = modifiers & mask;
    if (m == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_X:
            return "cut";
        case Qt::Key_C:
            return "copy";
        case Qt::Key_V:
            return "paste";
        case Qt::Key_Z:
            return "undo";
        case Qt::Key_A:
            return "selectAll";
        default:
            return {};
        }
    }
    if (m == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_Z)
        return "redo";
    return {};
}

bool PBApplication::sendAction(const QByteArray& action, QObject* from)
{
    // With a null `from`, only the application is asked.
    for (QObject* o = from; o; o = o->parent()) {
        if (answers(o, action))
            return QMetaObject::invokeMethod(o, action.constData(), Qt::DirectConnection);
    }
    if (answers(this, action))
        return QMetaObject::invokeMethod(this, action.constData(), Qt::DirectConnection);
    return false;
}

bool PBApplication::sendEditShortcut(QKeyEvent* event)
{
    // Caps Lock is read from the X11 native state because Qt's modifier flags do not carry it.
    const bool lock = (event->nativeModifiers() & kX11LockMask) != 0;
    const QByteArray action = editActionForKey(event->key(), event->modifiers(), lock);
    if (action.isEmpty())
        return false;
    return sendAction(action, focusWidget());
}

bool PBApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
        if (sendEditShortcut(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QApplication::notify(receiver, event);
}
