#pragma once

#include "ui/windows/RQVexoTimedWindowController.h"

#include <memory>

namespace Ui {
class RQVexoAssistantSingleWindowController;
}
class QLabel;
class RQLineLimitedTextField;

// The assistant window that shows one text.
class RQVexoAssistantSingleWindowController : public RQVexoTimedWindowController
{
    Q_OBJECT
public:
    explicit RQVexoAssistantSingleWindowController(QWidget* parent = nullptr);
    ~RQVexoAssistantSingleWindowController() override;

    // Shows `voiceText` (the second text is not shown) and starts the close timer.
    void setDataWithVoiceText(const QString& voiceText, const QString& resultText);

    QLabel* singleTitleTF() const;
    RQLineLimitedTextField* assistantResultTF() const;

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoAssistantSingleWindowController> ui;
};
