#pragma once

#include "ui/controls/RQClickableRow.h"

#include <memory>

namespace Ui {
class RQFoundationListCell;
}

class QLabel;

// A row of the status item's menu: its title, lit while the pointer is over it. A
// click on it reports the row.
class RQFoundationListCell : public RQClickableRow
{
    Q_OBJECT
public:
    explicit RQFoundationListCell(QWidget* parent = nullptr);
    ~RQFoundationListCell() override;

    QLabel* titleLab() const;
    bool isLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui::RQFoundationListCell> ui;
    bool m_lit = false;
};
