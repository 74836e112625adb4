#pragma once

#include "ui/windows/RQVexoFloatingWindowController.h"

#include <memory>

namespace Ui {
class RQVexoRecordingWindowController;
}
class QLabel;

// The window that shows, while a feature key is held, that the system is listening.
class RQVexoRecordingWindowController : public RQVexoFloatingWindowController
{
    Q_OBJECT
public:
    explicit RQVexoRecordingWindowController(QWidget* parent = nullptr);
    ~RQVexoRecordingWindowController() override;

    void setRecordingTitle(const QString& title);

    QLabel* recordingTitleTF() const;
    QLabel* recordingTF() const;

private:
    void windowDidLoad();

    std::unique_ptr<Ui::RQVexoRecordingWindowController> ui;
};
