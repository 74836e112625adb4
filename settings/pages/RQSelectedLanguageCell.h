#pragma once

#include "ui/controls/RQClickableRow.h"
#include <QColor>

#include <memory>

namespace Ui {
class RQSelectedLanguageCell;
}

class QLabel;

// A row of the list pickers: its text, blue with the pointing hand while the pointer is
// inside, else its background colour (white unless the picker greys it). A release
// inside a press that began inside reports the row.
class RQSelectedLanguageCell : public RQClickableRow
{
    Q_OBJECT
public:
    static const QColor kHoverColor;

    explicit RQSelectedLanguageCell(QWidget* parent = nullptr);
    ~RQSelectedLanguageCell() override;

    QLabel* name() const;
    // 1 while the pointer is inside.
    int flag() const { return m_flag; }
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    // The colour the cell fills itself with now.
    QColor fillColor() const { return m_flag == 1 ? kHoverColor : m_background; }

    void mouseEntered();
    void mouseExited();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::RQSelectedLanguageCell> ui;
    int m_flag = 0;
    QColor m_background = Qt::white;
};
