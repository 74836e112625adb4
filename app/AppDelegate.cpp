/*
 * Runs the application's start-up and activation work. It builds the main window, the status-item
 * popover and the main view, starts the reachability, country and version look-ups, and keeps the
 * feature-key tap and the global mouse monitors installed. Feature keys reach
 * postNotificationWithKeyCode through the key-tap filter and are posted as notifications only
 * while isNetwork holds. A left drag that ends where it was last seen, far enough from its
 * mouse-down, triggers a delayed PRIMARY read that opens a translation icon at the pointer, hidden
 * five seconds later. Each notice closes its predecessor before a new one opens.
 */
#include "app/AppDelegate.h"

#include "app/RQFeatureKeyEvent.h"
#include "app/RQVexoMainViewController.h"
#include "platform/Platform.h"
#include "platform/UsbDeviceInfo.h"
#include "platform/foundation/ContainerPaths.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/NamedImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/net/RQCommonExecutor.h"
#include "services/net/RQCountriesCodeResult.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/RQLanguagePairDefaults.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQAppAdaptWindowController.h"
#include "ui/windows/RQFoundationListViewController.h"
#include "ui/windows/RQWorldTranslationWindow.h"
#include "ui/windows/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>

// lcStartup passes only warnings by default, so the numbered start-up step messages, which are
// debug messages, stay hidden until that category is enabled.
Q_LOGGING_CATEGORY(lcApp, "vexo.app")
Q_LOGGING_CATEGORY(lcStartup, "vexo.startup", QtWarningMsg)
// Lines that carry the selected text are debug lines, off unless asked for.
Q_LOGGING_CATEGORY(lcWordPick, "vexo.word", QtInfoMsg)

namespace {

// Set near the middle of applicationDidFinishLaunching and read through shared(). The destructor
// clears it only while it still points to that delegate.
AppDelegate* g_delegate = nullptr;

// Stored under k_firstUse together with the first-run defaults. Any other stored value makes
// initBaseData clear the whole persistent domain.
const QString kFirstUseMarker = QStringLiteral("第一次已经初始化");
// Passed to the login-item service only when both loSwitchOn and k_appListSwitchOn are true.
const QString kLoginHelper = QStringLiteral("com.vexo.kx.helper");

// Feature keys 79, 80 and 90 as one mask over the codes 79 to 90.
constexpr quint32 kFeatureMask = (1u << 0) | (1u << 1) | (1u << 11);

bool isFeatureKey(quint16 keyCode, quint32 type)
{
    // Only event types 10 and 11 are accepted. Any other type returns false before the key code is
    // looked at.
    if (type != 10 && type != 11)
        return false;
    // The key code becomes a bit index counted from 79. For example, 80 gives bit 1, which is in
    // the mask, while 85 gives bit 6, which is not. 78 gives -1 and 91 gives 12, and the range
    // test rejects both before the shift, so the shift never gets a negative or oversized count.
    const int bit = int(keyCode) - 79;
    return bit >= 0 && bit <= 11 && (kFeatureMask & (1u << bit));
}

// The desktop session is a Wayland one, as its environment says.
bool waylandSession()
{
    // A non-empty WAYLAND_DISPLAY is enough. Otherwise XDG_SESSION_TYPE must equal "wayland" in
    // any letter case, and an unset type reads as an empty string and fails.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) ==
               0;
}

} // namespace

// Builds the fixed-size window without showing it. Its zero-margin layout receives the main view
// later, in applicationDidFinishLaunching.
AppDelegate::AppDelegate(Platform& platform, QObject* parent) : QObject(parent), m_platform(platform)
{
    m_window = std::make_unique<QWidget>();
    m_window->setWindowTitle(QStringLiteral("Vexo Mouse"));
    m_window->setObjectName(QStringLiteral("mainWindow"));
    m_window->setFixedSize(860, 600);
    m_window->setWindowIcon(NamedImage::icon(QStringLiteral("app_icon")));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);

    // Every tapped key goes through postNotificationWithKeyCode, whose true result marks the key
    // as a feature key.
    m_platform.keyTap->setFilter(
        [this](quint16 keyCode, quint32 type) { return postNotificationWithKeyCode(keyCode, type); });
    // Any state other than active clears m_active, so the next activation runs
    // applicationDidBecomeActive exactly once. Repeated active signals while already active do
    // nothing.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            m_active = false;
            return;
        }
        if (!m_active)
            applicationDidBecomeActive();
    });
}

// QPointer members turn null when their window is deleted elsewhere, so the checks skip those. The
// last three are deleted without a check, since deleting a null pointer does nothing.
AppDelegate::~AppDelegate()
{
    if (g_delegate == this)
        g_delegate = nullptr;
    if (RQAppAdaptWindow)
        delete RQAppAdaptWindow.data();
    if (m_trustNotice)
        delete m_trustNotice.data();
    for (const QPointer<RQAppAdaptWindowController>& notice : std::as_const(m_reachabilityNotices)) {
        if (notice)
            delete notice.data();
    }
    if (versionwindow)
        delete versionwindow.data();
    for (RQAppAdaptWindowController* notice :
         {m_unwritableSettingsNotice.data(), m_unreadSettingsNotice.data(), m_waylandNotice.data()})
        delete notice;
}

// Returns null until the delegate-reference step of applicationDidFinishLaunching, and again after
// that delegate is destroyed.
AppDelegate* AppDelegate::shared()
{
    return g_delegate;
}

