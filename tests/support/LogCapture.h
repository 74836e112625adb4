#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <QtGlobal>

// Records every Qt log message ("category: message") while it lives, from any thread, and
// passes it on to the handler that was installed before. One capture at a time.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The lines that contain `text`.
    QStringList linesWith(const QString& text) const;
    // Everything recorded, one line per message.
    QString text() const { return lines().join(QLatin1Char('\n')); }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
