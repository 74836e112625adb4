// The open panel on a Qt file dialog: one existing file or one folder is chosen, a
// cancel chooses nothing. The dialog runs modally; the test answers it from the event
// loop as a user would, through the dialog's own selection and buttons.
#include "platform/linux/QFileDialogOpenPanel.h"

#include "support/TestHome.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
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
    std::optional<QUrl> run(const std::function<void(QFileDialog*)>& answer)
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
        const std::optional<QUrl> chosen = panel.chooseFileOrFolder(nullptr);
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
