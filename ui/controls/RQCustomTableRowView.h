#pragma once

#include <QWidget>

// A table row that draws its selection as a blue box inset by one point.
class RQCustomTableRowView : public QWidget
{
    Q_OBJECT
public:
    // The selection highlight style that hides the selection.
    static constexpr int kSelectionHighlightStyleNone = -1;

    explicit RQCustomTableRowView(QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    int selectionHighlightStyle() const { return m_selectionHighlightStyle; }
    void setSelectionHighlightStyle(int style);

    void drawSelectionInRect(QPainter& painter, const QRectF& rect) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_selected = false;
    int m_selectionHighlightStyle = 0;
};
