#pragma once

#include <QList>

class RQWorldTranslationTextWindow;
class RQWorldTranslationWindow;

// The windows of the word pick: the translate icons at the pointer and the panels their
// clicks open.
class WordPickWindows
{
public:
    static QList<RQWorldTranslationWindow*> visibleIcons();
    static QList<RQWorldTranslationTextWindow*> visiblePanels();
    // Deletes every icon and panel.
    static void closeAll();
};
