#include "platform/x11/X11Clipboard.h"

#include "platform/x11/X11Connection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace {

// The types under which Qt hands out text/plain: what a program that pastes text asks for.
constexpr const char* kTextTypes[] = {"UTF8_STRING", "STRING", "TEXT", "text/plain",
                                      "text/plain;charset=utf-8"};
// How long the paste window's program must ask nothing more after it was answered the
// text before the text counts as taken.
constexpr int kQuietMs = 50;

} // namespace

X11Clipboard::X11Clipboard(QObject* parent) : Clipboard(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &X11Clipboard::quiet);
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    m_conn = x11 ? x11->connection() : nullptr;
    if (!m_conn)
        return; // no X11 platform: nothing tells how the text is asked for
    m_idMask = xcb_get_setup(m_conn)->resource_id_mask;
    m_clipboard = X11Connection::internAtom(m_conn, "CLIPBOARD");
    m_targets = X11Connection::internAtom(m_conn, "TARGETS");
    for (const char* name : kTextTypes) {
        const xcb_atom_t atom = X11Connection::internAtom(m_conn, name);
        if (atom != XCB_NONE)
            m_textTypes.push_back(atom);
    }
    if (m_clipboard == XCB_NONE || m_targets == XCB_NONE)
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

void X11Clipboard::awaitPaste(quint64 window)
{
    m_quiet.stop();
    ++m_generation;
    m_posted = false;
    m_textAnswered = false;
    m_pasteBase = quint32(window) & ~m_idMask;
}

void X11Clipboard::pastePosted()
{
    m_posted = true;
}

bool X11Clipboard::isText(xcb_atom_t target) const
{
    return std::find(m_textTypes.begin(), m_textTypes.end(), target) != m_textTypes.end();
}

bool X11Clipboard::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_pasteBase)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
        return false;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    if (request->selection != m_clipboard || (request->requestor & ~m_idMask) != m_pasteBase)
        return false;
    // Before the keystroke only the question for the types matters; after it, whatever
    // the program asks starts the quiet time again, and a text type it is answered makes
    // the paste.
    if (!m_posted) {
        if (request->target == m_targets)
            afterQt([this] { typesAsked(); });
    } else {
        const bool text = isText(request->target);
        afterQt([this, text] { askedAfterPaste(text); });
    }
    return false;
}

void X11Clipboard::afterQt(std::function<void()> handle)
{
    // Queued, so that it runs once Qt has answered the request; dropped when another
    // paste is awaited by then.
    QMetaObject::invokeMethod(
        this,
        [this, handle = std::move(handle), generation = m_generation] {
            if (generation == m_generation && m_pasteBase)
                handle();
        },
        Qt::QueuedConnection);
}

void X11Clipboard::typesAsked()
{
    if (m_posted)
        return;
    // The answer must reach the program before the keystroke does, which comes on a
    // connection of its own: the server has taken the answer once it has answered this.
    std::free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    Q_EMIT typesAnswered();
}

void X11Clipboard::askedAfterPaste(bool text)
{
    m_textAnswered = m_textAnswered || text;
    m_quiet.start();
}

void X11Clipboard::quiet()
{
    if (m_posted && m_textAnswered) {
        m_pasteBase = 0;
        Q_EMIT textFetched();
    }
}
