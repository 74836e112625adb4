#pragma once

#include <QWidget>

#include <memory>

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
    // The name of the mark image shown ("action_select" or "action_nor").
    QString selectStateImageName() const { return m_imageName; }

private:
    void drawCell();

    std::unique_ptr<Ui::RQVexoActionCell> ui;
    QString m_imageName;
};
