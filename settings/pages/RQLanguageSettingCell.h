#pragma once

#include "ui/controls/RQClickableRow.h"

#include <memory>

namespace Ui {
class RQLanguageSettingCell;
}

class QLabel;

// A row of the interface-language popover: the language's caption. A click on it
// reports the row.
class RQLanguageSettingCell : public RQClickableRow
{
    Q_OBJECT
public:
    explicit RQLanguageSettingCell(QWidget* parent = nullptr);
    ~RQLanguageSettingCell() override;

    QLabel* nameTF() const;
    QWidget* bgView() const;

private:
    std::unique_ptr<Ui::RQLanguageSettingCell> ui;
};
