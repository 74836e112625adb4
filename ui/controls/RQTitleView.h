#pragma once

#include <QWidget>

// The main window's title bar: the image "title_bg_icon" with its caps kept and its
// middle stretched to the bar's width, used as a pattern.
class RQTitleView : public QWidget
{
    Q_OBJECT
public:
    explicit RQTitleView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
