// The USB scan on libudev over umockdev devices: which devices are the mouse, and what
// plugging, unplugging and changing them does to the stored serial number, its
// notification and the key capture.
#include "app/AppDelegate.h"
#include "doubles/FakeKeyTap.h"
#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/linux/UdevUsbDeviceList.h"
#include "support/TestHome.h"
#include "support/Wait.h"

#include <umockdev.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Key under which the scan's serial number is read back from the standard user defaults. While the
// key is absent, stored() returns a null QString.
const QString kSerialKey = QStringLiteral("MouseSerialNumber");
// The fixture observes this notification name. Each post only increments `changes`, so the tests
// count posts and never look at their payload.
const QString kChanged = QStringLiteral("MouseSerialNumberChangeNSNotificationCenter");

// A private sysfs with USB devices, seen by libudev through umockdev's preload.
class UsbTestbed
{
public:
    // Each fixture gets a fresh testbed, so devices plugged in one test are gone in the next.
    // Copying is deleted so the GObject reference is released exactly once, in the destructor.
    UsbTestbed() : m_testbed(umockdev_testbed_new()) {}
    ~UsbTestbed() { g_object_unref(m_testbed); }
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // A USB device; attributes given as null are left out. Answers its sysfs path.
    QByteArray plug(const char* name, const char* product, const char* vendor, const char* productId,
                    const char* serial, const char* devtype = "usb_device")
    {
        // umockdev takes attributes as one flat, null-terminated list of name/value pairs.
        // Skipping null values leaves an attribute out entirely rather than setting it empty. For
        // example, plug(name, nullptr, "0B57", "5678", "SN-0042") yields
        // {"idVendor","0B57","idProduct","5678","serial","SN-0042",nullptr}.
        std::vector<const char*> attributes;
        const auto add = [&attributes](const char* key, const char* value) {
            if (value) {
                attributes.push_back(key);
                attributes.push_back(value);
            }
        };
        add("product", product);
        add("idVendor", vendor);
        add("idProduct", productId);
        add("serial", serial);
        // The C API finds the end of the pair list by this terminator; without it the call would
        // read past the vector.
        attributes.push_back(nullptr);
        // DEVTYPE is a udev property, not a sysfs attribute, so it goes in the second list. The
        // match table uses it to give a usb_interface the same ids as the mouse.
        const char* properties[] = {"DEVTYPE", devtype, nullptr};
        // With no parent, every plugged device sits directly in the "usb" subsystem. The returned
        // path belongs to the caller, hence the copy into QByteArray and the g_free.
        gchar* path = umockdev_testbed_add_devicev(m_testbed, "usb", name, nullptr,
                                                   const_cast<gchar**>(attributes.data()),
                                                   const_cast<gchar**>(properties));
        QByteArray result(path);
        g_free(path);
        return result;
    }
    // An input device below `parent`, with the device node /dev/input/`event` (or `node`).
    // Answers its sysfs path.
    QByteArray addInput(const QByteArray& parent, const char* name, const char* event,
                        const char* node = nullptr)
    {
        // An explicit node replaces the /dev/input/<event> name. This is how a test creates a
        // device node that is not an event device.
        const QByteArray devname = node ? QByteArray(node) : QByteArray("/dev/input/") + event;
        const char* attributes[] = {nullptr};
        const char* properties[] = {"DEVNAME", devname.constData(), nullptr};
        // Created below `parent`'s sysfs path, so libudev reports this input device as a child of
        // that USB device.
        gchar* path =
            umockdev_testbed_add_devicev(m_testbed, "input", name, parent.constData(),
                                         const_cast<gchar**>(attributes), const_cast<gchar**>(properties));
        QByteArray result(path);
        g_free(path);
        return result;
    }
    // Takes the device out of the testbed's sysfs; scans after this no longer enumerate it.
    void unplug(const QByteArray& path) { umockdev_testbed_remove_device(m_testbed, path.constData()); }
    // Changes an attribute in place, like a device whose serial changes without being replugged.
    void set(const QByteArray& path, const char* attribute, const char* value)
    {
        umockdev_testbed_set_attribute(m_testbed, path.constData(), attribute, value);
    }

private:
    UMockdevTestbed* m_testbed;
};

