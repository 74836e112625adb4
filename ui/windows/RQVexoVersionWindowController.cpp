/*
 * Drives the version dialog. The constructor sets the window flags, keyboard handling and deletion
 * on close, then windowDidLoad fills the labels and buttons and calls getVersion. getVersion
 * requests the version data. Its callback either shows a check problem in versionCheckTF, or
 * stores the reply's data in versionDic and switches the window to the update offer when the
 * server version is newer. updateBtnClick opens the url from versionDic only if it is an http or
 * https address with a host, then closes the window.
 */
#include "ui/windows/RQVexoVersionWindowController.h"

#include "ui_RQVexoVersionWindowController.h"

#include "services/net/RQCommonExecutor.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQKeyboardWindow.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcVersionWindow, "vexo.version")

namespace {

// Builds the button stylesheet from the given fill; QColor::name() gives the #rrggbb form, for
// example QColor(0xAA, 0xAA, 0xAA) becomes #aaaaaa.
QString buttonStyle(const QColor& background)
{
    return QStringLiteral(
               "QPushButton { background-color: %1; border: none; border-radius: 14px; color: white; }")
        .arg(background.name());
}

} // namespace

RQVexoVersionWindowController::RQVexoVersionWindowController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoVersionWindowController>())
{
    ui->setupUi(this);
    // Above other windows, with a title bar of its own to close it; it takes the focus
    // when shown, and Escape closes it.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    RQKeyboardWindow::attach(
        this, {.defaultButton = ui->sureBtn, .cancel = [this] { close(); }, .takesFocus = true});
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the update button is connected here; the OK and later buttons get no handler in this
    // class.
    connect(ui->updateBtn, &QPushButton::clicked, this, &RQVexoVersionWindowController::updateBtnClick);
    windowDidLoad();
}

RQVexoVersionWindowController::~RQVexoVersionWindowController() = default;

QLabel* RQVexoVersionWindowController::versionNameTF() const
{
    return ui->versionNameTF;
}

QLabel* RQVexoVersionWindowController::versionTF() const
{
    return ui->versionTF;
}

QLabel* RQVexoVersionWindowController::versionCheckTF() const
{
    return ui->versionCheckTF;
}

QPushButton* RQVexoVersionWindowController::sureBtn() const
{
    return ui->sureBtn;
}

QPushButton* RQVexoVersionWindowController::afterBtn() const
{
    return ui->afterBtn;
}

QPushButton* RQVexoVersionWindowController::updateBtn() const
{
    return ui->updateBtn;
}

void RQVexoVersionWindowController::windowDidLoad()
{
    ui->versionTF->setText(RQAppVersion::shortVersionString());
    ui->versionNameTF->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version")));
    // The window title copies the label text, so both read the same localized string.
    setWindowTitle(ui->versionNameTF->text());

    ui->sureBtn->setStyleSheet(buttonStyle(RQColor::colorWithRGB(0xFB9761)));
    ui->updateBtn->setStyleSheet(buttonStyle(RQColor::colorWithRGB(0xFB9761)));
    ui->afterBtn->setStyleSheet(buttonStyle(QColor(0xAA, 0xAA, 0xAA)));

    // At first only OK shows; showUpdateOffer swaps in the later and update buttons when a newer
    // version is found.
    ui->afterBtn->hide();
    ui->updateBtn->hide();

    ui->sureBtn->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_sure")));
    ui->afterBtn->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_after")));
    ui->updateBtn->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_version_update")));

    // getVersion runs last, so even a fast reply finds the labels and buttons already set up.
    getVersion();
}

void RQVexoVersionWindowController::getVersion()
{
    // The window deletes itself on close, and the QPointer lets the callback tell whether it still
    // exists when the reply arrives.
    QPointer<RQVexoVersionWindowController> self(this);
    const QString endpoint = RQAppVersion::versionEndpoint();
    // Without an address the request fails at once, through the same road as any other.
    const bool addressSet = !endpoint.isEmpty();
    RQCommonExecutor::getVersionDataWithEndpoint(
        endpoint, [self, addressSet](int code, const QVariant& reply) {
            if (!self)
                return;
            // Code 1 takes the failure path; any other code goes on to parse the reply.
            if (code == 1) {
                self->showCheckProblem(addressSet ? QStringLiteral("other_app_version_checkFailedString")
                                                  : QStringLiteral("other_app_version_checkNotSetString"));
                return;
            }
            const std::optional<QVariantMap> data = RQAppVersion::updateData(reply);
            // A reply from which updateData gets no data has its own message, separate from a
            // failed request.
            if (!data) {
                self->showCheckProblem(QStringLiteral("other_app_version_checkNoVersionString"));
                return;
            }
            // versionDic is stored before the comparison, so it holds the reply's data even when
            // the version is not newer.
            self->versionDic = *data;
            const QString version = data->value(QStringLiteral("ver")).toString();
            // With self as the context object, the deferred call is dropped if the window is
            // deleted first; self is still checked inside, as the lambda holds only a QPointer.
            QTimer::singleShot(0, self, [self, version]() {
                if (self && self->localCompareWithAppStoreVerson(version))
                    self->showUpdateOffer(version);
            });
        });
}

bool RQVexoVersionWindowController::localCompareWithAppStoreVerson(const QString& serverVersion) const
{
    // The comparison is against shortVersionString, the same string shown in versionTF at load.
    return RQAppVersion::isNewer(serverVersion, RQAppVersion::shortVersionString());
}

// The window stays in its current state (the running version and OK) and says why it
// knows of no newer version.
void RQVexoVersionWindowController::showCheckProblem(const QString& key)
{
    // The localized message's %@ placeholder is replaced with the path from
    // ServiceSettings::load().
    ui->versionCheckTF->setText(
        RQChangeLanguage::localizedString(key).replace(QStringLiteral("%@"), ServiceSettings::load().path()));
    ui->versionCheckTF->show();
    // adjustSize lets the window grow to fit the label that has just been shown.
    adjustSize();
}

void RQVexoVersionWindowController::showUpdateOffer(const QString& version)
{
    // versionTF now shows the offered version in place of the running one.
    ui->versionTF->setText(version);
    ui->versionNameTF->setText(RQChangeLanguage::localizedString(QStringLiteral("other_app_versionUpdate")));
    ui->afterBtn->show();
    ui->updateBtn->show();
    ui->sureBtn->hide();
}

bool RQVexoVersionWindowController::isOpenableDownloadAddress(const QUrl& url)
{
    // The scheme is lowercased before the test. A file URL fails on its scheme, and an http URL
    // with no host fails on the host test.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Only web addresses are handed to the desktop: an address of another kind could name
// a local file or a program.
void RQVexoVersionWindowController::updateBtnClick()
{
    const QVariant address = versionDic.value(QStringLiteral("url"));
    // A url value that is not a string becomes empty, and StrictMode leaves a malformed address
    // invalid rather than repairing it; the check below refuses both.
    const QUrl url(address.typeId() == QMetaType::QString ? address.toString().trimmed() : QString(),
                   QUrl::StrictMode);
    if (isOpenableDownloadAddress(url)) {
        if (!QDesktopServices::openUrl(url))
            qCWarning(lcVersionWindow).noquote() << "the download address could not be opened";
    } else {
        qCWarning(lcVersionWindow).noquote() << "the download address is not a web address; not opened";
    }
    // The window closes whether or not the address was opened.
    close();
}
