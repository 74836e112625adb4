/*
 * Base of the floating feature windows: it sets the floating level and translucent background
 * once, places the window by a y-up lower-left origin on a chosen screen, and tracks through its
 * close and show events whether the window is closed. Its static helpers style the shared copy and
 * language-setting buttons and handle a language-setting click.
 */
#include "ui/windows/RQVexoFloatingWindowController.h"

#include "platform/foundation/NotificationCenter.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQVexoCustomButton.h"
#include "ui/windows/WindowLevel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

RQVexoFloatingWindowController::RQVexoFloatingWindowController(QWidget* parent) : QWidget(parent)
{
    WindowLevel::makeFloating(this);
    setAttribute(Qt::WA_TranslucentBackground);
}

QPoint RQVexoFloatingWindowController::featureOrigin(const QScreen* screen)
{
    const int width = screen ? screen->geometry().width() : 0;
    return QPoint(width - 390, 100);
}

void RQVexoFloatingWindowController::orderFrontAtFeatureOrigin(QScreen* screen)
{
    // Sized first, because setFrameOrigin turns the lower-left origin into a top-left position
    // using the frame height; the screen is stored before it for the same conversion.
    adjustSize();
    setOriginScreen(screen ? screen : QGuiApplication::primaryScreen());
    setFrameOrigin(featureOrigin(m_originScreen));
    orderFront();
}

void RQVexoFloatingWindowController::orderFront()
{
    // Cleared here as well as in showEvent, because show() on an already visible window sends no
    // show event.
    m_closed = false;
    show();
    raise();
}

void RQVexoFloatingWindowController::setFrameOrigin(const QPoint& origin)
{
    move(WindowLevel::topLeftForLowerLeft(origin, frameGeometry().height(), m_originScreen));
}

QPoint RQVexoFloatingWindowController::frameOrigin() const
{
    return WindowLevel::lowerLeftOf(frameGeometry(), m_originScreen);
}

void RQVexoFloatingWindowController::setupCopyButton(RQVexoCustomButton* button, QObject* target,
                                                     const QByteArray& action)
{
    button->setIsHandCursor(true);
    button->setDefaultTitle(RQChangeLanguage::localizedString(QStringLiteral("recording_copy_TitleString")));
    button->setTextAlignment(1);
    button->setDefaultFont(RQFont::systemFontOfSize(14));
    button->setTextUnderLineStyle(0);
    button->setDefaultTitleColor(RQColor::lightGrayColor());
    button->setSelectedTitleColor(Qt::black);
    button->setTarget(target);
    button->setAction(action);
}

void RQVexoFloatingWindowController::setupLanguageSettingButton(RQCustomButton* button)
{
    button->setTitle(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_languageSetting_Title")));
    button->setCornerRadius(20);
    button->setBackgroundNormalColor(RQColor::colorWithRGB(0xFB9761));
}

void RQVexoFloatingWindowController::languageSettingClicked(RQVexoFloatingWindowController* window)
{
    NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("translationSettingNSNotification"));
    // Only a window still open is raised again; one the user closed stays closed.
    if (window && !window->isClosed())
        window->orderFront();
}

void RQVexoFloatingWindowController::closeEvent(QCloseEvent* event)
{
    // Set before the base handler runs, so languageSettingClicked will not bring back a window
    // that was closed.
    m_closed = true;
    QWidget::closeEvent(event);
}

void RQVexoFloatingWindowController::showEvent(QShowEvent* event)
{
    m_closed = false;
    QWidget::showEvent(event);
}
