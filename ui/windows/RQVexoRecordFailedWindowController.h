#pragma once

#include "ui/windows/RQVexoFloatingWindowController.h"

#include <memory>

namespace Ui {
class RQVexoRecordFailedWindowController;
}
class QLabel;

// The window that tells the user a run produced nothing usable.
class RQVexoRecordFailedWindowController : public RQVexoFloatingWindowController
{
    Q_OBJECT
public:
    explicit RQVexoRecordFailedWindowController(QWidget* parent = nullptr);
    ~RQVexoRecordFailedWindowController() override;

    void setRecordingFailTitle(const QString& title);

    QLabel* recordingFailTitleTF() const;
    QLabel* recordingFailDetailTF() const;

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoRecordFailedWindowController> ui;
};