// The steps run in a fixed order, each announced on lcStartup. The write-failure handler comes
// first so every later write is covered, and the main view is added before the window is shown.
// The first activation is deferred to the event loop.
void AppDelegate::applicationDidFinishLaunching()
{
    // Folders made by an earlier version, or by hand, may be open to others.
    ContainerPaths::tightenPrivateFolders();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The first write that fails is told once, from the event loop: it may fail in the
    // middle of any step.
    QPointer<AppDelegate> self(this);
    // The handler may run inside any defaults write, so it only schedules the notice. Both the
    // handler and the timer check self, so a delegate destroyed in between is never touched.
    defaults.setWriteFailureHandler([self](const DefaultsWriteFailure& failure) {
        if (self)
            QTimer::singleShot(0, self, [self, failure]() {
                if (self)
                    self->showUnwritableSettingsNotice(failure);
            });
    });

    qCDebug(lcStartup) << "1 login item";
    // The power-up switch of the settings has the last word.
    if (defaults.boolForKey(QStringLiteral("loSwitchOn")) &&
        defaults.boolForKey(QStringLiteral("k_appListSwitchOn")))
        m_platform.loginItem->setEnabled(kLoginHelper, true);

    qCDebug(lcStartup) << "2 network flag";
    // The network is taken as available until reachability reports kUnknown or kNotReachable.
    // postNotificationWithKeyCode reads this flag for every feature key.
    isNetwork = true;

    qCDebug(lcStartup) << "3 reachability";
    getNetworkState();

    qCDebug(lcStartup) << "4 clear log";
    RQVexoLogManager::remove();

    qCDebug(lcStartup) << "5 interface language";
    // The interface language is settled before the status item, the popover and any notice are
    // built, so their localized strings use it.
    RQChangeLanguage::initUserLanguage();
    RQChangeLanguage::setUserLanguage(RQChangeLanguage::userLanguage());

    qCDebug(lcStartup) << "6 status item";
    showPopView();

    qCDebug(lcStartup) << "7 version check";
    // Automatic update switched off in the settings: no look-up at start.
    const QVariant update = defaults.objectForKey(QStringLiteral("updateSwitchOn"));
    // An absent key counts as on, so only a stored false skips checkVersion. On a first run
    // initBaseData has not stored the key yet, so the check runs.
    if (!update.isValid() || defaults.boolForKey(QStringLiteral("updateSwitchOn")))
        checkVersion();

    qCDebug(lcStartup) << "8 delegate reference";
    g_delegate = this;
    dragEvent.reset();

    qCDebug(lcStartup) << "9 first-run defaults";
    // initBaseData may clear every persistent setting. Because it runs after the login-item and
    // update steps, those two steps saw the settings as they were before any reset.
    initBaseData();

    qCDebug(lcStartup) << "10 country check";
    // The answer arrives later; countryAnswered then rewrites the language pairs, the dictation
    // and search-engine defaults, and K_IpLocation.
    checkCountry();

    qCDebug(lcStartup) << "11 main view";
    m_mainViewController = std::make_unique<RQVexoMainViewController>(m_platform);
    m_window->layout()->addWidget(m_mainViewController.get());

    qCDebug(lcStartup) << "12 log paths";
    // The log file sits in the last documents directory and the recordings in the first. With a
    // single directory, both log lines name the same folder.
    const QStringList documents = ContainerPaths::documentsDirectories();
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("日志路径--%1 \n").arg(QStringLiteral("%1/logFile.txt").arg(documents.last())));
    RQVexoLogManager::setLogWithLog(QStringLiteral("录音文件路径--%1 \n").arg(documents.first()));

    qCDebug(lcStartup) << "13 audio devices";
    updateDeviceList();

    qCDebug(lcStartup) << "14 usb timer";
    // The timer is parented to the delegate. Every five seconds getUSBHardwareInfo rescans, and a
    // mouse with a serial number re-arms key capture and the mouse monitors.
    usbchecktimer = new QTimer(this);
    usbchecktimer->setInterval(5000);
    connect(usbchecktimer, &QTimer::timeout, this, &AppDelegate::getUSBHardwareInfo);
    usbchecktimer->start();

    m_window->show();
    // showUnreadSettingsNotice dereferences unreadAtStart() without checking, so it must only be
    // called behind this test. By now initBaseData has already set m_settingsReset, which the
    // notice reports.
    if (defaults.unreadAtStart())
        showUnreadSettingsNotice();
    if (waylandSession())
        showWaylandSessionNotice();
    // A launched application becomes active once; later activations come from the
    // window system.
    QTimer::singleShot(0, this, [this]() {
        // The window system may already have activated the application, in which case m_active is
        // set and this call is skipped.
        if (!m_active)
            applicationDidBecomeActive();
    });
}

void AppDelegate::applicationDidBecomeActive()
{
    // m_active is set at once, before the deferred work, so neither the state handler nor the
    // start-up timer can start a second run.
    m_active = true;
    QTimer::singleShot(0, this, [this]() {
        // The once-per-activation guards of the trust and key-held notices are reset before
        // checkKeyCode may show those notices again.
        m_trustNoticeShown = false;
        m_heldNoticeKeys.clear();
        checkKeyCode();
        addEvent();
        getAudioAuthentication();
        getUSBHardwareInfo();
    });
}

