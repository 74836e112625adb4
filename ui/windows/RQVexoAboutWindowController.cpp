#include "ui/windows/RQVexoAboutWindowController.h"

#include "ui_RQVexoAboutWindowController.h"

#include "platform/foundation/NamedImage.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQKeyboardWindow.h"

RQVexoAboutWindowController::RQVexoAboutWindowController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoAboutWindowController>())
{
    ui->setupUi(this);
    // Above other windows, with a title bar of its own to close it; it takes the focus
    // when shown, and Escape closes it.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    RQKeyboardWindow::attach(this, {.cancel = [this] { close(); }, .takesFocus = true});
    setAttribute(Qt::WA_DeleteOnClose);
    windowDidLoad();
}

RQVexoAboutWindowController::~RQVexoAboutWindowController() = default;

QLabel* RQVexoAboutWindowController::bgImageView() const
{
    return ui->bgImageView;
}

QLabel* RQVexoAboutWindowController::versionLabelTF() const
{
    return ui->versionLabelTF;
}

QLabel* RQVexoAboutWindowController::aboutTitleTF() const
{
    return ui->aboutTitleTF;
}

void RQVexoAboutWindowController::windowDidLoad()
{
    ui->versionLabelTF->setText(QStringLiteral("Version %1").arg(RQAppVersion::shortVersionString()));

    QString name = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("ColorSettingBg"));
    // The first background when none was chosen or the stored name is of no image.
    if (NamedImage::path(name).isEmpty())
        name = QStringLiteral("bgImage-1");
    m_backgroundImageName = name;
    // Scaled to the window on both axes; the label scales its contents.
    ui->bgImageView->setPixmap(NamedImage::pixmap(name));

    ui->aboutTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_list_TitleString")));
    setWindowTitle(ui->aboutTitleTF->text());
}
