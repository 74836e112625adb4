/*
 * Creates the 40 by 40 translate icon as an unmanaged floating window at a given top-left, paints
 * its white face, shadow and border itself, and ties the view's press watch to visibility: showing
 * installs it, hiding removes it. allWindows lists icons from the top-level widgets, hidden ones
 * included.
 */
#include "ui/windows/RQWorldTranslationWindow.h"

#include "ui/windows/RQWorldTranslationView.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>

RQWorldTranslationWindow::RQWorldTranslationWindow(const QPoint& topLeft, MainQueue& queue,
                                                   const QString& selectedText, QWidget* parent)
    : QWidget(parent)
{
    // Flags are set before the first show, since setWindowFlags on a shown widget hides it.
    WindowLevel::makeFloating(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("RQWorldTranslationWindow"));
    setWindowTitle(QStringLiteral("Vexo Mouse"));
    setFixedSize(kSize, kSize);
    m_view = new RQWorldTranslationView(queue, selectedText, this);
    // With no layout the view keeps the size its form gives it, at the icon's corner.
    m_view->setGeometry(QRect(QPoint(0, 0), m_view->size()));
    move(topLeft);
}

RQWorldTranslationWindow::~RQWorldTranslationWindow() = default;

QList<RQWorldTranslationWindow*> RQWorldTranslationWindow::allWindows()
{
    QList<RQWorldTranslationWindow*> icons;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* icon = qobject_cast<RQWorldTranslationWindow*>(widget))
            icons << icon;
    }
    return icons;
}

void RQWorldTranslationWindow::orderFront()
{
    show();
    raise();
}

void RQWorldTranslationWindow::orderOut()
{
    hide();
}

void RQWorldTranslationWindow::paintEvent(QPaintEvent*)
{
    // The shadow, drawn into the window's own edge (an X11 desktop may have no
    // compositor to draw one around it).
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QColor edge(0, 0, 0, 46);
    const QColor clear(0, 0, 0, 0);
    // Each edge strip is 3 pixels deep and fades from clear to alpha 46 at the outer edge; on the
    // 40-pixel icon the bottom one covers rows 37 to 39.
    QLinearGradient bottom(0, height() - 3, 0, height());
    bottom.setColorAt(0, clear);
    bottom.setColorAt(1, edge);
    painter.fillRect(QRect(0, height() - 3, width(), 3), bottom);
    QLinearGradient right(width() - 3, 0, width(), 0);
    right.setColorAt(0, clear);
    right.setColorAt(1, edge);
    painter.fillRect(QRect(width() - 3, 0, 3, height()), right);
    painter.setPen(QColor(0, 0, 0, 28));
    // A 1-pixel pen draws one pixel past a rect's right and bottom, so shrinking by 1 keeps the
    // border on pixels 0 to 39.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void RQWorldTranslationWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_view->installPressFilter();
}

void RQWorldTranslationWindow::hideEvent(QHideEvent* event)
{
    // A hidden icon reacts to no press.
    m_view->removePressFilter();
    QWidget::hideEvent(event);
}