// The argument is ignored. The window is always shown normal, raised and activated, and true is
// returned.
bool AppDelegate::applicationShouldHandleReopen(bool)
{
    // A window that was minimised or unmapped behind Qt's back is mapped afresh.
    if (m_window->isVisible() && m_window->windowHandle() && !m_window->windowHandle()->isExposed())
        m_window->hide();
    // After the hide above, showNormal maps the window again, so an unexposed window comes back on
    // screen.
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

// Called once, from applicationDidFinishLaunching. It sets the status icon, builds a new popover
// around the list menu and shows popovers on status-item clicks.
void AppDelegate::showPopView()
{
    m_platform.statusItem->setImage(NamedImage::icon(QStringLiteral("bar_icon")));
    m_popover = std::make_unique<Popover>();
    auto* menu = new RQFoundationListViewController();
    menu->setWebViews(m_platform.webViews.get(), m_platform.workspace.get());
    menu->setMainWindow(m_window.get());
    m_popover->setContentWidget(menu);
    connect(m_platform.statusItem.get(), &StatusItem::clicked, this, &AppDelegate::showMyPopover);
    m_platform.statusItem->show();
}

void AppDelegate::showMyPopover()
{
    QRect anchor = m_platform.statusItem->geometry();
    // When the status item reports an empty geometry, a 1×1 rectangle at the pointer anchors the
    // popover instead.
    if (anchor.isEmpty())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    m_popover->showRelativeToRect(anchor);
}

void AppDelegate::checkKeyCode()
{
    KeyTap& tap = *m_platform.keyTap;
    // Without trust, both the notice and the privacy window open, and nothing is installed.
    if (!tap.isTrusted()) {
        showNoTrustNotice();
        showVexoPrivatilyWindow();
        return;
    }
    // The mouse's keys are taken from its own input devices when they can be told; it may
    // have been plugged in, or out, since the last installation.
    tap.setMouseDeviceNodes(mouseInputNodes());
    // The device nodes are set before install, so the tap listens on the mouse attached now.
    const bool installed = tap.install();
    const QStringList held = tap.heldElsewhere();
    // A report of held keys takes priority over the plain failure notice. An empty held list
    // clears m_heldNoticeKeys, so the same keys held again later are reported anew.
    if (!held.isEmpty())
        showKeyHeldNotice(held, tap.heldShortcuts());
    else if (!installed)
        showNoTrustNotice();
    if (held.isEmpty())
        m_heldNoticeKeys.clear();
}

// Returns true for every feature key, whether it is posted or not, and false for anything else.
bool AppDelegate::postNotificationWithKeyCode(quint16 keyCode, quint32 eventType)
{
    if (!isFeatureKey(keyCode, eventType))
        return false;
    if (isNetwork) {
        // Dropping the last drag means a mouse-up after a feature key cannot complete a word pick.
        dragEvent.reset();
        NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("KeyNSNotificationCenter"), nullptr,
            RQFeatureKeyEvent::withKeyCode(keyCode, eventType).toUserInfo());
    } else {
        showNoNetworkNotice();
    }
    return true;
}

void AppDelegate::showNoNetworkNotice()
{
    // Any earlier network notice still open is closed first, so only the newest one shows.
    if (RQAppAdaptWindow)
        RQAppAdaptWindow->close();
    RQAppAdaptWindow = RQAppAdaptWindowController::openNotice(
        RQChangeLanguage::localizedString(QStringLiteral("networksoundnolinkString")), m_window.get());
}

// Without a usable X11 display the keys cannot be captured: say so once per
// activation, not at every USB scan.
void AppDelegate::showNoTrustNotice()
{
    // m_trustNoticeShown is cleared on each activation by applicationDidBecomeActive.
    if (m_trustNoticeShown)
        return;
    m_trustNoticeShown = true;
    const QString text = RQChangeLanguage::localizedString(QStringLiteral("keycapture_x11_requiredString"));
    qCWarning(lcApp).noquote()
        << "global feature keys need an X11 session with the XTEST and XInput extensions";
    RQVexoLogManager::setLogWithLog(QStringLiteral("global feature keys need an X11 session"));
    // m_trustNotice is shared with showKeyHeldNotice, so each of these notices replaces the other.
    if (m_trustNotice)
        m_trustNotice->close();
    m_trustNotice = RQAppAdaptWindowController::openNotice(text, m_window.get());
}

QStringList AppDelegate::mouseInputNodes()
{
    QStringList nodes;
    // A failed scan gives no list, and value_or turns that into an empty node list.
    // getUSBHardwareInfo instead returns early on a failed scan.
    const std::optional<QList<UsbDeviceInfo>> list = m_platform.usbDevices->usbDevices();
    for (const UsbDeviceInfo& device : list.value_or(QList<UsbDeviceInfo>())) {
        if (isVexoMouse(device))
            nodes << device.inputNodes;
    }
    return nodes;
}

