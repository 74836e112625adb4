// The application answers the edit shortcuts itself (Control stands for Command).
#include "app/PBApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Checks which key and modifier combinations PBApplication::editActionForKey turns into an edit
// action name, then that actions sent through the application reach the focused widget or the
// application itself. The table test needs no window. The second test needs qApp to be a
// PBApplication and drives a shown QLineEdit through the real clipboard and keyboard focus.
TEST(EditShortcut, OnlyControlAloneOrControlShiftZMatch)
{
    const auto C = Qt::ControlModifier, S = Qt::ShiftModifier, A = Qt::AltModifier, M = Qt::MetaModifier;
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool lock;
        const char* action;
    } cases[] = {
        {Qt::Key_X, C, false, "cut"},
        {Qt::Key_C, C, false, "copy"},
        {Qt::Key_V, C, false, "paste"},
        {Qt::Key_Z, C, false, "undo"},
        {Qt::Key_A, C, false, "selectAll"},
        {Qt::Key_Z, C | S, false, "redo"},
        {Qt::Key_X, C | S, false, ""},
        {Qt::Key_C, C | A, false, ""},
        {Qt::Key_C, C | M, false, ""},
        {Qt::Key_C, C, true, ""},
        {Qt::Key_C, {}, false, ""},
        {Qt::Key_B, C, false, ""},
        {Qt::Key_Q, C, false, ""},
        {Qt::Key_Z, C | S | A, false, ""},
        {Qt::Key_C, C | Qt::KeypadModifier, false, "copy"},
    };
    // An empty action string means no match is expected; the key and modifier bits are printed so
    // a failing row can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(PBApplication::editActionForKey(c.key, c.mods, c.lock), QByteArray(c.action))
            << c.key << " " << int(c.mods);
}

TEST(EditShortcut, ActionsTravelTheResponderChain)
{
    auto* app = qobject_cast<PBApplication*>(qApp);
    ASSERT_NE(app, nullptr);
    QWidget window;
    auto* field = new QLineEdit(&window);
    field->setText(QStringLiteral("hello"));
    window.show();
    field->setFocus();
    field->selectAll();

    // Clearing first makes sure the text found on the clipboard afterwards came from this key
    // click.
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));

    // undo and redo are answered by the application itself when nothing else does.
    QObject plain;
    EXPECT_TRUE(app->sendAction("undo", &plain));
    EXPECT_TRUE(app->sendAction("redo", &plain));
    // Copy is not answered by the application, so sending it to a bare QObject reports false.
    EXPECT_FALSE(app->sendAction("copy", &plain));
}
