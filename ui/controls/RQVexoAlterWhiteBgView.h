#pragma once

#include <QWidget>

// A white background with corners of radius 8 for the floating windows' layouts. It
// tracks the pointer for the floating windows' close timers.
class RQVexoAlterWhiteBgView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoAlterWhiteBgView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
};
