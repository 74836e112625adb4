#include "platform/linux/QFileDialogOpenPanel.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// QFileDialog in its single-existing-file mode enters a folder where the user asks
// for it to be chosen; this one chooses it.
class FileOrFolderDialog : public QFileDialog
{
public:
    explicit FileOrFolderDialog(QWidget* parent) : QFileDialog(parent)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        setDirectory(QDir::homePath());
    }

    QString chosen;

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
            chosen = QFileInfo(files.first()).absoluteFilePath();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
            chosen = QFileInfo(selectedFiles().first()).absoluteFilePath();
    }
};

} // namespace

std::optional<QUrl> QFileDialogOpenPanel::chooseFileOrFolder(QWidget* parent)
{
    FileOrFolderDialog dialog(parent ? parent->window() : nullptr);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty() || !QFileInfo::exists(dialog.chosen))
        return std::nullopt;
    return QUrl::fromLocalFile(dialog.chosen);
}