// The delegate on fake services except the USB devices, which come from libudev.
class UsbScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without the umockdev preload, libudev would enumerate the host's real devices. The
        // fixture therefore stops here unless the binary runs under umockdev-wrapper.
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run under umockdev-wrapper";
        platform = Platform::createFake();
        // Only the USB device list is real; every other service stays fake, which is how key
        // capture can be observed.
        platform->usbDevices = std::make_unique<UdevUsbDeviceList>();
        // The cast relies on Platform::createFake having installed a FakeKeyTap as keyTap.
        tap = static_cast<FakeKeyTap*>(platform->keyTap.get());
        delegate = std::make_unique<AppDelegate>(*platform);
        // Counts every post of kChanged from this point on, so each test compares `changes`
        // against the posts it expects so far.
        NotificationCenter::defaultCenter().addObserver(&observer, kChanged,
                                                        [this](const Notification&) { ++changes; });
    }

    // One scan and the key-capture work it queues.
    void scan()
    {
        // installCount only reflects this scan once waitForQueued has run the work the scan
        // queued. The ASSERT aborts the test if that never happens.
        delegate->getUSBHardwareInfo();
        ASSERT_TRUE(waitForQueued());
    }
    QString stored() const { return UserDefaults::standardUserDefaults().stringForKey(kSerialKey); }

    // Declared first, so it is constructed before, and destroyed after, every other member.
    TestHome home;
    UsbTestbed testbed;
    std::unique_ptr<Platform> platform;
    FakeKeyTap* tap = nullptr;
    std::unique_ptr<AppDelegate> delegate;
    QObject observer;
    int changes = 0;
};

// One row of the match table. The three id strings become sysfs attributes (null leaves one out),
// devtype becomes the DEVTYPE property, and isMouse is the expected verdict.
struct MatchCase
{
    const char* what;
    const char* product;
    const char* vendor;
    const char* productId;
    const char* devtype;
    bool isMouse;
};

class UsbScanMatch : public UsbScan, public ::testing::WithParamInterface<MatchCase>
{
};

} // namespace

TEST_P(UsbScanMatch, TheMouseIsFoundByNameOrIds)
{
    const MatchCase& c = GetParam();
    // The same serial is used in every case, so any stored value can only have come from this one
    // device.
    testbed.plug("1-3", c.product, c.vendor, c.productId, "SN-0042", c.devtype);
    scan();
    // A match has three effects: the serial is stored, one notification is posted and the capture
    // is installed once. A non-match has none of them.
    if (c.isMouse) {
        EXPECT_EQ(stored(), QStringLiteral("SN-0042"));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(tap->installCount, 1);
    } else {
        EXPECT_TRUE(stored().isNull());
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(tap->installCount, 0);
    }
}

