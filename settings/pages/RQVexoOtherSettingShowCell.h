#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoOtherSettingShowCell;
}

class QLabel;
class QPushButton;
class RQMainCustomButton;

// A row of the other-settings page that shows a value as plain text.
class RQVexoOtherSettingShowCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoOtherSettingShowCell(QWidget* parent = nullptr);
    ~RQVexoOtherSettingShowCell() override;

    QLabel* showTitleNameStr() const;
    QLabel* showDetailStr() const;

private:
    std::unique_ptr<Ui::RQVexoOtherSettingShowCell> ui;
};
