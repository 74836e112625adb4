#pragma once

#include <QWidget>

#include <functional>

class QMouseEvent;

// A clickable area of the update prompt, painted in RGB (84, 151, 243). With a callback,
// a press inside the area calls it with the press; without one, presses go on to the
// parent as on a plain view.
class RQUploadVersionClickView : public QWidget
{
    Q_OBJECT
public:
    explicit RQUploadVersionClickView(QWidget* parent = nullptr);

    std::function<void(QMouseEvent* event)> mouseDownInsideBlock;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
