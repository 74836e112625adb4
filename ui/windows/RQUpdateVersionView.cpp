/*
 * Builds the update prompt's content from its generated form and sets the localized labels of the
 * confirm and cancel areas once, at construction. Each updateWindowWithDic call stores the version
 * record and fills the title and version text. The accessors hand out the form's widgets so the
 * owning window can wire the areas and buttons.
 */
#include "ui/windows/RQUpdateVersionView.h"

#include "ui_RQUpdateVersionView.h"

#include "services/support/RQChangeLanguage.h"

RQUpdateVersionView::RQUpdateVersionView(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQUpdateVersionView>())
{
    ui->setupUi(this);
    // The areas' labels leave the presses to their areas.
    ui->sureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->cancelLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->sureLabel->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_update")));
    ui->cancelLabel->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_after")));
}

RQUpdateVersionView::~RQUpdateVersionView() = default;

void RQUpdateVersionView::updateWindowWithDic(const QVariantMap& dic)
{
    // Kept in versionDic so callers can read the record after it is shown; each call replaces it.
    versionDic = dic;
    ui->titleText->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_versionUpdate")));
    const QVariant ver = dic.value(QStringLiteral("ver"));
    // A "ver" that is not a string, such as a number, shows an empty text rather than a converted
    // one.
    ui->versionText->setText(ver.typeId() == QMetaType::QString ? ver.toString() : QString());
}

QLabel* RQUpdateVersionView::titleText() const
{
    return ui->titleText;
}

QLabel* RQUpdateVersionView::versionText() const
{
    return ui->versionText;
}

RQUploadVersionClickView* RQUpdateVersionView::sureView() const
{
    return ui->sureView;
}

RQUploadVersionClickView* RQUpdateVersionView::cancelView() const
{
    return ui->cancelView;
}

QLabel* RQUpdateVersionView::versionNameTF() const
{
    return ui->versionNameTF;
}

QLabel* RQUpdateVersionView::versionTF() const
{
    return ui->versionTF;
}

QPushButton* RQUpdateVersionView::sureBtn() const
{
    return ui->sureBtn;
}

QPushButton* RQUpdateVersionView::afterBtn() const
{
    return ui->afterBtn;
}

QPushButton* RQUpdateVersionView::updateBtn() const
{
    return ui->updateBtn;
}
