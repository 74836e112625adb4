/*
 * Builds the desktop set of services. The X11 backends serve keys, mouse, clipboard, selection and
 * focus; PulseAudio serves sound; udev serves USB devices; the XDG and Secret Service backends
 * serve autostart, workspace and passwords. Each service is made once here and owned by the
 * returned Platform, whose members stay valid as long as it lives.
 */
#include "platform/Platform.h"

#include "platform/linux/EventLoopMainQueue.h"
#include "platform/linux/NetworkInformationReachability.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/PulseAudioDevices.h"
#include "platform/linux/PulseAudioRecorderBackend.h"
#include "platform/linux/PulseMicrophoneAuthorization.h"
#include "platform/linux/QFileDialogOpenPanel.h"
#include "platform/linux/SecretServiceKeychainStore.h"
#include "platform/linux/TrayStatusItem.h"
#include "platform/linux/UdevUsbDeviceList.h"
#include "platform/linux/WebEngineModule.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgWorkspace.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusedWindow.h"
#include "platform/x11/X11GlobalMouseMonitor.h"
#include "platform/x11/X11KeyTap.h"
#include "platform/x11/X11PrimarySelection.h"
#include "platform/x11/XTestKeySynthesizer.h"

std::unique_ptr<Platform> Platform::createDesktop()
{
    auto p = std::make_unique<Platform>();
    p->mainQueue = std::make_unique<EventLoopMainQueue>();
    p->keyTap = std::make_unique<X11KeyTap>();
    p->keySynthesizer = std::make_unique<XTestKeySynthesizer>();
    p->loginItem = std::make_unique<XdgAutostartLoginItem>();
    p->statusItem = std::make_unique<TrayStatusItem>();
    p->audioRecorder = std::make_unique<PulseAudioRecorderBackend>();
    p->audioCapture = std::make_unique<PulseAudioCapture>();
    p->usbDevices = std::make_unique<UdevUsbDeviceList>();
    p->reachability = std::make_unique<NetworkInformationReachability>();
    p->audioDevices = std::make_unique<PulseAudioDevices>();
    p->microphone = std::make_unique<PulseMicrophoneAuthorization>();
    p->openPanel = std::make_unique<QFileDialogOpenPanel>();
    p->workspace = std::make_unique<XdgWorkspace>();
    p->webViews = std::make_unique<WebEngineModule>();
    p->clipboard = std::make_unique<X11Clipboard>();
    p->keychain = std::make_unique<SecretServiceKeychainStore>();
    // The TextInserter keeps references to the clipboard and the key synthesizer and connects to
    // their signals, so both are built first. It is declared after them in Platform, so it is
    // destroyed before them while those references still hold.
    p->textInserter = std::make_unique<TextInserter>(*p->clipboard, *p->keySynthesizer);
    p->mouseMonitor = std::make_unique<X11GlobalMouseMonitor>();
    p->primarySelection = std::make_unique<X11PrimarySelection>();
    p->focusedWindow = std::make_unique<X11FocusedWindow>();
    return p;
}
