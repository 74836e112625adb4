/*
 * Builds a Platform whose services, slot by slot, are the test doubles, so application code can
 * run against scripted fakes instead of a desktop, sound server or network. The one real part is
 * the TextInserter, which is built over the fake clipboard and the fake key synthesizer, so
 * whatever it pastes lands in those two doubles where a test can read it.
 */
#include "platform/Platform.h"

#include "doubles/FakeAudioCapture.h"
#include "doubles/FakeAudioDevices.h"
#include "doubles/FakeAudioRecorderBackend.h"
#include "doubles/FakeClipboard.h"
#include "doubles/FakeFocusedWindow.h"
#include "doubles/FakeGlobalMouseMonitor.h"
#include "doubles/FakeKeySynthesizer.h"
#include "doubles/FakeKeyTap.h"
#include "doubles/FakeKeychainStore.h"
#include "doubles/FakeLoginItem.h"
#include "doubles/FakeMainQueue.h"
#include "doubles/FakeMicrophoneAuthorization.h"
#include "doubles/FakeOpenPanel.h"
#include "doubles/FakePrimarySelection.h"
#include "doubles/FakeReachability.h"
#include "doubles/FakeStatusItem.h"
#include "doubles/FakeUsbDeviceList.h"
#include "doubles/FakeWebViewFactory.h"
#include "doubles/FakeWorkspace.h"

std::unique_ptr<Platform> Platform::createFake()
{
    auto p = std::make_unique<Platform>();
    p->mainQueue = std::make_unique<FakeMainQueue>();
    p->keyTap = std::make_unique<FakeKeyTap>();
    p->keySynthesizer = std::make_unique<FakeKeySynthesizer>();
    p->loginItem = std::make_unique<FakeLoginItem>();
    p->statusItem = std::make_unique<FakeStatusItem>();
    p->audioRecorder = std::make_unique<FakeAudioRecorderBackend>();
    p->audioCapture = std::make_unique<FakeAudioCapture>();
    p->usbDevices = std::make_unique<FakeUsbDeviceList>();
    p->reachability = std::make_unique<FakeReachability>();
    p->audioDevices = std::make_unique<FakeAudioDevices>();
    p->microphone = std::make_unique<FakeMicrophoneAuthorization>();
    p->openPanel = std::make_unique<FakeOpenPanel>();
    p->workspace = std::make_unique<FakeWorkspace>();
    p->webViews = std::make_unique<FakeWebViewFactory>();
    p->clipboard = std::make_unique<FakeClipboard>();
    p->keychain = std::make_unique<FakeKeychainStore>();
    // The inserter is built by dereferencing the clipboard and key synthesizer set above, so those
    // two lines must come first; dereferencing an empty unique_ptr here would be undefined.
    p->textInserter = std::make_unique<TextInserter>(*p->clipboard, *p->keySynthesizer);
    p->mouseMonitor = std::make_unique<FakeGlobalMouseMonitor>();
    p->primarySelection = std::make_unique<FakePrimarySelection>();
    p->focusedWindow = std::make_unique<FakeFocusedWindow>();
    return p;
}
