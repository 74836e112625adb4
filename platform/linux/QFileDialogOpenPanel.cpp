/*
 * Shows Qt's own file dialog, whose accept also takes a selected folder, and returns the choice as
 * a local file URL. The dialog subclass records the chosen absolute path in `chosen`.
 * chooseFileOrFolder runs it application-modal and returns nothing on cancel, on an empty choice
 * or when the path no longer exists.
 */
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
    FileOrFolderDialog(QWidget* parent, const OpenPanel::Start& start) : QFileDialog(parent)
    {
        // Qt's own dialog is used so that the accept override below is what handles the user's
        // choice.
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        // Name filters apply to files only: every folder can still be entered and chosen.
        setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::System);
        if (!start.nameFilters.isEmpty())
            setNameFilters(start.nameFilters);
        // A start folder that is empty or not an existing directory falls back to the home folder.
        setDirectory(!start.folder.isEmpty() && QFileInfo(start.folder).isDir() ? start.folder
                                                                                : QDir::homePath());
        QList<QUrl> places = sidebarUrls();
        // The start's places are appended after the default sidebar entries, skipping any already
        // there.
        for (const QUrl& place : start.sidebar)
            if (!places.contains(place))
                places << place;
        setSidebarUrls(places);
    }

    QString chosen;

    void accept() override
    {
        const QStringList files = selectedFiles();
        // A single selected folder becomes the choice, and the dialog closes through
        // QDialog::accept, bypassing QFileDialog's accept, which would enter the folder instead.
        if (files.size() == 1 && QFileInfo(files.first()).isDir()) {
            chosen = QFileInfo(files.first()).absoluteFilePath();
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
        // Otherwise the base accept decides; the first selected file is recorded only if that
        // really closed the dialog.
        if (result() == QDialog::Accepted && !selectedFiles().isEmpty())
            chosen = QFileInfo(selectedFiles().first()).absoluteFilePath();
    }
};

} // namespace

std::optional<QUrl> QFileDialogOpenPanel::chooseFileOrFolder(QWidget* parent, const Start& start)
{
    // The dialog is parented to the caller's top-level window, or to nothing when there is no
    // caller widget.
    FileOrFolderDialog dialog(parent ? parent->window() : nullptr, start);
    dialog.setWindowModality(Qt::ApplicationModal);
    // Existence is checked again after exec, because the item may vanish while the dialog is open.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen.isEmpty() || !QFileInfo::exists(dialog.chosen))
        return std::nullopt;
    return QUrl::fromLocalFile(dialog.chosen);
}
