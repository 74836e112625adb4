#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQLanguageSettingCell;
}

class QLabel;

// A row of the interface-language popover: the language's caption. A click on it
// reports the row.
class RQLanguageSettingCell : public QWidget
{
    Q_OBJECT
public:
    explicit RQLanguageSettingCell(QWidget* parent = nullptr);
    ~RQLanguageSettingCell() override;

    QLabel* nameTF() const;
    QWidget* bgView() const;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<Ui::RQLanguageSettingCell> ui;
    bool m_pressed = false;
};