// Taken together, the rows expect these rules. The product name matches inside a longer word but
// is case-sensitive. Vendor ids match in either case. Product ids match as text, so "1777" does
// not stand for 6007. Only a usb_device counts, never an interface carrying the same ids.
INSTANTIATE_TEST_SUITE_P(
    Devices, UsbScanMatch,
    ::testing::Values(
        MatchCase{"name", "Vexo Voice Mouse", "1234", "5678", "usb_device", true},
        MatchCase{"name inside a word", "KXVexoM1", "1234", "5678", "usb_device", true},
        MatchCase{"name in lower case", "vexo mouse", "1234", "5678", "usb_device", false},
        MatchCase{"vendor 0931", "Receiver", "0931", "5678", "usb_device", true},
        MatchCase{"vendor 0b57", "Receiver", "0b57", "5678", "usb_device", true},
        MatchCase{"vendor 0B57 upper case", nullptr, "0B57", "5678", "usb_device", true},
        MatchCase{"product 6007", "Receiver", "1234", "6007", "usb_device", true},
        MatchCase{"product 700a", "Receiver", "1234", "700a", "usb_device", true},
        MatchCase{"product 1777 (6007 decimal)", "Receiver", "1234", "1777", "usb_device", false},
        MatchCase{"another mouse", "USB Optical Mouse", "046d", "c077", "usb_device", false},
        MatchCase{"no attributes", nullptr, nullptr, nullptr, "usb_device", false},
        MatchCase{"ids not hexadecimal", "Receiver", "x931", "6OO7", "usb_device", false},
        MatchCase{"an interface of the mouse", "Vexo Voice Mouse", "0931", "6007", "usb_interface", false}),
    [](const ::testing::TestParamInfo<MatchCase>& info) {
        // gtest only accepts parameter names made of letters, digits and underscores. For example,
        // "vendor 0B57 upper case" becomes "vendor_0B57_upper_case".
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(UsbScan, PluggingUnpluggingAndChangingTheMouse)
{
    // A scan with no devices sets the baseline: nothing stored, nothing posted, nothing installed.
    scan();
    EXPECT_TRUE(stored().isNull());
    EXPECT_EQ(tap->installCount, 0) << "no mouse: the key capture is left as it is";

    const QByteArray mouse = testbed.plug("1-1", "Vexo Voice Mouse", "0931", "6007", "A-1");
    scan();
    EXPECT_EQ(stored(), QStringLiteral("A-1"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tap->installCount, 1);
    // Stored for the next start as well.
    EXPECT_EQ(UserDefaults(UserDefaults::standardUserDefaults().filePath()).stringForKey(kSerialKey),
              QStringLiteral("A-1"));

    // Two more scans of the unchanged mouse move installCount from 1 to 3 while `changes` stays 1.
    // The post depends on a new value; the reinstallation does not.
    scan();
    scan();
    EXPECT_EQ(changes, 1) << "the same mouse again posts nothing";
    EXPECT_EQ(tap->installCount, 3) << "but the key capture is put back at every scan";

    // With the mouse gone, installCount stays at 3 across the scan, so a scan that finds no mouse
    // installs nothing.
    testbed.unplug(mouse);
    scan();
    EXPECT_EQ(stored(), QStringLiteral("A-1")) << "unplugging keeps the serial number";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tap->installCount, 3);

    // Same port "1-1" but a different serial, so the replacement mouse counts as a change and
    // causes the second post.
    const QByteArray other = testbed.plug("1-1", "Vexo Voice Mouse", "0931", "6007", "B-2");
    scan();
    EXPECT_EQ(stored(), QStringLiteral("B-2"));
    EXPECT_EQ(changes, 2);

    // An attribute change without replugging is also seen. `changes` goes to 3, and installCount
    // goes from 4 (after the B-2 scan) to 5.
    testbed.set(other, "serial", "C-3");
    scan();
    EXPECT_EQ(stored(), QStringLiteral("C-3"));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(tap->installCount, 5);

    // An empty serial is treated like no mouse: nothing is stored, posted or installed, and
    // installCount stays at 5.
    testbed.set(other, "serial", "");
    scan();
    EXPECT_EQ(stored(), QStringLiteral("C-3")) << "an empty serial number changes nothing";
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(tap->installCount, 5) << "nor is the key capture put back";
}

TEST_F(UsbScan, WithSeveralMiceTheFirstFoundStays)
{
    // Neither the non-matching keyboard nor the matching mouse with an empty serial may win, so
    // the stored value has to come from "1-3" or "1-4".
    testbed.plug("1-1", "Keyboard", "046d", "c31c", "KB-9");
    testbed.plug("1-2", "Vexo Voice Mouse", "0931", "6007", "");
    testbed.plug("1-3", "Vexo Voice Mouse", "0931", "6007", "FIRST");
    testbed.plug("1-4", "Vexo Voice Mouse", "0b57", "700a", "SECOND");
    // Three scans test stability: if the scan kept the last mouse it finds, the stored value would
    // end as SECOND.
    for (int i = 0; i < 3; ++i)
        scan();
    EXPECT_EQ(stored(), QStringLiteral("FIRST"));
    EXPECT_EQ(changes, 1) << "the serial number does not flip between the two mice";
    EXPECT_EQ(tap->installCount, 3) << "one reinstallation per scan, not one per mouse";
}

// The key capture is told the event nodes of the mouse's own input devices, found below
// the USB device the scan identifies; a keyboard's nodes are never among them.
TEST_F(UsbScan, TheKeyCaptureIsToldTheMousesInputDevices)
{
    // The keyboard has its own event3 node and is plugged first, so that node exists during every
    // later scan.
    const QByteArray keyboard = testbed.plug("1-1", "Keyboard", "046d", "c31c", "KB-9");
    testbed.addInput(keyboard, "input3", "event3");
    scan();
    EXPECT_TRUE(tap->mouseDeviceNodes().isEmpty()) << "no mouse yet";

    const QByteArray mouse = testbed.plug("1-2", "Vexo Voice Mouse", "0931", "6007", "A-1");
    // `keys` is kept because the legacy node created next hangs below input7, one level deeper
    // than the mouse's direct children.
    const QByteArray keys = testbed.addInput(mouse, "input7", "event7");
    testbed.addInput(mouse, "input8", "event8");
    // A node below the mouse that is no event device (a legacy mouse node) is not a source.
    testbed.addInput(keys, "mouse2", nullptr, "/dev/input/mouse2");
    scan();
    EXPECT_EQ(tap->installCount, 1);
    // Only the event nodes below the mouse are expected, in this order; the keyboard's event3 and
    // the legacy mouse2 node are both absent.
    EXPECT_EQ(tap->mouseDeviceNodes(), (QStringList{"/dev/input/event7", "/dev/input/event8"}));

    // Unplugged: the next installation takes the keys from every keyboard again.
    testbed.unplug(mouse);
    // Here checkKeyCode, not a scan, triggers the next installation. installCount goes from 1 to
    // 2, and the node list is empty again.
    delegate->checkKeyCode();
    EXPECT_EQ(tap->installCount, 2);
    EXPECT_TRUE(tap->mouseDeviceNodes().isEmpty());
}
