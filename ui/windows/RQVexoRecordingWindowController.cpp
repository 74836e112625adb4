/*
 * Sets up the floating listening window once, in its constructor. windowDidLoad gives the
 * background panel a white fill with rounded corners, loads the microphone icon and fills both
 * labels with localized defaults. setRecordingTitle later replaces only the title label.
 */
#include "ui/windows/RQVexoRecordingWindowController.h"

#include "ui_RQVexoRecordingWindowController.h"

#include "platform/foundation/NamedImage.h"
#include "services/support/RQChangeLanguage.h"

RQVexoRecordingWindowController::RQVexoRecordingWindowController(QWidget* parent)
    : RQVexoFloatingWindowController(parent), ui(std::make_unique<Ui::RQVexoRecordingWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoRecordingWindowController::~RQVexoRecordingWindowController() = default;

void RQVexoRecordingWindowController::windowDidLoad()
{
    // A plain QWidget paints a stylesheet background only with WA_StyledBackground set; without it
    // the white panel would not show.
    ui->bgWhiteView->setAttribute(Qt::WA_StyledBackground);
    // The #bgWhiteView selector limits the white fill and the corners to the panel itself, so the
    // child labels inherit neither.
    ui->bgWhiteView->setStyleSheet(
        QStringLiteral("#bgWhiteView { background-color: white; border-radius: 8px; }"));
    ui->bgWhiteView->update();
    ui->micImage->setPixmap(NamedImage::pixmap(QStringLiteral("recording_mic"), QSize(28, 28)));
    ui->recordingTF->setText(RQChangeLanguage::localizedString(QStringLiteral("recording_TitleString")));
    ui->recordingTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_dictation_TitleString")));
}

void RQVexoRecordingWindowController::setRecordingTitle(const QString& title)
{
    ui->recordingTitleTF->setText(title);
}

QLabel* RQVexoRecordingWindowController::recordingTitleTF() const
{
    return ui->recordingTitleTF;
}

QLabel* RQVexoRecordingWindowController::recordingTF() const
{
    return ui->recordingTF;
}
