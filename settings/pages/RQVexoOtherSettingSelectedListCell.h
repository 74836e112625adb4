#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoOtherSettingSelectedListCell;
}

class QLabel;
class QPushButton;
class RQMainCustomButton;

// A row of the other-settings page whose button shows the current choice and opens its list.
class RQVexoOtherSettingSelectedListCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoOtherSettingSelectedListCell(QWidget* parent = nullptr);
    ~RQVexoOtherSettingSelectedListCell() override;

    QLabel* settingNameTF() const;
    QPushButton* settingSelectedBtn() const;

private:
    std::unique_ptr<Ui::RQVexoOtherSettingSelectedListCell> ui;
};
