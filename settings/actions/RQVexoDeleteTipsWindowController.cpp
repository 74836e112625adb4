#include "settings/actions/RQVexoDeleteTipsWindowController.h"

#include "ui_RQVexoDeleteTipsWindowController.h"

#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQCustomButton.h"
#include "ui/controls/RQKeyboardWindow.h"
#include "ui/windows/WindowLevel.h"

#include <QLayout>

#include <algorithm>

RQVexoDeleteTipsWindowController::RQVexoDeleteTipsWindowController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoDeleteTipsWindowController>())
{
    ui->setupUi(this);
    m_layoutHeight = height();
    // A window the user answers: above the others, and it takes the focus when shown, so
    // that Return (OK) and Escape (cancel) answer it.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    WindowLevel::roundCorners(this, 8);
    ui->bgView->setAttribute(Qt::WA_StyledBackground);
    connect(ui->sureBtn, &RQCustomButton::clicked, this, &RQVexoDeleteTipsWindowController::sureBtnClick);
    connect(ui->cancelBtn, &RQCustomButton::clicked, this, &RQVexoDeleteTipsWindowController::cancelBtnClick);
    RQKeyboardWindow::attach(
        this, {.defaultButton = ui->sureBtn, .cancel = [this] { cancelBtnClick(); }, .takesFocus = true});
    windowDidLoad();
    setAsksToConfirm(true);
}

RQVexoDeleteTipsWindowController::~RQVexoDeleteTipsWindowController() = default;

void RQVexoDeleteTipsWindowController::windowDidLoad()
{
    ui->sureBtn->setTitle(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure")));
    ui->cancelBtn->setTitle(RQChangeLanguage::localizedString(
        QStringLiteral("foundation_app_actionSetting_someActionListDeleteCancel")));
    for (RQCustomButton* button : {ui->sureBtn, ui->cancelBtn}) {
        // Highlighted while pressed, the title white in both looks.
        button->setMomentary(true);
        button->setTitleNormalColor(Qt::white);
        button->setTitleHighlightColor(Qt::white);
        button->setBackgroundHighlightColor(QColor(0xE0, 0x7F, 0x4B));
        button->awakeFromNib();
        button->setCornerRadius(20);
        button->setBackgroundNormalColor(RQColor::colorWithRGB(0xFB9761));
    }
}

void RQVexoDeleteTipsWindowController::setAsksToConfirm(bool asks)
{
    m_asksToConfirm = asks;
    ui->cancelBtn->setVisible(asks);
    setWindowTitle(RQChangeLanguage::localizedString(
        asks ? QStringLiteral("foundation_app_actionSetting_actionListDelete")
             : QStringLiteral("foundation_app_list_TitleString")));
}

void RQVexoDeleteTipsWindowController::reloadWithText(const QString& text)
{
    ui->tipsTitleTF->setText(text);
    // A text longer than the layout's height (a notice with a file's path) makes the
    // window taller, keeping its width and its lower-left corner where the opener put it.
    const QPoint origin = frameOrigin();
    // The panel's size is measured again, not taken from before the text changed.
    ui->bgView->updateGeometry();
    const int needed = layout()->totalHeightForWidth(width());
    setFixedHeight(std::max(m_layoutHeight, needed));
    WindowLevel::roundCorners(this, 8);
    setFrameOrigin(origin);
}

QString RQVexoDeleteTipsWindowController::text() const
{
    return ui->tipsTitleTF->text();
}

RQCustomButton* RQVexoDeleteTipsWindowController::sureBtn() const
{
    return ui->sureBtn;
}

RQCustomButton* RQVexoDeleteTipsWindowController::cancelBtn() const
{
    return ui->cancelBtn;
}

void RQVexoDeleteTipsWindowController::sureBtnClick()
{
    // A copy, so that the callback may replace itself while it runs.
    const DeleteSureBlock block = m_deleteSureBlock;
    if (block)
        block(ui->sureBtn);
}

void RQVexoDeleteTipsWindowController::cancelBtnClick()
{
    close();
}

void RQVexoDeleteTipsWindowController::setFrameOrigin(const QPoint& origin)
{
    move(WindowLevel::topLeftForLowerLeft(origin, frameGeometry().height(), screen()));
}

QPoint RQVexoDeleteTipsWindowController::frameOrigin() const
{
    return WindowLevel::lowerLeftOf(frameGeometry(), screen());
}
