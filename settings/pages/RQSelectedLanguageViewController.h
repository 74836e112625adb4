/*
 * Declares the language picker over RQLanguageModel entries: each row shows the entry's name, the
 * row count follows the list, and the base reports that name with the row index.
 */
#pragma once

#include "settings/pages/RQLanguageModel.h"
#include "settings/pages/RQListPickerViewController.h"

#include <QList>

#include <memory>

namespace Ui {
class RQSelectedLanguageViewController;
}

// The language picker of the language page: language entries, reported by name and row.
class RQSelectedLanguageViewController : public RQListPickerViewController
{
    Q_OBJECT
public:
    explicit RQSelectedLanguageViewController(QWidget* parent = nullptr);
    ~RQSelectedLanguageViewController() override;

    QList<RQLanguageModel> listArray() const { return m_listArray; }
    void setListArray(const QList<RQLanguageModel>& list);

protected:
    int rowCount() const override { return int(m_listArray.size()); }
    // row must lie inside the list; the base only asks for rows below rowCount.
    QString rowText(int row) const override { return m_listArray.at(row).name; }

private:
    std::unique_ptr<Ui::RQSelectedLanguageViewController> ui;
    QList<RQLanguageModel> m_listArray;
};
