#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

class Clipboard;
class KeySynthesizer;

// Inserts texts into the application in front, one after another: the text goes to
// the clipboard, then the paste keystroke of the focused window is posted. On X11 the target fetches the
// clipboard only when it handles the keystroke, so the next text waits until the previous one has been
// fetched (or until the fetch timeout passes); no text is lost or reordered.
class TextInserter : public QObject
{
    Q_OBJECT
public:
    TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent = nullptr);
    ~TextInserter() override;

    // Queues an insertion; it runs from the event loop, after work queued before it.
    // An empty text inserts nothing.
    void insertText(const QString& text);

    // How long an insertion waits for the target to fetch the previous text.
    int fetchTimeout() const { return m_timeout.interval(); }
    void setFetchTimeout(int ms) { m_timeout.setInterval(ms); }
    // Nothing queued and nothing waiting for a fetch.
    bool isIdle() const { return m_queue.isEmpty() && !m_waiting && !m_scheduled; }

Q_SIGNALS:
    // One text is on the clipboard; `pasted` tells whether the paste could be posted.
    void inserted(const QString& text, bool pasted);

private:
    void schedule();
    void next();
    void previousFetched();

    Clipboard& m_clipboard;
    KeySynthesizer& m_keys;
    QQueue<QString> m_queue;
    QTimer m_timeout;
    bool m_waiting = false;
    bool m_scheduled = false;
};
