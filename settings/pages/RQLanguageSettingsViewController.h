#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class RQLanguageSettingsViewController;
}

class QTableWidget;
class RQVexoTableRowView;

// The interface-language popover of the title bar: the four interface languages, the
// current one marked. A choice stores the language, calls the callback, posts
// "RQChangeLanguageChange" and closes the popover.
class RQLanguageSettingsViewController : public QWidget
{
    Q_OBJECT
public:
    using TitleLanguageSettingBlock = std::function<void(const QString& code)>;
    static constexpr int kRowHeight = 30;

    explicit RQLanguageSettingsViewController(QWidget* parent = nullptr);
    ~RQLanguageSettingsViewController() override;

    // The interface-language code of each row.
    static QStringList rowCodes();

    void setTitleLanguageSettingBlock(TitleLanguageSettingBlock block) { m_block = std::move(block); }
    QStringList dataArray() const { return m_dataArray; }
    QTableWidget* languageTableView() const;
    RQVexoTableRowView* rowViewAt(int row) const;

    bool tableViewShouldSelectRow(int row);
    void close();
    // Stores the four language pairs from the localized default names (unused).
    static void changeBaseData();

private:
    void initialize();
    void getData();

    std::unique_ptr<Ui::RQLanguageSettingsViewController> ui;
    TitleLanguageSettingBlock m_block;
    QStringList m_dataArray;
    bool m_chosen = false;
};
