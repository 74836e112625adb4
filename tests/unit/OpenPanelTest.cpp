// The open panel on a Qt file dialog: one existing file or one folder is chosen, a
// cancel chooses nothing. The dialog runs modally; the test answers it from the event
// loop as a user would, through the dialog's own selection and buttons.
#include "platform/linux/QFileDialogOpenPanel.h"

#include "support/TestHome.h"
#include "support/Wait.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class OpenPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(home.home() + QStringLiteral("/My Folder"));
        QFile f(home.home() + QStringLiteral("/notes ü.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Runs the panel; `answer` acts on the dialog once it is shown.
    std::optional<QUrl> run(const std::function<void(QFileDialog*)>& answer,
                            const ::OpenPanel::Start& start = {})
    {
        bool answered = false;
        std::function<void()> poll;
        poll = [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(20, poll);
                return;
            }
            answered = true;
            // A dialog that does not take the answer is given up, so the test ends.
            QTimer::singleShot(10000, dialog, [dialog] { dialog->reject(); });
            answer(dialog);
        };
        QTimer::singleShot(0, poll);
        const std::optional<QUrl> chosen = panel.chooseFileOrFolder(nullptr, start);
        EXPECT_TRUE(answered);
        return chosen;
    }

    static void pressOpen(QFileDialog* dialog)
    {
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* open = box->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        open->click();
    }

    TestHome home;
    QFileDialogOpenPanel panel;
};

TEST_F(OpenPanel, ChoosesAFile)
{
    const auto chosen = run([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        // With no start given: the home folder, every item.
        EXPECT_EQ(d->directory().absolutePath(), home.home());
        EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("All Files (*)")});
        d->selectFile(home.home() + QStringLiteral("/notes ü.txt"));
        pressOpen(d);
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QUrl::fromLocalFile(home.home() + QStringLiteral("/notes ü.txt")));
}

TEST_F(OpenPanel, ChoosesAFolder)
{
    const auto chosen = run([&](QFileDialog* d) {
        d->selectFile(home.home() + QStringLiteral("/My Folder"));
        pressOpen(d);
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QUrl::fromLocalFile(home.home() + QStringLiteral("/My Folder")));
}

// The start folder, its filters and its places: the first filter applies, files it does
// not match are not listed, folders are, the places are in the sidebar, and a file of
// the filter is chosen.
TEST_F(OpenPanel, OpensInTheStartFolderWithItsFilters)
{
    const QString apps = home.home() + QStringLiteral("/My Folder");
    QDir().mkpath(apps + QStringLiteral("/tools"));
    for (const char* name : {"/mail.desktop", "/readme.txt"}) {
        QFile f(apps + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QStringList filters{QStringLiteral("Applications (*.desktop)"), QStringLiteral("All files (*)")};
    const QUrl place = QUrl::fromLocalFile(home.home() + QStringLiteral("/My Folder/tools"));
    const auto chosen = run(
        [&](QFileDialog* d) {
            EXPECT_EQ(d->directory().absolutePath(), apps);
            EXPECT_EQ(d->nameFilters(), filters);
            // The start's place comes after the dialog's own places.
            const QList<QUrl> places = d->sidebarUrls();
            EXPECT_GT(places.size(), 1);
            EXPECT_EQ(places.value(places.size() - 1), place);
            EXPECT_EQ(d->selectedNameFilter(), filters.first());
            auto* view = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            ASSERT_NE(view, nullptr);
            QStringList listed;
            const bool loaded = waitUntil(
                [&] {
                    listed.clear();
                    const QModelIndex root = view->rootIndex();
                    for (int row = 0; row < view->model()->rowCount(root); ++row)
                        listed << view->model()->index(row, 0, root).data().toString();
                    listed.sort();
                    return listed.size() >= 2;
                },
                10000);
            EXPECT_TRUE(loaded);
            EXPECT_EQ(listed, (QStringList{QStringLiteral("mail.desktop"), QStringLiteral("tools")}));
            // Its name typed, as the name field has the focus by now (selectFile leaves a
            // focused name field alone).
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("mail.desktop"));
            pressOpen(d);
        },
        {apps, filters, {place}});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QUrl::fromLocalFile(apps + QStringLiteral("/mail.desktop")));

    // A start folder that is gone: home.
    const auto cancelled = run(
        [&](QFileDialog* d) {
            EXPECT_EQ(d->directory().absolutePath(), home.home());
            d->reject();
        },
        {home.home() + QStringLiteral("/gone"), {}, {}});
    EXPECT_FALSE(cancelled.has_value());
}

TEST_F(OpenPanel, CancelChoosesNothing)
{
    EXPECT_FALSE(run([](QFileDialog* d) { d->reject(); }).has_value());
    // A name that does not exist is not taken either.
    const auto missing = run([&](QFileDialog* d) {
        d->selectFile(home.home() + QStringLiteral("/missing.txt"));
        pressOpen(d);
        // The dialog stays; the user gives up.
        QTimer::singleShot(50, d, [d] { d->reject(); });
    });
    EXPECT_FALSE(missing.has_value());
}

} // namespace