// Another program holds some of the feature keys: name them, and the desktop's shortcuts
// to change, once per activation unless the keys change.
void AppDelegate::showKeyHeldNotice(const QStringList& keys, const QStringList& shortcuts)
{
    // The lists are compared in order, so the same keys reported in another order count as a
    // change.
    if (keys == m_heldNoticeKeys)
        return;
    m_heldNoticeKeys = keys;
    const QString names = keys.join(QStringLiteral(", "));
    // A shortcut named as desktops name it in their keyboard settings ("microphone mute"),
    // with the symbol it is bound to.
    QStringList desktopNames;
    // When the tap reports no shortcuts, the key names are used instead. For example, "Ctrl+F9"
    // gives the symbol F9 and the lookup key keycapture_keysym_F9String. If the lookup returns
    // that key unchanged, the shortcut is shown bare; otherwise it is shown as "name (Ctrl+F9)".
    for (const QString& shortcut : shortcuts.isEmpty() ? keys : shortcuts) {
        const QString symbol = shortcut.section(u'+', -1);
        const QString key = QStringLiteral("keycapture_keysym_%1String").arg(symbol);
        const QString name = RQChangeLanguage::localizedString(key);
        desktopNames << (name == key ? shortcut : QStringLiteral("%1 (%2)").arg(name, shortcut));
    }
    const QString desktop = desktopNames.join(QStringLiteral(", "));
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("feature keys held by another program: %1; its shortcuts: %2").arg(names, desktop));
    if (m_trustNotice)
        m_trustNotice->close();
    m_trustNotice = RQAppAdaptWindowController::openNotice(
        FoundationText::format(RQChangeLanguage::localizedString(QStringLiteral("keycapture_key_heldString")),
                               {names, desktop}),
        m_window.get());
}

// In a Wayland session the application runs through XWayland, where the feature keys are
// seen only while a window of an X11 program has the focus: say so once per start.
void AppDelegate::showWaylandSessionNotice()
{
    qCWarning(lcApp).noquote() << "a Wayland session: the feature keys reach the application only while a "
                                  "window of an X11 program has the focus";
    RQVexoLogManager::setLogWithLog(QStringLiteral("Wayland session: feature keys only over X11 windows"));
    // This notice has its own pointer, so it can stay open beside the trust or key-held notice.
    if (m_waylandNotice)
        m_waylandNotice->close();
    m_waylandNotice = RQAppAdaptWindowController::openNotice(
        RQChangeLanguage::localizedString(QStringLiteral("keycapture_wayland_sessionString")),
        m_window.get());
}

namespace {

QString localized(const char* key)
{
    // The key is read as Latin-1, which is enough for the ASCII keys passed here.
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

const char* unwritableKey(DefaultsWriteFailure::Reason reason)
{
    // Reason::Other breaks out of the switch and gets the generic key.
    switch (reason) {
    case DefaultsWriteFailure::Reason::FolderInPlace:
        return "defaults_unwritable_folderInPlaceString";
    case DefaultsWriteFailure::Reason::FileDenied:
        return "defaults_unwritable_fileDeniedString";
    case DefaultsWriteFailure::Reason::FolderDenied:
        return "defaults_unwritable_folderDeniedString";
    case DefaultsWriteFailure::Reason::ReadOnlyDisk:
        return "defaults_unwritable_readOnlyDiskString";
    case DefaultsWriteFailure::Reason::Other:
        break;
    }
    return "defaults_unwritable_otherString";
}

// The settings a notice names, the first few of a long list.
QString namesOf(const QStringList& settings)
{
    constexpr qsizetype kShown = 6;
    // For example, eight settings give the first six joined by commas plus a trailing ellipsis. An
    // empty list gives an empty string.
    QString names = settings.first(std::min(settings.size(), kShown)).join(QStringLiteral(", "));
    if (settings.size() > kShown)
        names += QStringLiteral(", …");
    return names;
}

} // namespace

// The settings cannot be kept: what the pages show holds until the application quits.
void AppDelegate::showUnwritableSettingsNotice(const DefaultsWriteFailure& failure)
{
    RQVexoLogManager::setLogWithLog(
        QStringLiteral("settings cannot be written to %1: %2").arg(failure.filePath, failure.describe()));
    // "%@" in the reason's text is replaced by the file path, and the in-effect sentence follows
    // on its own line.
    const QString text =
        localized(unwritableKey(failure.reason)).replace(QStringLiteral("%@"), failure.filePath) + u'\n' +
        localized("defaults_unwritable_inEffectString");
    if (m_unwritableSettingsNotice)
        m_unwritableSettingsNotice->close();
    m_unwritableSettingsNotice = RQAppAdaptWindowController::openNotice(text, m_window.get());
}

// The start did not read the whole settings file: where, what became of the file, and
// what is not as the file said.
void AppDelegate::showUnreadSettingsNotice()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The caller has already checked that unreadAtStart() is set.
    const DefaultsFileFormat::Unread& unread = *defaults.unreadAtStart();
    const QString copy = defaults.unreadCopy();
    QStringList parts;
    parts << FoundationText::format(localized("defaults_unread_string"),
                                    {defaults.filePath(), QString::number(unread.line)});
    // An empty unreadCopy means no copy of the file exists, and the notice says so instead of
    // naming one.
    parts << (copy.isEmpty() ? localized("defaults_unread_noCopyString")
                             : localized("defaults_unread_copyString").replace(QStringLiteral("%@"), copy));
    // A full reset from initBaseData is reported ahead of the individual settings, so the named
    // list appears only when no reset happened.
    if (m_settingsReset)
        parts << localized("defaults_unread_resetAllString");
    else if (!unread.settings.isEmpty())
        parts << localized("defaults_unread_resetSomeString")
                     .replace(QStringLiteral("%@"), namesOf(unread.settings));
    else
        parts << localized("defaults_unread_resetNoneString");
    RQVexoLogManager::setLogWithLog(QStringLiteral("settings file %1 not read whole from line %2, copy %3")
                                        .arg(defaults.filePath())
                                        .arg(unread.line)
                                        .arg(copy.isEmpty() ? QStringLiteral("(none)") : copy));
    if (m_unreadSettingsNotice)
        m_unreadSettingsNotice->close();
    m_unreadSettingsNotice = RQAppAdaptWindowController::openNotice(parts.join(u'\n'), m_window.get());
}

