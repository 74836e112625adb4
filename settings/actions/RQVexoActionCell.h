#pragma once

#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class RQVexoActionCell;
}

class QAbstractScrollArea;
class QLabel;
class QPlainTextEdit;
class RQActionModel;

// One row of the actions list: the mark, the name, the kind and the target of an
// action. Names and targets are shown as plain text. A click anywhere on the row, the
// target included, reaches the list, which marks the row.
class RQVexoActionCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 80;

    explicit RQVexoActionCell(QWidget* parent = nullptr);
    ~RQVexoActionCell() override;

    // Shows `action`: its mark image, name, kind caption and target (escapes removed).
    void setAction(const RQActionModel& action);
    // Shows the mark image of a marked or an unmarked action; the rest of the row stays.
    // A row out of the list's view takes the image when it comes into view.
    void setMarked(bool marked);
    // The kind caption of an action type.
    static QString typeCaption(qint64 type);
    // A url text with its percent escapes removed (UTF-8).
    static QString removingPercentEncoding(const QString& text);

    QLabel* selectStateImg() const;
    QLabel* actionNameTF() const;
    QLabel* actionType() const;
    QLabel* actionStringTF() const;
    QPlainTextEdit* actionTextView() const;
    QAbstractScrollArea* actionScrTextView() const;
    // The name of the mark image the row shows ("action_select" or "action_nor"); a row
    // out of view shows it once it comes into view.
    QString selectStateImageName() const;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void drawCell();
    // Draws the mark image into its label once the row lies in the view it is placed in.
    void showMarkInView();

    std::unique_ptr<Ui::RQVexoActionCell> ui;
    // The mark the row shows, and the one its label holds now.
    std::optional<bool> m_marked;
    std::optional<bool> m_drawnMark;
};
