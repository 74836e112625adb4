/*
 * Installs a process-wide message handler and category filter that route messages of the chosen
 * categories to the one live recorder, kept in file-scope statics, and then pass them on to the
 * hooks installed before. The destructor puts both previous hooks back.
 */
#include "support/SystemLogRecorder.h"

#include <QLoggingCategory>
#include <QMutexLocker>

namespace {
SystemLogRecorder* s_active = nullptr;
QtMessageHandler s_previousHandler = nullptr;
QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
QStringList s_categories;
} // namespace

SystemLogRecorder::SystemLogRecorder(const QStringList& categories) : m_categories(categories)
{
    // Only one recorder may be live, since a second would overwrite the saved hooks with its own.
    Q_ASSERT(!s_active);
    s_categories = categories;
    s_active = this;
    s_previousHandler = qInstallMessageHandler(&SystemLogRecorder::handle);
    s_previousFilter = QLoggingCategory::installFilter(&SystemLogRecorder::filter);
}

SystemLogRecorder::~SystemLogRecorder()
{
    QLoggingCategory::installFilter(s_previousFilter);
    qInstallMessageHandler(s_previousHandler);
    s_active = nullptr;
    s_categories.clear();
}

void SystemLogRecorder::filter(QLoggingCategory* category)
{
    // The previous filter runs first, so its rules apply and the chosen categories are then
    // enabled at every listed level on top of them.
    if (s_previousFilter)
        s_previousFilter(category);
    if (s_categories.contains(QLatin1String(category->categoryName()))) {
        for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, true);
    }
}

void SystemLogRecorder::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (SystemLogRecorder* self = s_active) {
        // A message without a category is recorded only when the empty name is among the chosen
        // categories.
        const QString category = context.category ? QString::fromLatin1(context.category) : QString();
        if (self->m_categories.contains(category)) {
            // Messages may come from any thread, so the lines are guarded by the mutex.
            QMutexLocker lock(&self->m_mutex);
            self->m_lines << category + QStringLiteral(": ") + message;
        }
    }
    // Forwarded whether or not the message was recorded.
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

QStringList SystemLogRecorder::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

qsizetype SystemLogRecorder::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines.size();
}

qsizetype SystemLogRecorder::count(const QString& prefix) const
{
    QMutexLocker lock(&m_mutex);
    // A prefix made of a full category name and ": " counts every line of that category.
    qsizetype n = 0;
    for (const QString& line : m_lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}
