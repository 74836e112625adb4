#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

class Clipboard;
class KeySynthesizer;

// Inserts texts into the application in front, one after another. Each text goes to the
// clipboard; the paste keystroke follows once the program of the focused window has asked
// which types the clipboard offers (or after a short bound, for one that does not ask)
// and once the user holds no modifier key (or after a bound). The next text waits until
// that program has taken this one (or until the take bound passes, for a window that
// never asks), so no text is lost, doubled or reordered.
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
    // One text is on the clipboard; `pasted` tells whether the paste could be posted.
    void inserted(const QString& text, bool pasted);

private:
    enum class Stage {
        Idle,
        Offered,  // on the clipboard, waiting for the window's program to ask for its types
        HeldKeys, // waiting for the user to let go of modifier keys
        Posted,   // the keystroke is out, waiting for the text to be taken
    };

    void schedule();
    void next();
    void typesAnswered();
    void modifiersChanged();
    void boundPassed();
    void post(bool releaseHeld);
    void taken();

    Clipboard& m_clipboard;
    KeySynthesizer& m_keys;
    QQueue<QString> m_queue;
    QString m_current;
    QTimer m_bound;
    Stage m_stage = Stage::Idle;
    int m_takeBound = 2000;
    bool m_scheduled = false;
};
