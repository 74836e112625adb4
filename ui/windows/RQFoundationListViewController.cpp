#include "ui/windows/RQFoundationListViewController.h"

#include "ui_RQFoundationListViewController.h"

RQFoundationListViewController::RQFoundationListViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQFoundationListViewController>())
{
    ui->setupUi(this);
}

RQFoundationListViewController::~RQFoundationListViewController() = default;
