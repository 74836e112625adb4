/*
 * Copies text to the clipboard, either at once or later on the event loop through the owner
 * object.
 */
#include "ui/controls/RQGeneralPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void RQGeneralPasteboard::copyQueued(QObject* owner, const std::function<QString()>& text)
{
    // The text function runs here to test for emptiness, and again when the queued write runs.
    if (!owner || !text || text().isEmpty())
        return;
    QMetaObject::invokeMethod(
        owner, [text]() { writeString(text()); }, Qt::QueuedConnection);
}

void RQGeneralPasteboard::writeString(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}
