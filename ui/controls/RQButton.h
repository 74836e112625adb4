#pragma once

#include <QPushButton>

// The blue add button with rounded corners and the white title "添加".
class RQButton : public QPushButton
{
    Q_OBJECT
public:
    explicit RQButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
