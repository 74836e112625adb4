#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;
class X11Connection;
struct xkb_context;
struct xkb_keymap;

// Another X client that behaves like an application in front: a focused window that,
// on its paste chord, asks the owner of the CLIPBOARD selection for its text
// (UTF8_STRING) and records what it receives. It takes one paste at a time, in order.
// Like Tk, it reads the keysym of a key in the layout (group) and level that the event's
// state gives, under the keyboard map it last read (it reads the map again on the
// server's notice, when it gets to it). Its events are handled whenever the event loop
// runs, as a program of its own would, and whenever received() is called, unless it is
// stalled.
// Its manners can be those of real programs: asking which types the clipboard offers at
// every change of owner (as GTK and Qt programs do), pasting only once the current owner
// has answered that (as GNOME Terminal does), first asking for a type nobody offers (or
// "text/plain;charset=utf-8", as Firefox does), taking an answer that names a property only
// once that property is there (as Tk does), being busy for a while, answering pings, or
// never asking at all.
class X11PasteTarget
{
public:
    // The chord the target pastes on; any other key is a stray key to it (a terminal
    // passes Control-V to its program).
    enum class Paste { ControlV, ControlShiftV, ControlY };
    // Where the input focus is put: on the client window itself, on a child of it, or on
    // a frame around it, as window managers do.
    enum class Focus { Client, Child, Frame };
    // How the window says it is a dialog, if at all.
    enum class Dialog { None, TransientFor, WindowType };

    struct Manners
    {
        // Asks for TARGETS whenever the clipboard changes owner.
        bool watchesOwner = false;
        // A paste chord does nothing until the current owner has answered TARGETS.
        bool pastesOnlyAfterTargets = false;
        // On the chord, first asks for a type nobody offers, and 150 ms after a refusal for
        // the text.
        bool asksUnofferedFirst = false;
        // Never asks for anything.
        bool neverAsks = false;
        // Lists _NET_WM_PING in its WM_PROTOCOLS and answers pings as it reads its events,
        // in order with the others (as GTK and Qt programs do).
        bool answersPings = false;
        // With asksUnofferedFirst, the type it asks for first is "text/plain;charset=utf-8"
        // (as Firefox does); an answer to it with a value is the text.
        bool unofferedIsCharsetText = false;
        // An answer that names a property counts once the property is there: one whose
        // property is not there is waited for, up to 5 s (as Tk does), as X11 allows.
        bool waitsForTheProperty = false;
        // Asks for the text as "text/plain;charset=utf-8" rather than as UTF8_STRING.
        bool takesCharsetText = false;
        // A chord it reads once its window no longer has the input focus does nothing: it
        // pastes where its focus is when it gets to the key.
        bool pastesOnlyWhereTheFocusIs = false;
        // Asks from a window of its own that is never shown (as GTK, Qt and Tk do), not
        // from the window the chord went to.
        bool asksFromAHiddenWindow = false;
    };

    explicit X11PasteTarget(int fetchDelayMs = 0);
    // A client with the WM_CLASS `instance` and `className` (none when both are empty),
    // of type STRING, or UTF8_STRING with `utf8Class`.
    X11PasteTarget(const QByteArray& instance, const QByteArray& className, Paste paste,
                   Focus focus = Focus::Client, Dialog dialog = Dialog::None, bool utf8Class = false);
    ~X11PasteTarget();

    bool isValid() const;
    void focus();
    quint32 window() const { return m_window; }
    void setManners(const Manners& manners);
    // Reads none of its events for `ms` from now, as a program busy with something else.
    void stall(int ms);
    // Ends a stall now.
    void resume();
    // Opens another top-level window of the same client, as editors and terminals open
    // theirs; it takes the keys and pastes as the first one does. Its id; 0 on failure.
    quint32 openAnotherWindow();
    // Gives the input focus to `window`, the first one or another one.
    void focusOn(quint32 window);
    // The texts pasted so far, in order.
    const QStringList& received();
    // Those of them pasted into `window`.
    QStringList receivedIn(quint32 window);
    // Presses of the paste chord seen so far, and those of them that did nothing since the
    // target did not know the owner's types yet.
    int pastes() const { return m_pastes; }
    int deadPastes() const { return m_deadPastes; }
    // Pings answered so far.
    int pingsAnswered() const { return m_pingsAnswered; }
    // Answers whose property never came, waited for until the target gave up on them.
    int waitsOut() const { return m_waitsOut; }
    // Key presses other than modifiers and the paste chord, as "keycode/state".
    QStringList strayKeys();

private:
    void create(const QByteArray& wmClass, bool utf8Class, Dialog dialog);
    void pump();
    void ask(quint32 target, bool forText);
    // The owner's answer to the question for `target`, in `property` (none: refused).
    void answered(quint32 target, quint32 property);
    void pasted(const QString& text);
    void readMapping();
    bool isPasteChord(quint8 keycode, quint16 state) const;
    bool isModifier(quint8 keycode) const;

    bool isOwnWindow(quint32 window) const;
    bool hasFocus(quint32 window) const;
    void setProtocols(quint32 window);

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_wake;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    int m_device = -1;
    quint8 m_xkbEvent = 0;
    quint8 m_xfixesEvent = 0;
    quint32 m_window = 0;
    quint32 m_focusWindow = 0;
    // The windows opened after the first one.
    std::vector<quint32> m_others;
    // The window it asks from with asksFromAHiddenWindow, and the one a question under
    // way was asked from.
    quint32 m_hidden = 0;
    quint32 m_requestor = 0;
    Paste m_paste = Paste::ControlV;
    Focus m_focus = Focus::Client;
    Manners m_manners;
    QStringList m_stray;
    quint32 m_clipboard = 0;
    quint32 m_utf8 = 0;
    quint32 m_targets = 0;
    quint32 m_unoffered = 0;
    quint32 m_charsetText = 0;
    quint32 m_property = 0;
    quint32 m_protocols = 0;
    quint32 m_ping = 0;
    int m_pingsAnswered = 0;
    int m_fetchDelayMs = 0;
    int m_pastes = 0;
    int m_deadPastes = 0;
    int m_waitingPastes = 0;
    bool m_transferring = false;
    bool m_targetsKnown = false;
    bool m_unofferedAsked = false;
    // The question under way is the one for the text, not the first one.
    bool m_askingText = false;
    // An answer named this property, which is not there yet: waited for until m_giveUp.
    quint32 m_awaitedProperty = 0;
    quint32 m_awaitedTarget = 0;
    QDeadlineTimer m_giveUp;
    int m_waitsOut = 0;
    QElapsedTimer m_sinceKey;
    QDeadlineTimer m_stalled;
    QStringList m_received;
    // The window of each paste waiting to ask, and the windows of the texts received.
    QList<quint32> m_pasteWindows;
    QList<quint32> m_receivedWindows;
};
