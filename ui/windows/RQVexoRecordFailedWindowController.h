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
    // Says why the run failed in place of the caption "Nothing was recognised" when the
    // failure has a cause the user can act on (an empty text keeps the caption); the
    // window grows to show it whole.
    void setRecordingFailCause(const QString& cause);

    QLabel* recordingFailTitleTF() const;
    QLabel* recordingFailDetailTF() const;

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoRecordFailedWindowController> ui;
};
