#pragma once

#include "platform/AudioCapture.h"
#include "platform/AudioDevices.h"
#include "platform/AudioRecorderBackend.h"
#include "platform/Clipboard.h"
#include "platform/FocusedWindow.h"
#include "platform/GlobalMouseMonitor.h"
#include "platform/KeySynthesizer.h"
#include "platform/KeyTap.h"
#include "platform/KeychainStore.h"
#include "platform/LoginItem.h"
#include "platform/MainQueue.h"
#include "platform/MicrophoneAuthorization.h"
#include "platform/OpenPanel.h"
#include "platform/PrimarySelection.h"
#include "platform/Reachability.h"
#include "platform/StatusItem.h"
#include "platform/TextInserter.h"
#include "platform/UsbDeviceList.h"
#include "platform/WebView.h"
#include "platform/Workspace.h"

#include <memory>

// The platform services the application runs on. The desktop backends are chosen
// here, once, at start-up; tests fill the same structure with fakes.
struct Platform
{
    std::unique_ptr<MainQueue> mainQueue;
    std::unique_ptr<KeyTap> keyTap;
    std::unique_ptr<KeySynthesizer> keySynthesizer;
    std::unique_ptr<LoginItem> loginItem;
    std::unique_ptr<StatusItem> statusItem;
    std::unique_ptr<AudioRecorderBackend> audioRecorder;
    std::unique_ptr<AudioCapture> audioCapture;
    std::unique_ptr<UsbDeviceList> usbDevices;
    std::unique_ptr<Reachability> reachability;
    std::unique_ptr<AudioDevices> audioDevices;
    std::unique_ptr<MicrophoneAuthorization> microphone;
    // Choosing a file or folder for a user action.
    std::unique_ptr<OpenPanel> openPanel;
    std::unique_ptr<Workspace> workspace;
    // Web pages, on an engine loaded at the first one.
    std::unique_ptr<WebViewFactory> webViews;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<KeychainStore> keychain;
    // Clipboard and Control-V, one text after another (declared after both it uses).
    std::unique_ptr<TextInserter> textInserter;
    // The word pick: the left mouse button system-wide, and the selected text.
    std::unique_ptr<GlobalMouseMonitor> mouseMonitor;
    std::unique_ptr<PrimarySelection> primarySelection;
    // The window the user is in, whose screen the floating windows of a run stand on.
    std::unique_ptr<FocusedWindow> focusedWindow;

    // X11 grabs, XInput and XTest, the XDG autostart entry, the system tray, the Secret Service.
    static std::unique_ptr<Platform> createDesktop();
    // Every service a scriptable fake; defined in the test doubles library (tests/doubles).
    static std::unique_ptr<Platform> createFake();
};
