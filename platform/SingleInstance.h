#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running instance per user: a later launch asks the running one to bring its
// main window forward and then exits. The channel is a local socket in the user's
// runtime folder, open to the user only.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (and now listens); false when
    // another instance answered the reopen request.
    bool claim();
    QString socketPath() const { return m_path; }

Q_SIGNALS:
    void reopenRequested();

private:
    bool askRunningInstance();

    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
};