// There are two separate tests. Any stored value other than the marker, absent included, clears
// the domain and resets the interface language. The defaults are written only when the key was
// absent before that clear. So a wrong marker only clears in this run, and the next start finds
// the key absent and writes the defaults.
void AppDelegate::initBaseData()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant marker = defaults.objectForKey(QStringLiteral("k_firstUse"));
    qCInfo(lcApp).noquote() << QStringLiteral("firt use--%1").arg(FoundationText::describe(marker));
    // This is read before the clear below, so it reflects the file as it was at start.
    const bool absent = !marker.isValid();
    if (defaults.stringForKey(QStringLiteral("k_firstUse")) != kFirstUseMarker) {
        m_settingsReset = true;
        defaults.removePersistentDomain();
        RQChangeLanguage::initUserLanguage();
        RQChangeLanguage::setUserLanguage(RQChangeLanguage::userLanguage());
    }
    // Only the first AppleLanguages entry is used; an empty list yields an empty string for
    // firstRunRow.
    const QString system = defaults.stringArrayForKey(QStringLiteral("AppleLanguages")).value(0);
    const RQLanguagePairRow row = RQLanguagePairDefaults::firstRunRow(system);
    if (!absent)
        return;
    // The pairs are not synchronized on their own. The single synchronize below writes them with
    // the switches and the marker.
    RQLanguagePairDefaults::storeWithoutSynchronize(row);
    defaults.setBool(true, QStringLiteral("updateSwitchOn"));
    defaults.setBool(true, QStringLiteral("k_appListSwitchOn"));
    defaults.setBool(true, QStringLiteral("loSwitchOn"));
    defaults.setBool(false, QStringLiteral("transformWordSwitchOn"));
    defaults.setBool(false, QStringLiteral("k_symbolSwitchOn"));
    defaults.setObject(kFirstUseMarker, QStringLiteral("k_firstUse"));
    defaults.synchronize();
    qCInfo(lcApp).noquote()
        << QStringLiteral("init language555666---%1").arg(RQChangeLanguage::userLanguage());
}

// Called from countryAnswered after K_IpLocation has been written and synchronized, so the reset
// row uses the new location.
void AppDelegate::updateLanguage()
{
    qCInfo(lcApp).noquote() << QStringLiteral("updata language---%1").arg(RQChangeLanguage::userLanguage());
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    RQLanguagePairDefaults::storeSynchronizingEachPair(
        RQLanguagePairDefaults::countryResetRow(ip, RQChangeLanguage::userLanguage()));
}

// The global mouse monitors of the word pick, replacing those installed before. (The
// platform asks nobody for permission: an X11 display is what global events need.)
void AppDelegate::addEvent()
{
    GlobalMouseMonitor::Handlers handlers;
    handlers.leftMouseDown = [this](const MouseEvent& event) { downEvent = event; };
    // Only the latest drag is kept; leftMouseUp compares against it.
    handlers.leftMouseDragged = [this](const MouseEvent& event) { dragEvent = event; };
    handlers.leftMouseUp = [this](const MouseEvent& event) { leftMouseUp(event); };
    // The warning is logged only once per run, because m_mouseMonitorWarned stays set after the
    // first failed install.
    if (!m_platform.mouseMonitor->install(std::move(handlers)) && !m_mouseMonitorWarned) {
        m_mouseMonitorWarned = true;
        qCWarning(lcWordPick) << "word translation needs an X11 display with XInput 2.2";
    }
}

// A mouse-up ends a selection when it comes exactly where the last drag was, at least
// 10 points from the mouse-down in x or y.
void AppDelegate::leftMouseUp(const MouseEvent& event)
{
    // Returning here skips the dragEvent reset at the end, so with the switch off the last drag
    // stays stored.
    if (!UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("transformWordSwitchOn")))
        return;
    // Exact comparison: QPointF's own is fuzzy.
    if (dragEvent && event.location.x() == dragEvent->location.x() &&
        event.location.y() == dragEvent->location.y()) {
        // With no mouse-down recorded, the distance is measured from (0, 0). For example, a down
        // at (100, 50) and a drag ending at (108, 62) give dx = -8 and dy = -12; |dy| ≥ 10, so the
        // pick opens. Ending at (105, 55) does not open it.
        const QPointF down = downEvent ? downEvent->location : QPointF(0, 0);
        const double dx = down.x() - dragEvent->location.x();
        const double dy = down.y() - dragEvent->location.y();
        if (std::fabs(float(dx)) >= 10.0f || std::fabs(float(dy)) >= 10.0f) {
            // downEvent is cleared only after showTranslationWindows has read its time, and the
            // order inside the block keeps it that way.
            m_platform.mainQueue->async(this, [this]() {
                sendPost();
                showTranslationWindows();
                downEvent.reset();
            });
        }
    }
    // Every mouse-up clears the drag, matched or not, so the next pick needs a fresh drag.
    dragEvent.reset();
}

// The selection is already in PRIMARY: no key is posted (a synthetic Control-C would
// interrupt the program in a terminal), and the clipboard is left to the user.
void AppDelegate::sendPost() {}

