#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoAssistantRightCell;
}
class RQVoiceTextField;

// The row of the assistant conversation that shows the user's request in a bubble.
class RQVexoAssistantRightCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoAssistantRightCell(QWidget* parent = nullptr);
    ~RQVexoAssistantRightCell() override;

    RQVoiceTextField* voiceTF() const;

private:
    std::unique_ptr<Ui::RQVexoAssistantRightCell> ui;
};
