#pragma once

#include <QWidget>

// The coloured, rounded background of the recording window: a blue-to-teal gradient
// over a light grey rounded layer. It tracks the pointer for the floating windows.
class RQVexoAlterBgView : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoAlterBgView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
};
