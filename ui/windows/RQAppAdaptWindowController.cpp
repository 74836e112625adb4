/*
 * A notice window with a message label and one OK button that deletes itself when closed.
 * openNotice creates and shows it, places it relative to the opener's lower-left corner, then
 * fills the text. reloadWithText grows the window to fit while keeping its lower-left corner, and
 * resizeEvent re-rounds the corners. OK, Return, Escape and the optional three-second timer all
 * end in close(); OK and Escape also stop that timer.
 */
#include "ui/windows/RQAppAdaptWindowController.h"

#include "ui_RQAppAdaptWindowController.h"

#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQKeyboardWindow.h"
#include "ui/windows/WindowLevel.h"

#include <QLayout>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcNotice, "vexo.notice")

RQAppAdaptWindowController::RQAppAdaptWindowController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQAppAdaptWindowController>())
{
    ui->setupUi(this);
    // A window the user answers: above the others, and it takes the focus when shown, so
    // that Return (OK) and Escape answer it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->closeBtn, &QPushButton::clicked, this, &RQAppAdaptWindowController::sureBtnClick);
    // Escape runs the same path as OK, so a pending timer is stopped in either case.
    RQKeyboardWindow::attach(
        this, {.defaultButton = ui->closeBtn, .cancel = [this] { sureBtnClick(); }, .takesFocus = true});
    windowDidLoad();
}

RQAppAdaptWindowController::~RQAppAdaptWindowController()
{
    qCDebug(lcNotice).noquote()
        << QStringLiteral("------dealloc----%1----").arg(QLatin1String(metaObject()->className()));
}

void RQAppAdaptWindowController::windowDidLoad()
{
    ui->bgView->setAttribute(Qt::WA_StyledBackground);
    ui->bgView->setStyleSheet(QStringLiteral("#bgView { background-color: white; border-radius: 8px; }"));
    ui->closeBtn->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure")));
    ui->closeBtn->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border-radius: 20px; color: white; }")
            .arg(RQColor::colorWithRGB(0xFB9761).name()));
    ui->closeBtn->setEnabled(true);
    setWindowTitle(RQChangeLanguage::localizedString(QStringLiteral("foundation_app_list_TitleString")));
    checkmsgtimer = nullptr;
}

RQAppAdaptWindowController* RQAppAdaptWindowController::openNotice(const QString& text, const QWidget* opener)
{
    auto* notice = new RQAppAdaptWindowController();
    // It is shown before it is placed and filled, so reloadWithText sees it visible and keeps the
    // lower-left corner set here.
    notice->show();
    notice->raise();
    // The offset is in y-up coordinates: an opener whose lower-left is at (100,300) puts the
    // notice's lower-left at (300,500), above and to the right.
    const QPoint base = opener ? WindowLevel::lowerLeftOf(opener->frameGeometry()) : QPoint(0, 0);
    notice->setFrameOrigin(base + QPoint(200, 200));
    notice->reloadWithText(text);
    qCDebug(lcNotice).noquote() << "notice:" << text;
    return notice;
}

void RQAppAdaptWindowController::reloadWithText(const QString& text)
{
    // Read before the resize, which keeps the top-left. Moving back to this origin makes a longer
    // text grow the window upward: from 150 to 210 high, the top moves up by 60.
    const QPoint origin = frameOrigin();
    ui->detailLabelTF->setText(text);
    // The window is as tall as its text needs, never below its height in the layout file;
    // the lower-left corner stays where it was.
    resize(width(), std::max(minimumHeight(), layout()->totalHeightForWidth(width())));
    if (isVisible())
        setFrameOrigin(origin);
}

// The window grows with its text; its rounded corners follow.
void RQAppAdaptWindowController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    WindowLevel::roundCorners(this, 8);
}

QString RQAppAdaptWindowController::text() const
{
    return ui->detailLabelTF->text();
}

void RQAppAdaptWindowController::sureBtnClick()
{
    qCInfo(lcNotice) << "close";
    if (checkmsgtimer)
        checkmsgtimer->stop();
    close();
}

void RQAppAdaptWindowController::closemsgwindow()
{
    // Parented to the window, so it is destroyed with it; the guarded pointer lets sureBtnClick
    // stop it. Another call starts another timer, and only the latest one is tracked.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &RQAppAdaptWindowController::closeWindows);
    timer->start(3000);
    checkmsgtimer = timer;
}

void RQAppAdaptWindowController::closeWindows()
{
    close();
}

void RQAppAdaptWindowController::setFrameOrigin(const QPoint& origin)
{
    move(WindowLevel::topLeftForLowerLeft(origin, frameGeometry().height(), screen()));
}

QPoint RQAppAdaptWindowController::frameOrigin() const
{
    return WindowLevel::lowerLeftOf(frameGeometry(), screen());
}
