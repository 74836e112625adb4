#pragma once

#include <QWidget>

// A row of a list that reports a click the way a button takes one: a left press inside
// the row, then its release inside.
class RQClickableRow : public QWidget
{
    Q_OBJECT
public:
    explicit RQClickableRow(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};
