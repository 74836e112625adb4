/*
 * Fills a floating window that reports a failed recording. windowDidLoad sets the failure icon and
 * a default localized caption in the detail label. setRecordingFailTitle replaces the title label.
 * setRecordingFailCause swaps the caption for a cause and resizes the window around it.
 */
#include "ui/windows/RQVexoRecordFailedWindowController.h"

#include "ui_RQVexoRecordFailedWindowController.h"

#include "platform/foundation/NamedImage.h"
#include "services/support/RQChangeLanguage.h"

RQVexoRecordFailedWindowController::RQVexoRecordFailedWindowController(QWidget* parent)
    : RQVexoFloatingWindowController(parent), ui(std::make_unique<Ui::RQVexoRecordFailedWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoRecordFailedWindowController::~RQVexoRecordFailedWindowController() = default;

void RQVexoRecordFailedWindowController::windowDidLoad()
{
    // The icon is requested at 28×28, the same size the recording window uses for its microphone.
    ui->failImage->setPixmap(NamedImage::pixmap(QStringLiteral("recording_fail"), QSize(28, 28)));
    ui->recordingFailDetailTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_fail_TitleString")));
}

void RQVexoRecordFailedWindowController::setRecordingFailTitle(const QString& title)
{
    ui->recordingFailTitleTF->setText(title);
}

void RQVexoRecordFailedWindowController::setRecordingFailCause(const QString& cause)
{
    // An empty cause returns before any resize, so the window keeps both its caption and its size.
    if (cause.isEmpty())
        return;
    ui->recordingFailDetailTF->setText(cause);
    // The window keeps its width and takes the height the text needs.
    setMaximumHeight(QWIDGETSIZE_MAX);
    // On screen the lower-left corner stays where it is.
    const bool placed = isVisible();
    // The origin is read before adjustSize so it can be put back afterwards; a window not yet
    // visible skips the restore.
    const QPoint origin = frameOrigin();
    adjustSize();
    if (placed)
        setFrameOrigin(origin);
}

QLabel* RQVexoRecordFailedWindowController::recordingFailTitleTF() const
{
    return ui->recordingFailTitleTF;
}

QLabel* RQVexoRecordFailedWindowController::recordingFailDetailTF() const
{
    return ui->recordingFailDetailTF;
}
