#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoActionHeaderCell;
}

class QLabel;

// The first row of the actions list: the captions of its columns on a rounded band.
class RQVexoActionHeaderCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 30;

    explicit RQVexoActionHeaderCell(QWidget* parent = nullptr);
    ~RQVexoActionHeaderCell() override;

    // The band and the captions in the current interface language.
    void drawCell();

    QWidget* headerBg() const;
    QLabel* nameTF() const;
    QLabel* typeTF() const;
    QLabel* detailTF() const;

private:
    std::unique_ptr<Ui::RQVexoActionHeaderCell> ui;
};
