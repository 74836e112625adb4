#pragma once

#include <QPointer>
#include <QScreen>
#include <QWidget>

class RQCustomButton;
class RQVexoCustomButton;

// A small window of a feature run: frameless, above other windows, shown without
// taking the focus, its lower-left corner 390 points left of the main screen's right
// edge and 100 points above its bottom edge. The main screen is the one its opener
// names (the screen of the window the user is in), the primary screen where none is
// named; the window's origin counts from that screen's lower-left corner. Closing hides
// it; whoever opened it keeps it until it lets go of it.
class RQVexoFloatingWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoFloatingWindowController(QWidget* parent = nullptr);

    // The lower-left corner (y up) of every floating window: (screen width - 390, 100);
    // x is -390 without a screen.
    static QPoint featureOrigin(const QScreen* screen);
    // Places the window at the feature origin of `screen` (the primary screen when null),
    // at the floating level, and shows it in front without activating it.
    void orderFrontAtFeatureOrigin(QScreen* screen = nullptr);
    // Shows the window in front again without activating it.
    void orderFront();

    // The screen the frame origin counts from (the primary screen when null).
    void setOriginScreen(QScreen* screen) { m_originScreen = screen; }
    QScreen* originScreen() const { return m_originScreen; }
    void setFrameOrigin(const QPoint& origin);
    QPoint frameOrigin() const;
    bool isClosed() const { return m_closed; }

    // The copy buttons of the floating windows and panels: hand cursor, the localized
    // "copy" title centred in the system font of size 14, light grey, black while pressed.
    static void setupCopyButton(RQVexoCustomButton* button, QObject* target, const QByteArray& action);
    // The language-setting button: the localized title on an orange background with
    // corners of radius 20.
    static void setupLanguageSettingButton(RQCustomButton* button);
    // Posts "translationSettingNSNotification" and brings `window` back to the front.
    static void languageSettingClicked(RQVexoFloatingWindowController* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_closed = false;
    QPointer<QScreen> m_originScreen;
};
