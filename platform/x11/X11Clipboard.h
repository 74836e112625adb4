#pragma once

#include "platform/Clipboard.h"
#include "platform/x11/X11PasteProgram.h"

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTimer>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

// The X11 CLIPBOARD selection through QClipboard. X11 hands clipboard content over only
// when it is asked for, so it watches the selection requests that reach this application
// from the program of the paste window (told apart from other programs, clipboard managers
// among them, by X11PasteProgram): whether that program asked which types there are, and
// whether, after the keystroke, it was answered with the text and then asked nothing more
// for a moment (some ask several times for one paste, first for types it does not hold). A
// client of the program other than the window's own (Wine's clipboard) that asked for the
// types is sent a selection request of ours after Qt's answer: it answers it once it has
// taken in the types.
// A window whose WM_PROTOCOLS lists _NET_WM_PING is pinged when the text is set and again
// after the keystroke: toolkits answer from their event loop, in order with their other
// events, so an answer tells that the program has read the owner change, or the keys.
// It is pinged once more when Wine's clipboard has fetched the text for it: the answer
// tells that the program is done with the paste.
// The answers come to the root window; they are read on Qt's connection, in order with
// the selection requests they follow.
// The text is also handed over here as "text/plain;charset=utf-8", which Firefox and
// Chromium ask for first, and a type the clipboard does not hold is refused here as X11
// has it, with no property: Qt answers both naming a property it never writes, and a
// program that waits for that property, as X11 allows, waits until its own time-out.
// A program that had not got to its paste keystroke when a newer text was set reads that
// keystroke later, against the newer text: the first text it asks for then is refused, so
// that the old keystroke never takes a newer text, when it asks from the keystroke's
// window, or from a window that tells no window apart (toolkits ask from a hidden window of
// their own) before the keystroke of a newer paste into it is out and it has read on past
// the newer text. Asked from another of its windows, or after that, it gets the text. It
// counts as done with the old keystroke once it answers the ping sent after that keystroke
// and asks for nothing within a while: the keystroke did nothing there.
class X11Clipboard : public Clipboard, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    explicit X11Clipboard(QObject* parent = nullptr);
    ~X11Clipboard() override;

    QString text() const override;
    void setText(const QString& text) override;
    void clear() override;
    bool awaitPaste(quint64 window) override;
    void pastePosted() override;
    bool hasReachedPaste() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool isText(xcb_atom_t target) const;
    QByteArray atomName(xcb_atom_t atom) const;
    void logRequest(const xcb_selection_request_event_t* request);
    // Answers `request` here, before Qt, when Qt would not answer it as X11 has it: the text
    // as "text/plain;charset=utf-8", a refusal for a type the clipboard does not hold.
    bool answerBeforeQt(const xcb_selection_request_event_t* request);
    bool sendUtf8(const xcb_selection_request_event_t* request, const QByteArray& utf8);
    void notify(const xcb_selection_request_event_t* request, xcb_atom_t property);
    void afterQt(std::function<void()> handle);
    // Whether `window` takes pings; its root gets the answers selected when it does.
    bool answersPings(xcb_window_t window);
    void ping(quint32 serial);
    bool isPingAnswer(const xcb_generic_event_t* event, xcb_window_t window, quint32* serial) const;
    // A program that had not got to its keystroke has answered a ping.
    void unreachedAnswered(const xcb_generic_event_t* event);
    // Whether `request` is the paste of an old keystroke, read against a newer text.
    bool isUnreachedPaste(const xcb_selection_request_event_t* request);
    void refuse(const xcb_selection_request_event_t* request);
    bool isRootSubstructureEvent(const xcb_generic_event_t* event) const;
    void pingAnswered(quint32 serial);
    void typesAsked();
    void checkHelper(xcb_window_t helper);
    void helperAnswered(quint32 serial);
    void maybeReady();
    void askedAfterPaste(bool text, bool byHelper);
    void quiet();

    xcb_connection_t* m_conn = nullptr;
    X11PasteProgram m_program;
    bool m_watching = false;
    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_protocols = XCB_NONE;
    xcb_atom_t m_ping = XCB_NONE;
    xcb_atom_t m_checkProperty = XCB_NONE;
    xcb_atom_t m_multiple = XCB_NONE;
    xcb_atom_t m_timestamp = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_charsetText = XCB_NONE;
    std::vector<xcb_atom_t> m_textTypes;
    // The root of the only screen; XCB_NONE when the display has several.
    xcb_window_t m_onlyRoot = XCB_NONE;
    // Roots whose substructure events reach this connection, and those of them on which
    // this class, not Qt, selected them: those events are not Qt's business.
    std::vector<xcb_window_t> m_rootsWatched;
    std::vector<xcb_window_t> m_rootsSelected;
    // What is known of the paste awaited: made new, whole, when the next one is awaited,
    // so nothing of one paste is taken for the next.
    struct Paste
    {
        // Tells what was queued for this paste from what was queued for an earlier one.
        quint64 generation = 0;
        bool awaiting = false;
        bool posted = false;
        bool textAnswered = false;
        // The window pinged for this paste; 0 when it takes no pings.
        xcb_window_t pingWindow = 0;
        quint32 ownerPing = 0;
        quint32 pastePing = 0;
        // Sent once Wine's clipboard has fetched the text; unanswered while the program is
        // still in the paste.
        quint32 takenPing = 0;
        bool takenPending = false;
        bool caughtUp = false;
        bool typesAsked = false;
        bool typesDone = false;
        // Another client of the program asked for the types; it has answered our check since.
        bool helperAsked = false;
        bool helperDone = false;
        // The serial of the last check sent to that client.
        quint32 checkSerial = 0;
        bool ready = false;
        bool pasteReached = false;
        bool askedSincePaste = false;
        // Since the text was set.
        QElapsedTimer sinceSet;
    };
    Paste m_paste;
    // Counts the pastes awaited.
    quint64 m_pastes = 0;
    // The serial of the last ping or check sent, of whichever paste: the serials only grow.
    quint32 m_serial = 0;
    // The window the checks are answered to, made on first use.
    xcb_window_t m_checkWindow = XCB_NONE;
    QTimer m_quiet;

    // A program that had not got to the keystroke of an earlier paste when a newer text
    // was set: its client (resource-id base), the window pinged, the ping sent after the
    // keystroke, how many answers are due up to that one (for a program that hands back no
    // serial), until when, once it has answered that, it may still ask for the old paste,
    // and whether it has answered a ping sent after the newer text was set since.
    struct Unreached
    {
        quint32 base;
        xcb_window_t window;
        quint32 pastePing;
        int answersDue;
        QDeadlineTimer asksUntil;
        bool readNewer;
    };
    // Where a request of such a program comes from: the window of its old keystroke (or a
    // window inside it), another window of its own that is shown, or a window that tells
    // nothing (not shown, or input only).
    enum class Origin { OldWindow, OtherWindow, NoWindow };
    Origin originOf(xcb_window_t requestor, xcb_window_t oldWindow) const;
    std::vector<Unreached> m_unreached;
};
