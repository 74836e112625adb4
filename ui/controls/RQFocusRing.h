#pragma once

#include <QPointer>
#include <QWidget>

// The mark of the keyboard focus: a ring drawn over the edge of the widget it marks,
// above the widget's own drawing and its children, whatever the widget's style sheet
// says, with the widget's corner radius when its property "vexoCornerRadius" gives one.
// It lets every pointer event through and follows the widget's size.
class RQFocusRing : public QWidget
{
    Q_OBJECT
public:
    explicit RQFocusRing(QWidget* parent = nullptr);

    // Marks `widget` (the ring becomes its child); nothing hides the ring.
    void markWidget(QWidget* widget);
    QWidget* markedWidget() const { return m_marked.data(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_marked;
};
