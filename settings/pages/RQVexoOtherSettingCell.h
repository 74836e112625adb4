#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoOtherSettingCell;
}

class QLabel;
class QPushButton;
class RQMainCustomButton;

// A switch row of the other-settings page: title, detail line and a switch between its two captions.
class RQVexoOtherSettingCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoOtherSettingCell(QWidget* parent = nullptr);
    ~RQVexoOtherSettingCell() override;

    QLabel* nameTF() const;
    RQMainCustomButton* switchBtn() const;
    QLabel* offTF() const;
    QLabel* onTF() const;
    QLabel* deteilTF() const;

private:
    std::unique_ptr<Ui::RQVexoOtherSettingCell> ui;
};
