/*
 * Builds the stand-alone panel window from its form and styles it once through
 * RQVexoWorldTranslationView::styleElements, with itself as the copy target. It then wires the
 * language and close buttons. The copy slots hand their field to copyQueued, which reads the text
 * through a lambda. Closing deletes the window.
 */
#include "ui/windows/RQVexoWorldTranslationWindowController.h"

#include "ui_RQVexoWorldTranslationWindowController.h"

#include "ui/controls/RQGeneralPasteboard.h"
#include "ui/windows/RQVexoWorldTranslationView.h"

RQVexoWorldTranslationWindowController::RQVexoWorldTranslationWindowController(QWidget* parent)
    : RQVexoFloatingWindowController(parent),
      ui(std::make_unique<Ui::RQVexoWorldTranslationWindowController>())
{
    ui->setupUi(this);
    // Set in the constructor, so the close button, which is wired to QWidget::close, also releases
    // the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vexo Mouse"));
    windowDidLoad();
}

RQVexoWorldTranslationWindowController::~RQVexoWorldTranslationWindowController() = default;

void RQVexoWorldTranslationWindowController::windowDidLoad()
{
    // Passing `this` makes the controller the receiver of the copy actions, which are named as
    // slots, so its slot names must match the view's.
    RQVexoWorldTranslationView::styleElements(ui->worldTranslationTitleTF, ui->originTF, ui->languageBtn,
                                              ui->worldTranslationTF, ui->originCopyBtn,
                                              ui->worldTranslationCopyBtn, this);
    connect(ui->languageBtn, &RQCustomButton::clicked, this,
            &RQVexoWorldTranslationWindowController::languageBtnClick);
    connect(ui->closeBtn, &QPushButton::clicked, this, &QWidget::close);
}

void RQVexoWorldTranslationWindowController::languageBtnClick()
{
    // The controller itself is the floating window whose language settings open.
    languageSettingClicked(this);
}

void RQVexoWorldTranslationWindowController::originCopyBtnClick(QObject*)
{
    // The field is captured, not its text; copyQueued gets the text through the lambda.
    QLabel* field = ui->originTF;
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

void RQVexoWorldTranslationWindowController::translationCopyBtnClick(QObject*)
{
    QLabel* field = ui->worldTranslationTF;
    RQGeneralPasteboard::copyQueued(this, [field]() { return field->text(); });
}

QLabel* RQVexoWorldTranslationWindowController::worldTranslationTitleTF() const
{
    return ui->worldTranslationTitleTF;
}

RQLineLimitedTextField* RQVexoWorldTranslationWindowController::originTF() const
{
    return ui->originTF;
}

RQCustomButton* RQVexoWorldTranslationWindowController::languageBtn() const
{
    return ui->languageBtn;
}

RQLineLimitedTextField* RQVexoWorldTranslationWindowController::worldTranslationTF() const
{
    return ui->worldTranslationTF;
}

RQVexoCustomButton* RQVexoWorldTranslationWindowController::originCopyBtn() const
{
    return ui->originCopyBtn;
}

RQVexoCustomButton* RQVexoWorldTranslationWindowController::worldTranslationCopyBtn() const
{
    return ui->worldTranslationCopyBtn;
}

QPushButton* RQVexoWorldTranslationWindowController::closeBtn() const
{
    return ui->closeBtn;
}
