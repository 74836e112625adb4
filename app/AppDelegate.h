#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "ui/windows/RQAppAdaptWindowController.h"

#include <memory>
#include <optional>

class Popover;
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

    QWidget* window() const { return m_window.get(); }
    Popover* popover() const { return m_popover.get(); }
    RQVexoMainViewController* mainViewController() const { return m_mainViewController.get(); }
    RQAppAdaptWindowController* appAdaptWindow() const { return RQAppAdaptWindow; }
    QTimer* usbCheckTimer() const { return usbchecktimer; }

    bool isNetwork = false;
    std::optional<QPoint> downEvent;
    std::optional<QPoint> dragEvent;

private:
    void showNoNetworkNotice();
    void showNoTrustNotice();

    Platform& m_platform;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<Popover> m_popover;
    std::unique_ptr<RQVexoMainViewController> m_mainViewController;
    QPointer<RQAppAdaptWindowController> RQAppAdaptWindow;
    QPointer<RQAppAdaptWindowController> m_trustNotice;
    QTimer* usbchecktimer = nullptr;
    bool m_active = false;
    bool m_trustNoticeShown = false;
};
