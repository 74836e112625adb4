#pragma once

#include <QString>

class RQVexoMainViewController;

// The voice-translation window of a main view controller, as a test opens and reads it.
class VoiceTranslationWindow
{
public:
    // Opens the window of a run on the recognised text `text` and waits until it is there.
    static void open(RQVexoMainViewController& controller, const QString& text);
    // The translation and the recognised text the window shows; "(no window)" without one.
    static QString translation(RQVexoMainViewController& controller);
    static QString origin(RQVexoMainViewController& controller);
};
