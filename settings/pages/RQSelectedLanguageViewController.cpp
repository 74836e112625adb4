/*
 * Sets up the language picker's form, hands its table to the base before viewDidLoad needs it, and
 * rebuilds every row whenever a new list is set.
 */
#include "settings/pages/RQSelectedLanguageViewController.h"

#include "ui_RQSelectedLanguageViewController.h"

RQSelectedLanguageViewController::RQSelectedLanguageViewController(QWidget* parent)
    : RQListPickerViewController(parent), ui(std::make_unique<Ui::RQSelectedLanguageViewController>())
{
    ui->setupUi(this);
    initialize(ui->listTableView);
    viewDidLoad();
}

RQSelectedLanguageViewController::~RQSelectedLanguageViewController() = default;

void RQSelectedLanguageViewController::setListArray(const QList<RQLanguageModel>& list)
{
    m_listArray = list;
    reloadData();
}
