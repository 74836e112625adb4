/*
 * Builds the log window from its generated form and fills its plain-text view from the log manager
 * whenever reloadWithText is called.
 */
#include "ui/windows/RQLogWindowController.h"

#include "ui_RQLogWindowController.h"

#include "services/support/RQVexoLogManager.h"

RQLogWindowController::RQLogWindowController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQLogWindowController>())
{
    ui->setupUi(this);
}

RQLogWindowController::~RQLogWindowController() = default;

QPlainTextEdit* RQLogWindowController::logtextView() const
{
    return ui->logtextView;
}

void RQLogWindowController::reloadWithText(const QString&)
{
    // Only a present, non-empty log replaces the text, so a failed read keeps the previous
    // contents visible.
    const std::optional<QString> log = RQVexoLogManager::getLog();
    if (log && !log->isEmpty())
        ui->logtextView->setPlainText(*log);
}
