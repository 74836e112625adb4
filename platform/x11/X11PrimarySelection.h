#pragma once

#include "platform/PrimarySelection.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

#include <memory>

class QSocketNotifier;
class QTimer;
class X11Connection;

// PRIMARY on a connection of its own. XFixes tells of every change of its owner (with
// the server time of the change), so a read knows whether the selection was set after
// a given moment. The text is fetched as UTF8_STRING, else STRING, into a property of
// a hidden window of this connection, in increments when the owner sends INCR; the
// replies come through the event loop, so a slow owner never holds it up. Reading stops
// at kMaximumBytes. One read at a time; later ones wait their turn, each within its own
// second.
class X11PrimarySelection : public PrimarySelection
{
    Q_OBJECT
public:
    explicit X11PrimarySelection(QObject* parent = nullptr);
    ~X11PrimarySelection() override;

    void readText(quint32 since, Callback callback) override;

private:
    struct Request
    {
        quint64 id = 0;
        quint32 since = 0;
        Callback callback;
        QTimer* deadline = nullptr;
    };
    enum class Stage { Idle, Converting, Incremental };

    bool connect();
    void disconnect();
    void readEvents();
    void handleEvent(const xcb_generic_event_t* event);
    void selectionNotified(const xcb_selection_notify_event_t* event);
    void propertyNotified(const xcb_property_notify_event_t* event);
    void startNext();
    void convert(xcb_atom_t target);
    // Ends the read `id` with `text` (null: nothing) and starts the next one.
    void finish(quint64 id, const QString& text);
    bool wasSetSince(quint32 since) const;
    // Reads at most `limit` bytes of `property` of the hidden window and deletes it.
    bool takeProperty(xcb_atom_t property, qsizetype limit, QByteArray* data, xcb_atom_t* type);
    // Ends the read under way with the bytes taken so far; `cut`: they stopped at the
    // bound, maybe inside a character.
    void finishWithData(bool cut);

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    xcb_window_t m_window = XCB_NONE;
    quint8 m_xfixesEvent = 0;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_properties[4] = {};
    int m_nextProperty = 0;

    // The last change of PRIMARY's owner seen, in server time.
    bool m_changeSeen = false;
    quint32 m_changedAt = 0;

    QList<Request> m_requests; // the first one is being read
    quint64 m_nextId = 1;
    Stage m_stage = Stage::Idle;
    xcb_atom_t m_target = XCB_NONE;
    xcb_atom_t m_property = XCB_NONE;
    QByteArray m_data;
    xcb_atom_t m_dataType = XCB_NONE;
};
