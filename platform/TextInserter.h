#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

class Clipboard;
class KeySynthesizer;

// Inserts texts into the application in front, one after another. Each text goes to the
// clipboard; the paste keystroke follows once the program of the focused window has caught
// up with the new content (it answered a ping, and knows the types it asked for; for one
// that takes no pings: once it has asked which types the clipboard offers, or after a
// short bound) and once the user holds no modifier key (or after a bound). The next text
// waits until that program has taken this one: until the take bound passes for a program
// that has got to the keystroke and asked nothing; for one that tells it has not got to
// the keystroke yet, for as long as its window is there and has the focus, so that no
// keystroke is read against the next text and no text is lost, doubled or reordered.
class TextInserter : public QObject
{
    Q_OBJECT
public:
    TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent = nullptr);
    ~TextInserter() override;

    // Queues an insertion; it runs from the event loop, after work queued before it.
    // An empty text inserts nothing.
    void insertText(const QString& text);

    // How long an insertion waits for the target to take the text before the next one goes on.
    int fetchTimeout() const { return m_takeBound; }
    void setFetchTimeout(int ms) { m_takeBound = ms; }
    // Nothing queued and nothing under way.
    bool isIdle() const { return m_queue.isEmpty() && m_stage == Stage::Idle && !m_scheduled; }

Q_SIGNALS:
    // One insertion is over; `pasted` tells whether the window took the text (false when
    // the keystroke could not be posted, or the window did not take the text).
    void inserted(const QString& text, bool pasted);

private:
    enum class Stage {
        Idle,
        Offered,  // on the clipboard, waiting for the window's program to catch up
        HeldKeys, // waiting for the user to let go of modifier keys
        Posted,   // the keystroke is out, waiting for the text to be taken
    };

    void schedule();
    void next();
    void offer(quint64 window);
    void readyForPaste();
    void modifiersChanged();
    void boundPassed();
    void post(bool releaseHeld);
    void fetched();
    void pasteReached();
    void finish(bool taken);

    Clipboard& m_clipboard;
    KeySynthesizer& m_keys;
    QQueue<QString> m_queue;
    QString m_current;
    // The window the current text is to be pasted into (0 unknown).
    quint64 m_window = 0;
    QTimer m_bound;
    Stage m_stage = Stage::Idle;
    int m_takeBound = 2000;
    // The window's program tells when it has caught up (it answers pings).
    bool m_pinged = false;
    // The take bound has passed while the program had not got to the keystroke yet: the
    // insertion waits for it while its window is there and has the focus.
    bool m_waitingForWindow = false;
    bool m_scheduled = false;
};
