/*
 * Builds the word-translation panel around one of two content views, then finds, places and
 * dismisses panels. Both constructors hand their content to setUpWindow, which sizes the panel and
 * makes closing delete it; no list keeps panels, so allWindows scans the top-level widgets and
 * orderOut only has to close.
 */
#include "ui/windows/RQWorldTranslationTextWindow.h"

#include "ui/windows/RQVexoWorldTranslationView.h"
#include "ui/windows/RQWorldTranslationTextView.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

RQWorldTranslationTextWindow::RQWorldTranslationTextWindow(MainQueue& queue, QWidget* parent)
    : RQVexoFloatingWindowController(parent)
{
    m_view = new RQVexoWorldTranslationView(queue, this);
    setUpWindow(m_view);
}

// The empty tag only tells this private constructor apart from the public one; withTextView is the
// way to reach it.
RQWorldTranslationTextWindow::RQWorldTranslationTextWindow(MainQueue& queue, TextViewContent, QWidget* parent)
    : RQVexoFloatingWindowController(parent)
{
    m_textView = new RQWorldTranslationTextView(queue, this);
    setUpWindow(m_textView);
}

RQWorldTranslationTextWindow* RQWorldTranslationTextWindow::withTextView(MainQueue& queue, QWidget* parent)
{
    return new RQWorldTranslationTextWindow(queue, TextViewContent{}, parent);
}

void RQWorldTranslationTextWindow::setUpWindow(QWidget* content)
{
    // From here on close() also deletes the panel, the release that orderOut relies on.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("RQWorldTranslationTextWindow"));
    setWindowTitle(QStringLiteral("Vexo Mouse"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setFixedSize(kWidth, kHeight);
}

RQWorldTranslationTextWindow::~RQWorldTranslationTextWindow() = default;

QList<RQWorldTranslationTextWindow*> RQWorldTranslationTextWindow::allWindows()
{
    QList<RQWorldTranslationTextWindow*> panels;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // close() with WA_DeleteOnClose only defers the delete, so a closed panel can still be a
        // top-level widget until the event loop runs.
        auto* panel = qobject_cast<RQWorldTranslationTextWindow*>(widget);
        // One that is being released counts no more.
        if (panel && !panel->isClosed())
            panels << panel;
    }
    return panels;
}

QPoint RQWorldTranslationTextWindow::panelOrigin(const QScreen* screen)
{
    const int width = screen ? screen->geometry().width() : 0;
    // On a 1920-wide screen this gives (1400, 100); only the width is read, not where the screen
    // stands.
    return QPoint(width - 520, 100);
}

QScreen* RQWorldTranslationTextWindow::screenUnderPointer()
{
    // A 1 by 1 rectangle is never empty, so screenOf goes by the screen holding the pointer.
    return WindowLevel::screenOf(QRect(QCursor::pos(), QSize(1, 1)));
}

void RQWorldTranslationTextWindow::orderFrontAtPanelOrigin()
{
    setOriginScreen(screenUnderPointer());
    setFrameOrigin(panelOrigin(originScreen()));
    orderFront();
}

void RQWorldTranslationTextWindow::orderOut()
{
    // Nothing refers to a hidden panel: it goes as if closed.
    close();
}
