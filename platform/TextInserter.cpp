#include "platform/TextInserter.h"

#include "platform/Clipboard.h"
#include "platform/KeySynthesizer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInsert, "vexo.insert")

TextInserter::TextInserter(Clipboard& clipboard, KeySynthesizer& keys, QObject* parent)
    : QObject(parent), m_clipboard(clipboard), m_keys(keys)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(300);
    connect(&m_timeout, &QTimer::timeout, this, &TextInserter::previousFetched);
    connect(&m_clipboard, &Clipboard::textFetched, this, &TextInserter::previousFetched);
}

TextInserter::~TextInserter() = default;

void TextInserter::insertText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_queue.enqueue(text);
    if (!m_waiting)
        schedule();
}

void TextInserter::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TextInserter::next, Qt::QueuedConnection);
}

void TextInserter::next()
{
    m_scheduled = false;
    if (m_waiting || m_queue.isEmpty())
        return;
    const QString text = m_queue.dequeue();
    m_clipboard.setText(text);
    const bool pasted = m_keys.postPaste();
    if (pasted) {
        // Held until the target has taken the text.
        m_waiting = true;
        m_timeout.start();
    } else {
        qCWarning(lcInsert) << "the paste keystroke could not be posted; the text stays on the clipboard";
        if (!m_queue.isEmpty())
            schedule();
    }
    Q_EMIT inserted(text, pasted);
}

void TextInserter::previousFetched()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    m_timeout.stop();
    if (!m_queue.isEmpty())
        schedule();
}
