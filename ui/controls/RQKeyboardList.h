#pragma once

#include <QObject>

#include <functional>

class QAbstractItemView;

// A list of rows the keyboard works: Tab reaches it and leaves it (it never moves from
// cell to cell), the arrows move the current row, Return, Enter and Space choose it as
// a click on it does. The rows before `firstRow` (a header) are never current. The
// object is a child of the view.
class RQKeyboardList : public QObject
{
    Q_OBJECT
public:
    using Choose = std::function<void(int row)>;

    // What the focus finds in a list without a current row: its first row (a list Tab
    // reaches), or still none (a menu), until Down goes to the first row or Up to the
    // last.
    enum class Start { FirstRow, NoRow };

    static RQKeyboardList* attach(QAbstractItemView* view, Choose choose, int firstRow = 0,
                                  Start start = Start::FirstRow);

    // Makes `row` current (when there is one).
    void setCurrentRow(int row);
    // Leaves no row current.
    void clearCurrentRow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RQKeyboardList(QAbstractItemView* view, Choose choose, int firstRow, Start start);
    int rowCount() const;
    int currentRow() const;

    QAbstractItemView* m_view = nullptr;
    Choose m_choose;
    int m_firstRow = 0;
    Start m_start = Start::FirstRow;
};
