/*
 * Test helpers for the word pick's translate icons and panels: TopLevelWindows narrows each window
 * class's live windows to the visible ones and closes both kinds at once.
 */
#include "support/WordPickWindows.h"

#include "support/TopLevelWindows.h"
#include "ui/windows/RQWorldTranslationTextWindow.h"
#include "ui/windows/RQWorldTranslationWindow.h"

QList<RQWorldTranslationWindow*> WordPickWindows::visibleIcons()
{
    return TopLevelWindows::visibleOf(RQWorldTranslationWindow::allWindows());
}

QList<RQWorldTranslationTextWindow*> WordPickWindows::visiblePanels()
{
    return TopLevelWindows::visibleOf(RQWorldTranslationTextWindow::allWindows());
}

void WordPickWindows::closeAll()
{
    TopLevelWindows::close<RQWorldTranslationWindow, RQWorldTranslationTextWindow>();
}
