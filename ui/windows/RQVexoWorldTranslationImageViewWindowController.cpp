/*
 * Shows a small floating icon window that waits for one left-button press in the application. On
 * show it installs an application-wide event filter. The first left press that reaches a window
 * opens the world-translation panel on the screen under the pointer, then closes the icon window.
 * Hiding, closing and destruction all end the monitoring, and m_monitoring keeps install and
 * remove from acting twice.
 */
#include "ui/windows/RQVexoWorldTranslationImageViewWindowController.h"

#include "platform/foundation/NamedImage.h"
#include "ui/windows/RQVexoWorldTranslationWindowController.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"
#include "ui/windows/WindowLevel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

RQVexoWorldTranslationImageViewWindowController::RQVexoWorldTranslationImageViewWindowController(
    QWidget* parent)
    : QWidget(parent)
{
    WindowLevel::makeFloating(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent fills every pixel with white, so Qt need not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("RQVexoWorldTranslationImageViewWindowController"));
    setWindowTitle(QStringLiteral("Vexo Mouse"));
    // The window is a fixed square of kSize on each side and cannot be resized.
    setFixedSize(kSize, kSize);
}

RQVexoWorldTranslationImageViewWindowController::~RQVexoWorldTranslationImageViewWindowController()
{
    removePressMonitor();
}

void RQVexoWorldTranslationImageViewWindowController::orderFront()
{
    show();
    raise();
}

void RQVexoWorldTranslationImageViewWindowController::installPressMonitor()
{
    // m_monitoring keeps a repeated show from installing the filter a second time.
    if (m_monitoring || !qApp)
        return;
    qApp->installEventFilter(this);
    m_monitoring = true;
}

void RQVexoWorldTranslationImageViewWindowController::removePressMonitor()
{
    if (m_monitoring && qApp)
        qApp->removeEventFilter(this);
    m_monitoring = false;
}

bool RQVexoWorldTranslationImageViewWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A press reaches its window first, then the widgets under it: the window sees each
    // press once. The press goes on to its receiver.
    if (m_monitoring && event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        // The cast holds because the event type was checked to be MouseButtonPress.
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton)
            leftMouseWithEvent(press);
    }
    // Returning false never consumes the press, so the widget that was clicked still receives it.
    return false;
}

void RQVexoWorldTranslationImageViewWindowController::leftMouseWithEvent(QMouseEvent*)
{
    // Once: the window is closing, and a closed window hears no press.
    removePressMonitor();
    showTranslationWindows();
    close();
}

void RQVexoWorldTranslationImageViewWindowController::showTranslationWindows()
{
    auto* controller = new RQVexoWorldTranslationWindowController;
    // The screen is set before the origin, because panelOrigin is computed from that screen.
    controller->setOriginScreen(RQWorldTranslationTextWindow::screenUnderPointer());
    controller->setFrameOrigin(RQWorldTranslationTextWindow::panelOrigin(controller->originScreen()));
    controller->orderFront();
}

void RQVexoWorldTranslationImageViewWindowController::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0, 0, 0, 28));
    // The rectangle is shrunk by one pixel on the right and bottom so the one-pixel outline falls
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QSize image(28, 28);
    // Centres the icon. For example, with a width of 40 the icon starts at (40 - 28) / 2 = 6.
    const QPoint at((width() - image.width()) / 2, (height() - image.height()) / 2);
    painter.drawPixmap(at, NamedImage::pixmap(QStringLiteral("word_translate_icon"), image));
}

void RQVexoWorldTranslationImageViewWindowController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Monitoring starts only once the window is on screen, so a window that was built but never
    // shown ignores presses.
    installPressMonitor();
}

void RQVexoWorldTranslationImageViewWindowController::hideEvent(QHideEvent* event)
{
    // A hidden window reacts to no press.
    removePressMonitor();
    QWidget::hideEvent(event);
}
