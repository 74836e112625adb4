#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include "platform/MouseEvent.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/RQVexoVersionWindowController.h"

#include <memory>
#include <optional>

class Popover;
struct DefaultsWriteFailure;
struct UsbDeviceInfo;
class QTimer;
class QWidget;
class RQVexoMainViewController;
struct Platform;

// The application delegate: start-up, the work of every activation, reopen, the
// status item with its popover, and the key filter of the feature keys. It owns the
// process-wide state of application control.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(Platform& platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the running application (set during start-up).
    static AppDelegate* shared();

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    void showPopView();
    void showMyPopover();

    // Key event tap and feature-key filter.
    void checkKeyCode();
    bool postNotificationWithKeyCode(quint16 keyCode, quint32 eventType);
    void showVexoPrivatilyWindow() {}

    // First-run defaults and the country reset of the language pairs.
    void initBaseData();
    void updateLanguage();

    // Reachability, devices, the USB scan, the mouse monitors and the start-up
    // checks of the version and the caller's country.
    void getNetworkState();
    void updateDeviceList();
    void getUSBHardwareInfo();
    void getAudioAuthentication();
    void addEvent();
    void checkVersion();
    void checkCountry();
    // The server's version is newer than the running one.
    bool localCompareWithAppStoreVerson(const QString& serverVersion) const;
    // A USB device is the voice mouse.
    static bool isVexoMouse(const UsbDeviceInfo& device);

    QWidget* window() const { return m_window.get(); }
    Popover* popover() const { return m_popover.get(); }
    RQVexoMainViewController* mainViewController() const { return m_mainViewController.get(); }
    RQAppAdaptWindowController* appAdaptWindow() const { return RQAppAdaptWindow; }
    // The notice about key capture (no X11 session, or keys held by another program).
    RQAppAdaptWindowController* keyCaptureNotice() const { return m_trustNotice; }
    RQVexoVersionWindowController* versionWindow() const { return versionwindow; }
    QTimer* usbCheckTimer() const { return usbchecktimer; }

    bool isNetwork = false;
    // The audio device numbers of the last listing.
    QList<quint32> devices;
    std::optional<MouseEvent> downEvent;
    std::optional<MouseEvent> dragEvent;

    // Word translation: the pick of a mouse selection and the translate icon.
    void sendPost();
    void showTranslationWindows();
    void closeWorldTranslationWindows();
    void closeWindowsWithTime(int seconds);
    void closewordwindowsub();
    void windowDidClose();
    bool isWorldTranslationWindow = false;
    // The longest text a word pick keeps, in UTF-16 units.
    static constexpr qsizetype kWordPickMaximumLength = 5000;
    // What a word pick keeps of the selected `text`: all of it up to
    // kWordPickMaximumLength, else its beginning cut before the character that would not
    // fit whole.
    static QString wordPickText(const QString& text);

private:
    void leftMouseUp(const MouseEvent& event);
    void selectionRead(const QString& text);
    void showNoNetworkNotice();
    void showNoTrustNotice();
    void showKeyHeldNotice(const QStringList& keys, const QStringList& shortcuts);
    // The input devices of the mouse the USB scan finds.
    QStringList mouseInputNodes();
    void showUnwritableSettingsNotice(const DefaultsWriteFailure& failure);
    void showUnreadSettingsNotice();
    void showWaylandSessionNotice();
    void reachabilityStatusChanged(int status);
    void countryAnswered(const QString& countryCode);
    void offerNewVersion(const QString& serverVersion);

    Platform& m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Popover> m_popover;
    std::unique_ptr<RQVexoMainViewController> m_mainViewController;
    QPointer<RQAppAdaptWindowController> RQAppAdaptWindow;
    QPointer<RQAppAdaptWindowController> m_trustNotice;
    QTimer* usbchecktimer = nullptr;
    // The no-network notices of the reachability monitor, held while they are shown.
    QList<QPointer<RQAppAdaptWindowController>> m_reachabilityNotices;
    QPointer<RQVexoVersionWindowController> versionwindow;
    // The notices that the settings cannot be written, and that the settings file was not
    // read whole at the start.
    QPointer<RQAppAdaptWindowController> m_unwritableSettingsNotice;
    QPointer<RQAppAdaptWindowController> m_unreadSettingsNotice;
    // The notice at the start of a Wayland session, that the keys need an X11 window.
    QPointer<RQAppAdaptWindowController> m_waylandNotice;
    // The first-run step of this start set every setting back.
    bool m_settingsReset = false;
    bool m_active = false;
    bool m_trustNoticeShown = false;
    // The keys the notice of keys held elsewhere named in this activation.
    QStringList m_heldNoticeKeys;
    bool m_mouseMonitorWarned = false;
};
