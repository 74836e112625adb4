#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QTableWidget;
class RQKeyboardList;
class RQSelectedLanguageCell;

// The mechanics both list pickers share: a one-column table of RQSelectedLanguageCell
// rows 32 high, the chosen row reported through selectedBlock once, then the picker
// closes itself. A click on a row chooses it; so do Return and Space on the current row,
// which the arrows move. It opens on the choice in effect, else on its first row.
class RQListPickerViewController : public QWidget
{
    Q_OBJECT
public:
    using SelectedBlock = std::function<void(const QString& text, qint64 row)>;
    static constexpr int kRowHeight = 32;

    SelectedBlock selectedBlock() const { return m_selectedBlock; }
    void setSelectedBlock(SelectedBlock block) { m_selectedBlock = std::move(block); }

    QTableWidget* listTableView() const { return m_table; }
    // The scroll view around the list (the table scrolls itself).
    QAbstractScrollArea* scrollView() const;
    qint64 lastRow() const { return m_lastRow; }
    // The cell shown for a row (tests, screenshots).
    RQSelectedLanguageCell* cellAt(int row) const;

    // The row of the choice in effect, which the list opens on: current and in view.
    void setCurrentChoice(int row);

    // Chooses a row: the callback, then close; the answer lets the table select it.
    bool tableViewShouldSelectRow(int row);
    // Dismisses the picker: its popover closes, or its own window when it has none.
    void close();
    void reloadData();

    // The row the title picker greys after scrolling to `y`, or nothing when the grey
    // row stays. Row = (y == 0 ? 0 : y + 32) / 32, truncated; it moves when it changed
    // or is 0, and only to a row before the last (an empty list always passes).
    static std::optional<qint64> greyRowForScroll(double y, qint64 count, qint64 lastRow);

protected:
    explicit RQListPickerViewController(QWidget* parent = nullptr);
    // Called by the subclass once its layout is set up.
    void initialize(QTableWidget* table);
    void viewDidLoad();
    void showEvent(QShowEvent* event) override;

    virtual int rowCount() const = 0;
    virtual QString rowText(int row) const = 0;
    virtual void configureCell(RQSelectedLanguageCell* cell, int row) const;
    // The scroll view's visible rectangle moved to `y`.
    virtual void cellMove(double y);
    void setLastRow(qint64 row) { m_lastRow = row; }

private:
    QTableWidget* m_table = nullptr;
    RQKeyboardList* m_keyboardList = nullptr;
    SelectedBlock m_selectedBlock;
    qint64 m_lastRow = 0;
    bool m_chosen = false;
};
