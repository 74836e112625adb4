#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoAssistantLeftCell;
}
class RQTextField;

// The row of the assistant conversation that shows the assistant's answer in a bubble.
class RQVexoAssistantLeftCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoAssistantLeftCell(QWidget* parent = nullptr);
    ~RQVexoAssistantLeftCell() override;

    RQTextField* resultTF() const;

private:
    std::unique_ptr<Ui::RQVexoAssistantLeftCell> ui;
};
