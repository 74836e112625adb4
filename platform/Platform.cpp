#include "platform/Platform.h"

#include "platform/TrayStatusItem.h"
#include "platform/XdgAutostartLoginItem.h"
#include "platform/fake/FakeAudioDevices.h"
#include "platform/fake/FakeAudioRecorderBackend.h"
#include "platform/fake/FakeClipboard.h"
#include "platform/fake/FakeKeySynthesizer.h"
#include "platform/fake/FakeKeyTap.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeMainQueue.h"
#include "platform/fake/FakeMicrophoneAuthorization.h"
#include "platform/fake/FakeReachability.h"
#include "platform/fake/FakeStatusItem.h"
#include "platform/fake/FakeUsbDeviceList.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/linux/EventLoopMainQueue.h"
#include "platform/linux/NetworkInformationReachability.h"
#include "platform/linux/PulseAudioDevices.h"
#include "platform/linux/PulseAudioRecorderBackend.h"
#include "platform/linux/PulseMicrophoneAuthorization.h"
#include "platform/linux/UdevUsbDeviceList.h"
#include "platform/linux/XdgWorkspace.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11KeyTap.h"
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
    p->usbDevices = std::make_unique<UdevUsbDeviceList>();
    p->reachability = std::make_unique<NetworkInformationReachability>();
    p->audioDevices = std::make_unique<PulseAudioDevices>();
    p->microphone = std::make_unique<PulseMicrophoneAuthorization>();
    p->workspace = std::make_unique<XdgWorkspace>();
    p->clipboard = std::make_unique<X11Clipboard>();
    p->textInserter = std::make_unique<TextInserter>(*p->clipboard, *p->keySynthesizer);
    return p;
}

std::unique_ptr<Platform> Platform::createFake()
{
    auto p = std::make_unique<Platform>();
    p->mainQueue = std::make_unique<FakeMainQueue>();
    p->keyTap = std::make_unique<FakeKeyTap>();
    p->keySynthesizer = std::make_unique<FakeKeySynthesizer>();
    p->loginItem = std::make_unique<FakeLoginItem>();
    p->statusItem = std::make_unique<FakeStatusItem>();
    p->audioRecorder = std::make_unique<FakeAudioRecorderBackend>();
    p->usbDevices = std::make_unique<FakeUsbDeviceList>();
    p->reachability = std::make_unique<FakeReachability>();
    p->audioDevices = std::make_unique<FakeAudioDevices>();
    p->microphone = std::make_unique<FakeMicrophoneAuthorization>();
    p->workspace = std::make_unique<FakeWorkspace>();
    p->clipboard = std::make_unique<FakeClipboard>();
    p->textInserter = std::make_unique<TextInserter>(*p->clipboard, *p->keySynthesizer);
    return p;
}
