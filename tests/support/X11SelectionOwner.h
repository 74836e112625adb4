#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;
class X11Connection;

// Another X client that selects text as a terminal does: a window of its own in which a
// drag of the left button (a press, motion, then the release) takes PRIMARY when the
// release comes, with the release's time, and serves its text to whoever asks
// (UTF8_STRING and STRING, TARGETS, TIMESTAMP). It can answer with STRING only, send
// the text in INCR pieces, or never answer. It can also own CLIPBOARD with bytes of its
// own, as an editor that has copied something. Its events are handled from the event
// loop of the test.
class X11SelectionOwner
{
public:
    enum class Answer { Utf8, StringOnly, Incremental, Never };

    explicit X11SelectionOwner(const QRect& geometry = QRect(100, 420, 600, 300));
    ~X11SelectionOwner();

    bool isValid() const;
    QRect geometry() const { return m_geometry; }
    quint32 window() const { return m_window; }

    // The text a drag selects, and how requests for it are answered.
    void setText(const QString& text) { m_text = text; }
    void setAnswer(Answer answer) { m_answer = answer; }
    // The size of the INCR pieces (4096 bytes unless set).
    void setPieceBytes(int bytes) { m_pieceBytes = bytes; }
    // An INCR transfer is under way: its last (empty) piece is not sent yet.
    bool isTransferring() const { return !m_incrDone; }
    // Takes PRIMARY now, as a drag's release would; answers the server time it used.
    quint32 selectNow();
    // Gives PRIMARY up (no owner at all).
    void clearPrimary();
    // The drags that ended in a selection so far.
    int selections() const { return m_selections; }
    // Requests for the text of PRIMARY answered (or ignored) so far.
    int primaryRequests() const { return m_primaryRequests; }

    // Owns CLIPBOARD with `bytes` (UTF8_STRING).
    void ownClipboard(const QByteArray& bytes);
    bool ownsClipboard() const { return m_ownsClipboard; }

    // The current time of the X server.
    quint32 serverTime();
    // The owner of a selection ("PRIMARY", "CLIPBOARD") as the server says.
    quint32 ownerOf(const char* selection) const;
    // The UTF8_STRING bytes of a selection, fetched by a client of its own (this owner
    // keeps answering meanwhile); nothing after `timeoutMs`.
    std::optional<QByteArray> fetch(const char* selection, int timeoutMs = 5000);

    // Handles what has arrived.
    void pump();

private:
    void answerRequest(const void* request);
    void sendPiece();

    std::unique_ptr<X11Connection> m_conn;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QRect m_geometry;
    quint32 m_window = 0;
    quint32 m_clipboard = 0;
    quint32 m_utf8 = 0;
    quint32 m_targets = 0;
    quint32 m_timestamp = 0;
    quint32 m_incr = 0;
    quint32 m_clock = 0;
    QString m_text;
    Answer m_answer = Answer::Utf8;
    int m_pieceBytes = 4096;
    QByteArray m_clipboardBytes;
    bool m_ownsPrimary = false;
    bool m_ownsClipboard = false;
    quint32 m_primaryTime = 0;
    quint32 m_clipboardTime = 0;
    bool m_pressed = false;
    bool m_moved = false;
    int m_selections = 0;
    int m_primaryRequests = 0;
    std::optional<quint32> m_clockTime;

    // An INCR transfer under way.
    quint32 m_incrRequestor = 0;
    quint32 m_incrProperty = 0;
    QByteArray m_incrData;
    qsizetype m_incrSent = 0;
    bool m_incrDone = true;
};