void AppDelegate::showTranslationWindows()
{
    // Old icons are closed through the main queue before the new selection is read.
    closeWorldTranslationWindows();
    qCInfo(lcWordPick).noquote() << QStringLiteral("取词？翻译窗口-----");
    // Only a selection this drag made counts: PRIMARY set at or after its mouse-down.
    const quint32 since = downEvent ? downEvent->time : 0;
    QPointer<AppDelegate> self(this);
    // The read waits 200 ms on the main queue. Its reply comes back through self, so a destroyed
    // delegate drops it.
    m_platform.mainQueue->after(200, this, [this, self, since]() {
        m_platform.primarySelection->readText(since, [self](const QString& text) {
            if (self)
                self->selectionRead(text);
        });
    });
}

QString AppDelegate::wordPickText(const QString& text)
{
    // Text no longer than kWordPickMaximumLength UTF-16 units is returned unchanged.
    if (text.size() <= kWordPickMaximumLength)
        return text;
    // A character that reaches past the bound (a letter with its marks, an emoji with
    // its modifiers, a surrogate pair) is left out whole. What follows it is needed to
    // tell where it ends; a longer run than this is cut between code points.
    constexpr qsizetype kLookAhead = 64;
    const QString head = text.left(kWordPickMaximumLength + kLookAhead);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, head);
    characters.setPosition(kWordPickMaximumLength);
    // The cut goes at the bound if that is a grapheme boundary, otherwise at the previous boundary
    // within the examined head. For example, with a bound of 100 and an emoji sequence spanning
    // units 97 to 104, 97 units are kept.
    qsizetype end = characters.isAtBoundary() ? kWordPickMaximumLength : characters.toPreviousBoundary();
    // If the previous boundary lies 64 or more units back, the cut is made at the bound itself. It
    // steps back one unit when that would leave a high surrogate without its pair.
    if (end <= kWordPickMaximumLength - kLookAhead) {
        end = kWordPickMaximumLength;
        if (text.at(end - 1).isHighSurrogate())
            --end;
    }
    return text.left(end);
}

void AppDelegate::selectionRead(const QString& selected)
{
    // A long selection (a page, a terminal's scrollback) is translated by its beginning.
    const QString text = wordPickText(selected);
    qCDebug(lcWordPick).noquote()
        << QStringLiteral("--------复制---%1").arg(text.isNull() ? QStringLiteral("(null)") : text);
    // An empty or null selection opens no icon and schedules no hiding.
    if (text.isEmpty())
        return;
    qCDebug(lcWordPick).noquote() << QStringLiteral("翻译窗口--%1---").arg(text);
    const QPoint pointer = QCursor::pos();
    // The icon is not stored here. Later it is reached only through
    // RQWorldTranslationWindow::allWindows().
    auto* icon = new RQWorldTranslationWindow(pointer, *m_platform.mainQueue, text);
    icon->orderFront();
    qCDebug(lcWordPick).noquote() << QStringLiteral("icon at %1,%2").arg(pointer.x()).arg(pointer.y());
    // Five seconds later every icon is ordered out, including icons from a later pick.
    closeWindowsWithTime(5);
}

void AppDelegate::closeWorldTranslationWindows()
{
    // The block captures nothing of the delegate and closes every icon listed when it runs.
    m_platform.mainQueue->async(this, []() {
        for (RQWorldTranslationWindow* icon : RQWorldTranslationWindow::allWindows())
            icon->close();
    });
}

void AppDelegate::closeWindowsWithTime(int seconds)
{
    // Every icon, also one that a later pick showed.
    m_platform.mainQueue->after(seconds * 1000, this, []() {
        for (RQWorldTranslationWindow* icon : RQWorldTranslationWindow::allWindows())
            icon->orderOut();
    });
}

void AppDelegate::closewordwindowsub()
{
    // Hides every icon at once, not through the main queue.
    for (RQWorldTranslationWindow* icon : RQWorldTranslationWindow::allWindows())
        icon->orderOut();
}

void AppDelegate::windowDidClose()
{
    isWorldTranslationWindow = false;
}

