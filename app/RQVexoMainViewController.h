#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoMainViewController;
}

struct Notification;

// The content of the main window and the coordinator of the feature runs.
class RQVexoMainViewController : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoMainViewController(QWidget* parent = nullptr);
    ~RQVexoMainViewController() override;

    // The interface-language reset of the language pairs.
    void reloadBaseData();

    // The feature-key event of the key filter.
    void allKeyNotification(const Notification& note);

private:
    void viewDidLoad();
    void initialize();

    std::unique_ptr<Ui::RQVexoMainViewController> ui;
    QString presskey;
    QString savekey;
    int AnalysisFlag = 0;
};
