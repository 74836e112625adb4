#pragma once

#include <QWidget>

// The row that holds a cell of the status item's menu. It draws a selection only when
// its table shows one; the menu's table shows none.
class RQFoundationTableRowView : public QWidget
{
    Q_OBJECT
public:
    explicit RQFoundationTableRowView(QWidget* cell, QWidget* parent = nullptr);

    bool showsSelection() const { return m_showsSelection; }
    void setShowsSelection(bool shows) { m_showsSelection = shows; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_showsSelection = false;
    bool m_selected = false;
};