namespace {

// A text as "%@" of a property list shows it: bare when it is a plain word.
QString plistText(const QString& text)
{
    // A non-empty run of letters, digits and _ . $ / : - is printed bare. Anything else, the empty
    // string included, is quoted with backslashes and quotes escaped. For example, my "mic"
    // becomes "my \"mic\"".
    static const QRegularExpression bare(QStringLiteral("^[A-Za-z0-9_.$/:-]+$"));
    if (bare.match(text).hasMatch())
        return text;
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// The device list as an array of dictionaries prints, keys in order.
QString describeDevices(const QList<AudioDeviceInfo>& list)
{
    // Keys appear in the order ich, id, name, och, and unset optional ones are left out. Every
    // entry but the last ends with a comma. An empty list gives "(\n)".
    QString out = QStringLiteral("(\n");
    for (qsizetype i = 0; i < list.size(); ++i) {
        const AudioDeviceInfo& d = list.at(i);
        out += QStringLiteral("    {\n");
        if (d.inputChannels)
            out += QStringLiteral("        ich = %1;\n").arg(*d.inputChannels);
        // The id is printed as a 16-bit unsigned value.
        out += QStringLiteral("        id = %1;\n").arg(quint16(d.id));
        if (d.name)
            out += QStringLiteral("        name = %1;\n").arg(plistText(*d.name));
        if (d.outputChannels)
            out += QStringLiteral("        och = %1;\n").arg(*d.outputChannels);
        out += i + 1 < list.size() ? QStringLiteral("    },\n") : QStringLiteral("    }\n");
    }
    out += u')';
    return out;
}

} // namespace

// A device is accepted when its product name contains the searched text, or when its product or
// vendor id equals any of the listed values. A missing product name only skips the first test.
bool AppDelegate::isVexoMouse(const UsbDeviceInfo& device)
{
    if (device.product && FoundationText::containsString(*device.product, QStringLiteral("Vexo")))
        return true;
    if (device.idProduct == 0x6007)
        return true;
    if (device.idVendor == 0x0931)
        return true;
    if (device.idProduct == 0x700A)
        return true;
    return device.idVendor == 0x0B57;
}

// The first attached mouse with a serial number is the one: with two mice attached
// the stored serial number stays put instead of changing at every scan.
void AppDelegate::getUSBHardwareInfo()
{
    const std::optional<QList<UsbDeviceInfo>> list = m_platform.usbDevices->usbDevices();
    // A failed scan leaves the stored serial number untouched.
    if (!list)
        return;
    for (const UsbDeviceInfo& device : *list) {
        if (!isVexoMouse(device))
            continue;
        const QString serial = device.serial.value_or(QString());
        if (serial.isEmpty())
            continue;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        const QString stored = defaults.stringForKey(QStringLiteral("MouseSerialNumber"));
        // The serial is written and synchronized on every scan, even when it is unchanged. The
        // notification is posted only when it differs from the stored value.
        defaults.setObject(serial, QStringLiteral("MouseSerialNumber"));
        defaults.synchronize();
        if (serial != stored)
            NotificationCenter::defaultCenter().postNotificationName(
                QStringLiteral("MouseSerialNumberChangeNSNotificationCenter"));
        // The system may have dropped the key capture; put it back after the scan.
        QTimer::singleShot(0, this, [this]() {
            checkKeyCode();
            addEvent();
        });
        return;
    }
}

void AppDelegate::getNetworkState()
{
    // Qt::UniqueConnection keeps repeated calls from connecting the slot twice.
    connect(m_platform.reachability.get(), &Reachability::statusChanged, this,
            &AppDelegate::reachabilityStatusChanged, Qt::UniqueConnection);
    m_platform.reachability->start();
}

void AppDelegate::reachabilityStatusChanged(int status)
{
    // The flag is set back to true on every report and cleared below only for kUnknown and
    // kNotReachable. A later reachable report restores it.
    isNetwork = true;
    qCInfo(lcApp).noquote() << QStringLiteral("网络状态 %1").arg(status);
    if (status == Reachability::kReachableViaWWAN)
        qCInfo(lcApp).noquote() << QStringLiteral("手机自带网络");
    else if (status == Reachability::kReachableViaWiFi)
        qCInfo(lcApp).noquote() << QStringLiteral("wifi");
    if (status == Reachability::kUnknown)
        qCInfo(lcApp).noquote() << QStringLiteral("网络错误");
    if (status != Reachability::kUnknown && status != Reachability::kNotReachable)
        return;
    qCInfo(lcApp).noquote() << QStringLiteral("没有连接网络");
    isNetwork = false;
    // Null entries, left by notices deleted elsewhere, are pruned before each new notice is
    // appended. One notice opens for each offline report.
    m_reachabilityNotices.removeAll(QPointer<RQAppAdaptWindowController>());
    m_reachabilityNotices.append(RQAppAdaptWindowController::openNotice(
        RQChangeLanguage::localizedString(QStringLiteral("networknolinkString")), m_window.get()));
}

void AppDelegate::updateDeviceList()
{
    const std::optional<QList<AudioDeviceInfo>> list = m_platform.audioDevices->devices();
    // A failed query keeps the previous device ids.
    if (!list)
        return;
    devices.clear();
    // An empty list clears the ids and is reported on stderr as well as in the log.
    if (list->isEmpty())
        std::fputs("No devices\n", stderr);
    for (const AudioDeviceInfo& device : *list)
        devices.append(device.id);
    const QString text = describeDevices(*list);
    qCInfo(lcApp).noquote() << QStringLiteral("-----deviceArray---%1---").arg(text);
    RQVexoLogManager::setLogWithLog(QStringLiteral("\n 获取到的Mac的设备：%1 \n").arg(text));
}

void AppDelegate::getAudioAuthentication()
{
    qCInfo(lcApp).noquote() << QStringLiteral("getAudioAuthentication");
    MicrophoneAuthorization& microphone = *m_platform.microphone;
    // NotDetermined asks for access. Denied shows the privacy window and asks again. Restricted
    // only logs, and Authorized does nothing.
    switch (microphone.status()) {
    case MicrophoneAuthorization::NotDetermined:
        microphone.requestAccess([](bool) {});
        break;
    case MicrophoneAuthorization::Restricted:
        qCInfo(lcApp).noquote() << QStringLiteral("getAudioAuthentication4444");
        break;
    case MicrophoneAuthorization::Denied:
        showVexoPrivatilyWindow();
        microphone.requestAccess(
            [](bool) { qCInfo(lcApp).noquote() << QStringLiteral("getAudioAuthentication2222"); });
        break;
    case MicrophoneAuthorization::Authorized:
        break;
    }
}

void AppDelegate::checkCountry()
{
    RQCountriesCodeParam param;
    param.sys = QStringLiteral("qpz");
    param.ver = QStringLiteral("1.0");
    param.sysVer = QStringLiteral("1.0.0");
    QPointer<AppDelegate> self(this);
    RQCommonExecutor::getCountriesCodeWithEndpoint(param, [self](int code, const QVariant& object) {
        // A destroyed delegate, a nonzero code or a reply without a body drops the answer
        // silently.
        if (!self || code != 0)
            return;
        const auto result = object.value<std::shared_ptr<RQCountriesCodeResult>>();
        if (!result || !result->body)
            return;
        self->countryAnswered(result->body->countryCode);
    });
}

void AppDelegate::countryAnswered(const QString& countryCode)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The old value is read before it is overwritten, so the test near the end compares against
    // what was stored before.
    const QVariant old = defaults.objectForKey(QStringLiteral("CountriesCode"));
    const QString oldCode = defaults.stringForKey(QStringLiteral("CountriesCode"));
    defaults.setObject(countryCode, QStringLiteral("CountriesCode"));
    // Only the exact, case-sensitive code "CN" counts.
    const bool china = countryCode == QLatin1String("CN");
    // "K_IpLocation" is written once with its final value, so the file never holds a
    // wrong one in between.
    defaults.setObject(china ? QStringLiteral("YES") : QStringLiteral("NO"), QStringLiteral("K_IpLocation"));
    defaults.synchronize();
    qCInfo(lcApp).noquote()
        << QStringLiteral("checkCountry----%1----%2").arg(FoundationText::describe(old), countryCode);

