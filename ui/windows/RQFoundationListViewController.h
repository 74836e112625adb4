#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQFoundationListViewController;
}

// The content of the status item's popover.
class RQFoundationListViewController : public QWidget
{
    Q_OBJECT
public:
    explicit RQFoundationListViewController(QWidget* parent = nullptr);
    ~RQFoundationListViewController() override;

private:
    std::unique_ptr<Ui::RQFoundationListViewController> ui;
};
