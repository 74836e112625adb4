#include "platform/x11/X11Clipboard.h"

#include "platform/x11/X11Connection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

X11Clipboard::X11Clipboard(QObject* parent) : Clipboard(parent)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return; // no X11 platform: nothing tells when the text was fetched
    m_clipboard = X11Connection::internAtom(c, "CLIPBOARD");
    m_targets = X11Connection::internAtom(c, "TARGETS");
    m_timestamp = X11Connection::internAtom(c, "TIMESTAMP");
    if (m_clipboard == XCB_NONE)
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_watching = true;
}

X11Clipboard::~X11Clipboard()
{
    if (m_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QString X11Clipboard::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void X11Clipboard::setText(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

void X11Clipboard::clear()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

bool X11Clipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    // Asking which types exist, or since when we own the selection, is not fetching.
    if (request->selection != m_clipboard || request->target == m_targets || request->target == m_timestamp)
        return false;
    // Told after Qt has answered the request.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT textFetched(); }, Qt::QueuedConnection);
    return false;
}
