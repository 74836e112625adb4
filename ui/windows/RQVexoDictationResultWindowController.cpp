/*
 * Builds the dictation result window from its generated form: a localized title, a 14-point,
 * left-aligned, borderless text view inside a rounded container, and a copy button wired to
 * copyBtnClick. setDataWithText replaces the text and starts the inherited close timer only when
 * told the dictation is finished.
 */
#include "ui/windows/RQVexoDictationResultWindowController.h"

#include "ui_RQVexoDictationResultWindowController.h"

#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQGeneralPasteboard.h"

RQVexoDictationResultWindowController::RQVexoDictationResultWindowController(QWidget* parent)
    : RQVexoTimedWindowController(parent), ui(std::make_unique<Ui::RQVexoDictationResultWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoDictationResultWindowController::~RQVexoDictationResultWindowController() = default;

void RQVexoDictationResultWindowController::windowDidLoad()
{
    installPointerMonitors();
    ui->dictationTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_dictation_TitleString")));
    ui->dictationTextView->setFont(RQFont::systemFontOfSize(14));
    ui->dictationTextView->setAlignment(Qt::AlignLeft);
    // The viewport does not fill its background, and the style sheet clears the view's own, so the
    // container's background shows behind the text.
    ui->dictationTextView->viewport()->setAutoFillBackground(false);
    ui->dictationTextView->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    // Without WA_StyledBackground this plain QWidget would not draw the style sheet's background.
    ui->dictationScrTextView->setAttribute(Qt::WA_StyledBackground);
    ui->dictationScrTextView->setStyleSheet(
        QStringLiteral("#dictationScrTextView { background: transparent; border-radius: 5px; }"));
    ui->dictationScrTextView->update();
    // The button calls its action by name on this window, so the string must match the
    // copyBtnClick slot.
    setupCopyButton(ui->dictationCopyBtn, this, "copyBtnClick");
}

void RQVexoDictationResultWindowController::setDataWithText(const QString& text, bool isClose)
{
    ui->dictationTextView->setPlainText(text);
    // Set again after the text is replaced, so the new paragraphs are left-aligned too.
    ui->dictationTextView->setAlignment(Qt::AlignLeft);
    if (isClose)
        closeWindowWithTimer();
}

void RQVexoDictationResultWindowController::copyBtnClick(QObject*)
{
    QTextEdit* view = ui->dictationTextView;
    // The text is read inside the callback, so the copy takes whatever the view holds when the
    // queued copy runs.
    RQGeneralPasteboard::copyQueued(this, [view]() { return view->toPlainText(); });
}

QLabel* RQVexoDictationResultWindowController::dictationTitleTF() const
{
    return ui->dictationTitleTF;
}

RQVexoCustomButton* RQVexoDictationResultWindowController::dictationCopyBtn() const
{
    return ui->dictationCopyBtn;
}

QTextEdit* RQVexoDictationResultWindowController::dictationTextView() const
{
    return ui->dictationTextView;
}

QWidget* RQVexoDictationResultWindowController::dictationScrTextView() const
{
    return ui->dictationScrTextView;
}
