/*
 * Test helpers for the translation window of a main view controller. open() asks the controller to
 * show the window with a text and waits up to 15 s for its window controller to exist.
 * translation() and origin() read the two text fields of that window controller.
 */
#include "support/VoiceTranslationWindow.h"

#include "app/RQVexoMainViewController.h"
#include "support/Wait.h"
#include "ui/controls/RQLineLimitedTextField.h"
#include "ui/windows/RQVexoTranslationWindowController.h"

#include <gtest/gtest.h>

void VoiceTranslationWindow::open(RQVexoMainViewController& controller, const QString& text)
{
    controller.showTranslationWindowsWithText(text, true);
    // ASSERT_TRUE returns from open() when it fails, so the caller carries on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(waitUntil([&] { return controller.vexoTranslationWindowController() != nullptr; }, 15000));
}

QString VoiceTranslationWindow::translation(RQVexoMainViewController& controller)
{
    RQVexoTranslationWindowController* window = controller.vexoTranslationWindowController();
    // Without a window, the placeholder text makes a test that compares text fail with a readable
    // value instead of dereferencing null.
    return window ? window->translationTextTF()->text() : QStringLiteral("(no window)");
}

QString VoiceTranslationWindow::origin(RQVexoMainViewController& controller)
{
    RQVexoTranslationWindowController* window = controller.vexoTranslationWindowController();
    return window ? window->originTextTF()->text() : QStringLiteral("(no window)");
}
