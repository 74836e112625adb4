#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QLoggingCategory;

// Records the system-log messages of some logging categories while it lives, every
// level of them enabled whatever the logging rules say; messages still reach the
// handler installed before. One recorder at a time.
class SystemLogRecorder
{
public:
    explicit SystemLogRecorder(const QStringList& categories);
    ~SystemLogRecorder();
    SystemLogRecorder(const SystemLogRecorder&) = delete;
    SystemLogRecorder& operator=(const SystemLogRecorder&) = delete;

    // The messages so far, each "<category>: <message>".
    QStringList lines() const;
    qsizetype size() const;
    // The messages that begin with `prefix` ("vexo.app: version --").
    qsizetype count(const QString& prefix) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void filter(QLoggingCategory* category);

    QStringList m_categories;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
