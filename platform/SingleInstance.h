#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QThread;

// One running instance per user: a later launch asks the running one to bring its
// main window forward and then exits. The channel is a local socket in the user's
// runtime folder, which must be a folder of this user with mode 0700; any other folder
// is refused, and the launch then runs without the hand-over. The running instance
// answers on a thread of its own, so a busy main thread never makes it look dead; a
// socket that does not answer within answerTimeoutMs is stale and is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr int answerTimeoutMs = 2000;

    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process runs: it is the first instance (and now listens), or the
    // runtime folder cannot be trusted (and it runs without the hand-over). False when
    // the running instance answered the reopen request.
    bool claim();
    // This process listens for later launches.
    bool isListening() const { return m_listening; }
    QString socketPath() const { return m_path; }

    // Empty when `folder` is (or has now been made) a folder of this user with mode
    // 0700, else why it is not.
    static QString preparePrivateFolder(const QString& folder);

Q_SIGNALS:
    void reopenRequested();

private:
    enum class Answer { None, Answered, Silent };
    Answer askRunningInstance();
    bool listen();

    QString m_path;
    std::unique_ptr<QThread> m_thread;
    QObject* m_context = nullptr; // lives on m_thread; parent of the server
    bool m_listening = false;
};
