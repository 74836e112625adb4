#pragma once

#include "platform/OpenPanel.h"

// The open panel as a Qt file dialog that takes one existing file or folder: a
// double click enters a folder, the accept button chooses the selected item, folders
// included. It opens in the start folder with the start's name filters, the start's
// places added to its sidebar.
class QFileDialogOpenPanel : public OpenPanel
{
    Q_OBJECT
public:
    using OpenPanel::OpenPanel;

    std::optional<QUrl> chooseFileOrFolder(QWidget* parent, const Start& start) override;
};