    const QString dictation = defaults.stringForKey(QStringLiteral("dictationString"));
    if (china) {
        // The product's own Chinese entry becomes iFlytek's Mandarin.
        if (defaults.stringForKey(QStringLiteral("dictationValue")) == QLatin1String("0") &&
            (dictation.isEmpty() || dictation == QStringLiteral("中文简体(中国)"))) {
            defaults.setObject(QStringLiteral("普通话(中国)"), QStringLiteral("dictationString"));
            defaults.setObject(QStringLiteral("zh_cn"), QStringLiteral("dictationValue"));
            defaults.synchronize();
        }
    } else if (dictation.isEmpty() || dictation == QStringLiteral("普通话(中国)")) {
        // iFlytek's Mandarin becomes the product's own Chinese entry.
        defaults.setObject(QStringLiteral("中文简体(中国)"), QStringLiteral("dictationString"));
        defaults.setObject(QStringLiteral("0"), QStringLiteral("dictationValue"));
        defaults.synchronize();
    }

    // The search engine is written on every answer, but this method does not call synchronize for
    // it.
    defaults.setObject(china ? QStringLiteral("Baidu") : QStringLiteral("Google"),
                       QStringLiteral("K_searchEngineString"));

    // The language pairs are reset on the first answer or when the code changes. The notification
    // below is posted on every answer.
    if (!old.isValid() || oldCode != countryCode) {
        qCInfo(lcApp).noquote()
            << QStringLiteral("----%1----%2").arg(FoundationText::describe(old), countryCode);
        updateLanguage();
    }
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("IPChangeNSNotificationCenter"));
}

void AppDelegate::checkVersion()
{
    QPointer<AppDelegate> self(this);
    RQCommonExecutor::getVersionDataWithEndpoint(
        RQAppVersion::versionEndpoint(), [self](int code, const QVariant& reply) {
            qCInfo(lcApp).noquote() << QStringLiteral("version --%1").arg(RQAppVersion::describeReply(reply));
            // Code 1, an invalid reply or a destroyed delegate stops here. Other codes go on to
            // parsing.
            if (!self || code == 1 || !reply.isValid())
                return;
            // Every level of the reply is checked: anything but a text version is no update.
            const std::optional<QVariantMap> data = RQAppVersion::updateData(reply);
            const std::optional<QVariantMap> object = RQAppVersion::asObject(reply);
            // The announced version is only logged; whether an update is offered depends solely on
            // updateData.
            const std::optional<QVariantMap> announced =
                object ? RQAppVersion::asObject(object->value(QStringLiteral("data"))) : std::nullopt;
            qCInfo(lcApp).noquote() << QStringLiteral("net ver:%1-----")
                                           .arg(announced ? RQAppVersion::describeReply(
                                                                announced->value(QStringLiteral("ver")))
                                                          : QStringLiteral("(null)"));
            if (!data)
                return;
            const QString version = data->value(QStringLiteral("ver")).toString();
            // The offer is made from the event loop, and self is checked again there.
            QTimer::singleShot(0, self, [self, version]() {
                if (self)
                    self->offerNewVersion(version);
            });
        });
}

void AppDelegate::offerNewVersion(const QString& serverVersion)
{
    // Nothing happens unless the server version is newer than the local one.
    if (!localCompareWithAppStoreVerson(serverVersion))
        return;
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("rq_checkFirstVersionTime"));
    if (versionwindow)
        versionwindow->close();
    // The window is created without a parent, centred on the screen that holds the main window,
    // and replaces any earlier version window.
    versionwindow = new RQVexoVersionWindowController();
    WindowPlacement::centreOnScreenOf(versionwindow, m_window.get());
    versionwindow->show();
    versionwindow->raise();
}

bool AppDelegate::localCompareWithAppStoreVerson(const QString& serverVersion) const
{
    qCInfo(lcApp).noquote() << QStringLiteral("appversion--%1").arg(serverVersion);
    // The server version comes first, and the local short version is the one compared against.
    return RQAppVersion::isNewer(serverVersion, RQAppVersion::shortVersionString());
}
