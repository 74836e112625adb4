#include "platform/Platform.h"

#include "platform/TrayStatusItem.h"
#include "platform/XdgAutostartLoginItem.h"
#include "platform/fake/FakeKeySynthesizer.h"
#include "platform/fake/FakeKeyTap.h"
#include "platform/fake/FakeLoginItem.h"
#include "platform/fake/FakeStatusItem.h"
#include "platform/x11/X11KeyTap.h"
#include "platform/x11/XTestKeySynthesizer.h"

std::unique_ptr<Platform> Platform::createDesktop()
{
    auto p = std::make_unique<Platform>();
    p->keyTap = std::make_unique<X11KeyTap>();
    p->keySynthesizer = std::make_unique<XTestKeySynthesizer>();
    p->loginItem = std::make_unique<XdgAutostartLoginItem>();
    p->statusItem = std::make_unique<TrayStatusItem>();
    return p;
}

std::unique_ptr<Platform> Platform::createFake()
{
    auto p = std::make_unique<Platform>();
    p->keyTap = std::make_unique<FakeKeyTap>();
    p->keySynthesizer = std::make_unique<FakeKeySynthesizer>();
    p->loginItem = std::make_unique<FakeLoginItem>();
    p->statusItem = std::make_unique<FakeStatusItem>();
    return p;
}
