#pragma once

#include <QIcon>
#include <QWidget>

#include <memory>

namespace Ui {
class RQAIAdaptCell;
}

class QLabel;

// One row of the app-adapt list: an application's icon and name.
class RQAIAdaptCell : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 50;

    explicit RQAIAdaptCell(QWidget* parent = nullptr);
    ~RQAIAdaptCell() override;

    void setApplication(const QString& name, const QIcon& icon);

    QLabel* appIconImgView() const;
    QLabel* appNameTF() const;

private:
    std::unique_ptr<Ui::RQAIAdaptCell> ui;
};
