#pragma once

#include "ui/windows/RQVexoTimedWindowController.h"

#include <memory>

namespace Ui {
class RQVexoDictationResultWindowController;
}
class QLabel;
class QTextEdit;
class RQVexoCustomButton;

// The window that shows a dictation's text while it is recognised, with a copy button.
class RQVexoDictationResultWindowController : public RQVexoTimedWindowController
{
    Q_OBJECT
public:
    explicit RQVexoDictationResultWindowController(QWidget* parent = nullptr);
    ~RQVexoDictationResultWindowController() override;

    // Replaces the whole text; `isClose` marks it complete and starts the close timer.
    void setDataWithText(const QString& text, bool isClose);

    QLabel* dictationTitleTF() const;
    RQVexoCustomButton* dictationCopyBtn() const;
    QTextEdit* dictationTextView() const;
    QWidget* dictationScrTextView() const;

public Q_SLOTS:
    void copyBtnClick(QObject* sender);

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoDictationResultWindowController> ui;
};
