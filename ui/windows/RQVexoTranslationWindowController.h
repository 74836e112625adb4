#pragma once

#include "ui/windows/RQVexoTimedWindowController.h"

#include <memory>

namespace Ui {
class RQVexoTranslationWindowController;
}
class QLabel;
class RQCustomButton;
class RQLineLimitedTextField;
class RQVexoCustomButton;

// The window of a voice translation: the recognised text and its translation, each
// with a copy button, and a button that opens the language settings.
class RQVexoTranslationWindowController : public RQVexoTimedWindowController
{
    Q_OBJECT
public:
    explicit RQVexoTranslationWindowController(QWidget* parent = nullptr);
    ~RQVexoTranslationWindowController() override;

    // Shows both texts (an absent one as empty); a non-empty translation completes the
    // window and starts the close timer.
    void setDataWithVoiceText(const QString& voiceText, const QString& resultText);
    // Shows the recognised text with `cause` in place of its translation: why the
    // translation could not be sent, whole (the field and the window grow as it needs,
    // the lower-left corner staying where it is). Completes the window as a translation.
    void setDataWithVoiceTextAndCause(const QString& voiceText, const QString& cause);

    QLabel* translationTitleTF() const;
    RQLineLimitedTextField* originTextTF() const;
    RQCustomButton* languageSettingBtn() const;
    RQLineLimitedTextField* translationTextTF() const;
    RQVexoCustomButton* originCopyBtn() const;
    RQVexoCustomButton* translationCopyBtn() const;

public Q_SLOTS:
    void languageSettingBtnClick();
    void originCopyBtnClick(QObject* sender);
    void translationCopyBtnClick(QObject* sender);

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoTranslationWindowController> ui;
};
