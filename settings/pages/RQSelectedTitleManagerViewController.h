#pragma once

#include "settings/pages/RQListPickerViewController.h"

#include <QStringList>

#include <memory>

namespace Ui {
class RQSelectedTitleManagerViewController;
}

// The text picker of the other-settings page: plain texts, reported by text and row;
// the row its scroll position points at is grey.
class RQSelectedTitleManagerViewController : public RQListPickerViewController
{
    Q_OBJECT
public:
    explicit RQSelectedTitleManagerViewController(QWidget* parent = nullptr);
    ~RQSelectedTitleManagerViewController() override;

    QStringList listArray() const { return m_listArray; }
    void setListArray(const QStringList& list);

protected:
    int rowCount() const override { return int(m_listArray.size()); }
    QString rowText(int row) const override { return m_listArray.at(row); }
    void configureCell(RQSelectedLanguageCell* cell, int row) const override;
    void cellMove(double y) override;

private:
    std::unique_ptr<Ui::RQSelectedTitleManagerViewController> ui;
    QStringList m_listArray;
};
