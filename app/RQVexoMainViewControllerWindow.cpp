// The main window's side of the feature coordinator: its set-up and notifications, the
// pages, tabs and title-bar popovers. The runs themselves are in RQVexoMainViewController.cpp.
#include "app/RQVexoMainViewController.h"

#include "ui_RQVexoMainViewController.h"

#include "app/AppDelegate.h"
#include "platform/Platform.h"
#include "platform/foundation/NamedImage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/speech/RQAudioRecorder.h"
#include "services/speech/iflytek/RQWebSocketManager.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/actions/RQVexoActionSettingView.h"
#include "settings/pages/RQAIAdaptView.h"
#include "settings/pages/RQLanguageSettingsViewController.h"
#include "settings/pages/RQTitleColorSettingViewController.h"
#include "settings/pages/RQVexoLanguageSettingView.h"
#include "settings/pages/XFVexoOtherSetting.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQKeyboardWindow.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/controls/RQMainHeaderCustomView.h"
#include "ui/controls/RQTitleView.h"
#include "ui/windows/Popover.h"
#include "ui/windows/RQVexoHelpView.h"

#include <QLabel>
#include <QLoggingCategory>

// The window side: pages shown, help.
Q_LOGGING_CATEGORY(lcMain, "vexo.main")

namespace {

QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

} // namespace

// The windows coordinator is built on the main queue and the focused window. The assistant
// dispatcher is handed *m_windows, so m_windows must already exist when the dispatcher is
// constructed.
RQVexoMainViewController::RQVexoMainViewController(Platform& platform, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoMainViewController>()), m_platform(platform),
      m_queue(*platform.mainQueue),
      m_windows(std::make_unique<RQFeatureWindows>(m_queue, platform.focusedWindow.get())),
      m_assistant(std::make_unique<RQAssistantDispatcher>(m_queue, *m_windows, platform.workspace.get()))
{
    // The widgets must exist before viewDidLoad runs, because everything it calls, down to the
    // page getters, reads the ui-> members.
    ui->setupUi(this);
    viewDidLoad();
}

RQVexoMainViewController::~RQVexoMainViewController()
{
    // Every observer added in viewDidLoad is registered under this and runs a lambda capturing
    // this. Removing them here keeps a later notification from calling into a destroyed
    // controller.
    NotificationCenter::defaultCenter().removeObserver(this);
}

// setUpWindow wires the parts that live for the whole process and runs only here. initialize
// builds pages and tab styling and is run again by changeLanguage. The nine observers then route
// named notifications to handlers; only the key, coded web-socket error and language-change
// handlers receive the notification itself.
void RQVexoMainViewController::viewDidLoad()
{
    setUpWindow();
    initialize();
    baseData();
    // The header view reports a module code to this block, and moduleClickWithType turns codes 101
    // to 104 into the four tabs.
    ui->headerView->setModuleTypeBlock([this](qint64 code) { moduleClickWithType(code); });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("KeyNSNotificationCenter"),
                       [this](const Notification& note) { allKeyNotification(note); });
    center.addObserver(this, QStringLiteral("translationSettingNSNotification"),
                       [this](const Notification&) { translationSetting(); });
    center.addObserver(this, QStringLiteral("RQMainSettingNSNotification"),
                       [this](const Notification&) { mainPage(); });
    center.addObserver(this, QStringLiteral("IPChangeNSNotificationCenter"),
                       [this](const Notification&) { IPChange(); });
    center.addObserver(this, QStringLiteral("RQMainHelpNSNotification"),
                       [this](const Notification&) { helpEnter(); });
    center.addObserver(this, QStringLiteral("WebSocketErrorNSNotificationCenter"),
                       [this](const Notification&) { webSocketError(); });
    center.addObserver(this, QStringLiteral("WebSocketErrorWithCodeNSNotificationCenter"),
                       [this](const Notification& note) { webSocketErrorCode(note); });
    center.addObserver(this, QStringLiteral("RQChangeLanguageChange"),
                       [this](const Notification& note) { languageChange(note); });
    center.addObserver(this, QStringLiteral("MouseSerialNumberChangeNSNotificationCenter"),
                       [this](const Notification&) { serialNumberChange(); });
}

void RQVexoMainViewController::showBackground(const QString& name)
{
    // The chosen name is remembered before drawing, so the controller keeps the name of the
    // background last shown.
    m_backgroundImageName = name;
    // Drawn for the screen's pixel density: a window-sized image is megabytes, and the
    // window lives, hidden, as long as the application.
    const qreal ratio = ui->bgImageView->devicePixelRatioF();
    // The pixmap is asked for in device pixels: a 400x300 label at ratio 2 requests 800x600.
    // Setting the ratio on it makes it draw back at 400x300 logical pixels, sharp on a dense
    // screen.
    QPixmap image = NamedImage::pixmap(name, (QSizeF(ui->bgImageView->size()) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    ui->bgImageView->setPixmap(image);
    qCInfo(lcMain).noquote() << "background" << name;
}

// initialize runs at load and again from changeLanguage after discardPages has dropped every page.
// It re-reads the stored background, restyles the tabs with freshly localized titles and rebuilds
// the pages, leaving the language tab selected and its page shown.
void RQVexoMainViewController::initialize()
{
    // The background chosen in the title-colour popover; the first one when none was
    // chosen or the stored name is of no image.
    QString background = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("ColorSettingBg"));
    // NamedImage::path coming back empty is taken to mean no image exists under the stored name,
    // so the fallback replaces it before showBackground tries to draw it.
    if (NamedImage::path(background).isEmpty())
        background = QStringLiteral("bgImage-1");
    showBackground(background);

    // Each tab gets its grey and blue title colours, its two images and its localized title.
    // Re-running this after a language change is what updates the tab labels.
    styleTab(ui->appBtn, "ai_item_nor", "ai_item", "foundation_app_adapt_btnTitle");
    styleTab(ui->languageBtn, "language_item_nor", "language_item", "foundation_app_languageSetting_Title");
    styleTab(ui->actionBtn, "action_item_nor", "action_item", "foundation_app_actionSetting_Title");
    styleTab(ui->otherBtn, "other_item_nor", "other_item", "foundation_app_otherSetting_btnTitle");
    // The language tab is selected to match the language page shown below. The other three tabs
    // are put back to normal, so a previous selection does not survive a rerun.
    ui->languageBtn->setButtonState(RQMainButtonStateSelected);
    for (RQMainCustomButton* tab : {ui->appBtn, ui->actionBtn, ui->otherBtn})
        tab->setButtonState(RQMainButtonStateNormal);
    // The four tab titles are logged as one line joined by " | ", showing which localization the
    // tabs were given.
    qCInfo(lcMain).noquote() << "tabs:"
                             << QStringList{ui->appBtn->title(), ui->languageBtn->title(),
                                            ui->actionBtn->title(), ui->otherBtn->title()}
                                    .join(QStringLiteral(" | "));

    // The title-colour button uses the same image for normal and selected; only highlight differs.
    // It is requested at 44x44 pixels, like the help and language images set in setUpWindow.
    ui->titleColorBtn->setNormalImage(
        NamedImage::pixmap(QStringLiteral("ai_color_nor"), QSize(44, 44)).toImage());
    ui->titleColorBtn->setHighlightImage(
        NamedImage::pixmap(QStringLiteral("ai_color_sel"), QSize(44, 44)).toImage());
    ui->titleColorBtn->setSelectedImage(
        NamedImage::pixmap(QStringLiteral("ai_color_nor"), QSize(44, 44)).toImage());
    // Setting images alone does not repaint the button; this applies them for its current state.
    ui->titleColorBtn->updateButtonApperaceWithState(ui->titleColorBtn->buttonState());

    // Every page is built here; the language page is the one shown.
    aiAdaptView()->hide();
    // Each getter builds its page on first call, so these lines create all five pages before
    // hiding all but the language page.
    mouseHelpView()->hide();
    otherSettingView()->hide();
    vexoActionSettingView()->hide();
    vexoLanguageSettingView()->show();

    // These three are reset to their starting values on every initialize, so a language change
    // clears them as well.
    presskey = QStringLiteral("0");
    savekey = QStringLiteral("0");
    AnalysisFlag = 0;
    // A restart sends the recording again on a new connection: the text of the dropped
    // connection is void. (The KX manager forgets its replies itself.)
    connect(RQWebSocketManager::webSocketManager(), &RQWebSocketManager::runRestarted, this, [this] {
        // Both result lists are emptied together, so text from the dropped connection is not
        // joined to the new run's text.
        audioResultArray.clear();
        audioCorrectResultArray.clear();
    });
}

void RQVexoMainViewController::reloadBaseData()
{
    // The stored location flag and the user's interface language pick the row that language pairs
    // are reset to. storeSynchronizingEachPair writes that row.
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    RQLanguagePairDefaults::storeSynchronizingEachPair(
        RQLanguagePairDefaults::interfaceLanguageResetRow(ip, RQChangeLanguage::userLanguage()));
    // The language page re-reads the defaults just written, so it shows the reset pairs.
    vexoLanguageSettingView()->reloadDefault();
}

// ---- The main window ----

RQMainHeaderCustomView* RQVexoMainViewController::headerView() const
{
    return ui->headerView;
}
RQTitleView* RQVexoMainViewController::titleBarView() const
{
    return ui->titleBarView;
}
QLabel* RQVexoMainViewController::bgImageView() const
{
    return ui->bgImageView;
}
QWidget* RQVexoMainViewController::BgView() const
{
    return ui->BgView;
}
RQMainCustomButton* RQVexoMainViewController::appBtn() const
{
    return ui->appBtn;
}
RQMainCustomButton* RQVexoMainViewController::languageBtn() const
{
    return ui->languageBtn;
}
RQMainCustomButton* RQVexoMainViewController::actionBtn() const
{
    return ui->actionBtn;
}
RQMainCustomButton* RQVexoMainViewController::otherBtn() const
{
    return ui->otherBtn;
}
RQMainCustomButton* RQVexoMainViewController::titleColorBtn() const
{
    return ui->titleColorBtn;
}
RQMainCustomButton* RQVexoMainViewController::helpBtn() const
{
    return ui->helpBtn;
}
RQMainCustomButton* RQVexoMainViewController::titleLanguageBtn() const
{
    return ui->titleLanguageBtn;
}
Popover* RQVexoMainViewController::presentedPopover() const
{
    // This is the popover last presented through presentViewControllerAsPopover, as
    // m_presentedPopover holds it.
    return m_presentedPopover.data();
}

// The parts of the window that live for the whole process: the tabs report to the
// header, the title-bar buttons to their actions.
void RQVexoMainViewController::setUpWindow()
{
    // Tab and Shift+Tab walk the title-bar buttons, the tabs and the page in reading
    // order (the order of the layout files); the control with the focus carries a ring.
    RQKeyboardWindow::attach(this, {});
    // A tab's click is routed to the header view's matching slot rather than to this class. The
    // tab layout puts the image above the title.
    const auto tabAction = [this](RQMainCustomButton* tab, void (RQMainHeaderCustomView::*click)()) {
        tab->setImageAbove(true);
        connect(tab, &RQMainCustomButton::actionTriggered, ui->headerView, click);
    };
    tabAction(ui->appBtn, &RQMainHeaderCustomView::appBtnClick);
    tabAction(ui->languageBtn, &RQMainHeaderCustomView::languageBtnClick);
    tabAction(ui->actionBtn, &RQMainHeaderCustomView::actionBtnClick);
    tabAction(ui->otherBtn, &RQMainHeaderCustomView::otherBtnClick);
    // The help and language images are loaded once and set after the loop. The colour button's
    // images come from initialize instead, so they are reloaded on every language change.
    const QImage help = NamedImage::pixmap(QStringLiteral("title_help"), QSize(44, 44)).toImage();
    const QImage language = NamedImage::pixmap(QStringLiteral("title_language"), QSize(44, 44)).toImage();
    // The three title-bar buttons share one look: white on hover, and a translucent white rounded
    // background of alpha 40 on hover and 70 while pressed, with a corner radius of 8.
    for (RQMainCustomButton* button : {ui->titleColorBtn, ui->helpBtn, ui->titleLanguageBtn}) {
        // Momentary: a title-bar button does not stay pressed.
        button->setCanSelected(false);
        button->setHoverColor(Qt::white);
        button->setBackgroundColor(RQMainButtonStateHover, QColor(255, 255, 255, 40));
        button->setBackgroundColor(RQMainButtonStateHighlight, QColor(255, 255, 255, 70));
        button->setCornerRadius(RQMainButtonStateHover, 8);
        button->setCornerRadius(RQMainButtonStateHighlight, 8);
    }
    ui->helpBtn->setNormalImage(help);
    ui->titleLanguageBtn->setNormalImage(language);
    // The images take effect only once the appearance is updated for the button's current state.
    for (RQMainCustomButton* button : {ui->helpBtn, ui->titleLanguageBtn})
        button->updateButtonApperaceWithState(button->buttonState());
    // Title-bar clicks go to this controller. Colour and help pass through
    // titleSettingTypeWithType; the language button opens its popover directly.
    connect(ui->titleColorBtn, &RQMainCustomButton::actionTriggered, this, [this] { colorBtnClick(); });
    connect(ui->helpBtn, &RQMainCustomButton::actionTriggered, this, [this] { helpBtnClick(); });
    connect(ui->titleLanguageBtn, &RQMainCustomButton::actionTriggered, this, [this] { languageBtnClick(); });
}

void RQVexoMainViewController::styleTab(RQMainCustomButton* tab, const char* normalImage,
                                        const char* selectedImage, const char* titleKey)
{
    // Normal and hover share the grey 0x999999, so hovering an unselected tab does not change its
    // colour. The selected tab turns blue 0x2A99FF.
    tab->setNormalColor(RQColor::colorWithRGB(0x999999));
    tab->setHoverColor(RQColor::colorWithRGB(0x999999));
    tab->setSelectedColor(RQColor::colorWithRGB(0x2A99FF));
    // Images are requested at twice the icon size, so an icon size of 20x20 loads 40x40 pixels for
    // dense screens.
    tab->setNormalImage(NamedImage::pixmap(QString::fromLatin1(normalImage), tab->iconSize() * 2).toImage());
    tab->setSelectedImage(
        NamedImage::pixmap(QString::fromLatin1(selectedImage), tab->iconSize() * 2).toImage());
    tab->setTitle(localized(titleKey));
    tab->updateButtonApperaceWithState(tab->buttonState());
}

// A page of the layout file's page area: the app-adapt page takes the area's frame,
// the others its bounds.
QWidget* RQVexoMainViewController::placePage(QWidget* page, bool fullFrame)
{
    // Parenting to the page area makes BgView own the page, and the page is drawn inside it.
    page->setParent(ui->BgView);
    page->setGeometry(fullFrame ? QRect(QPoint(0, 0), ui->BgView->size()) : ui->BgView->rect());
    return page;
}

RQAIAdaptView* RQVexoMainViewController::aiAdaptView()
{
    // All five page getters follow this pattern: build on first use, give the page the
    // collaborators it needs, place it and remember it. Once discardPages nulls the member, the
    // next call builds a fresh page.
    if (!m_aiAdaptView) {
        auto* page = new RQAIAdaptView();
        page->setTarget(this);
        page->setWorkspace(m_platform.workspace.get());
        placePage(page, true);
        m_aiAdaptView = page;
    }
    return m_aiAdaptView;
}

RQVexoHelpView* RQVexoMainViewController::mouseHelpView()
{
    if (!m_mouseHelpView) {
        auto* page = new RQVexoHelpView();
        page->setWebViews(m_platform.webViews.get(), m_platform.workspace.get());
        placePage(page, false);
        m_mouseHelpView = page;
    }
    return m_mouseHelpView;
}

XFVexoOtherSetting* RQVexoMainViewController::otherSettingView()
{
    if (!m_otherSettingView) {
        auto* page = new XFVexoOtherSetting();
        page->setTarget(this);
        page->setLoginItem(m_platform.loginItem.get());
        placePage(page, false);
        m_otherSettingView = page;
    }
    return m_otherSettingView;
}

RQVexoActionSettingView* RQVexoMainViewController::vexoActionSettingView()
{
    if (!m_vexoActionSettingView) {
        auto* page = new RQVexoActionSettingView();
        page->setOpenPanel(m_platform.openPanel.get());
        placePage(page, false);
        m_vexoActionSettingView = page;
    }
    return m_vexoActionSettingView;
}

RQVexoLanguageSettingView* RQVexoMainViewController::vexoLanguageSettingView()
{
    if (!m_vexoLanguageSettingView) {
        auto* page = new RQVexoLanguageSettingView();
        page->setTarget(this);
        placePage(page, false);
        m_vexoLanguageSettingView = page;
    }
    return m_vexoLanguageSettingView;
}

QWidget* RQVexoMainViewController::visiblePage() const
{
    // The members are read directly instead of through the getters, so no page is built here. The
    // first page found visible in this fixed order wins; the result is nullptr when none is built
    // or all are hidden.
    for (QWidget* page :
         {static_cast<QWidget*>(m_aiAdaptView.data()), static_cast<QWidget*>(m_mouseHelpView.data()),
          static_cast<QWidget*>(m_otherSettingView.data()),
          static_cast<QWidget*>(m_vexoActionSettingView.data()),
          static_cast<QWidget*>(m_vexoLanguageSettingView.data())}) {
        if (page && !page->isHidden())
            return page;
    }
    return nullptr;
}

void RQVexoMainViewController::showOnly(QWidget* shown, RQMainCustomButton* selectedTab)
{
    // Only the tab equal to selectedTab is selected. Passing nullptr, as the help page does,
    // leaves all four tabs normal.
    for (RQMainCustomButton* tab : {ui->appBtn, ui->languageBtn, ui->actionBtn, ui->otherBtn})
        tab->setButtonState(tab == selectedTab ? RQMainButtonStateSelected : RQMainButtonStateNormal);
    // Calling the getters builds any page not yet built, so after a showOnly all five pages exist.
    QWidget* pages[] = {aiAdaptView(), mouseHelpView(), otherSettingView(), vexoActionSettingView(),
                        vexoLanguageSettingView()};
    for (QWidget* page : pages) {
        if (page != shown)
            page->hide();
    }
    shown->show();
    qCInfo(lcMain).noquote() << "page shown:" << shown->objectName();
}

void RQVexoMainViewController::selectedAppBtn()
{
    showOnly(aiAdaptView(), ui->appBtn);
}

void RQVexoMainViewController::selectedLanguageBtn()
{
    showOnly(vexoLanguageSettingView(), ui->languageBtn);
    // The language page reloads its data each time it is brought forward, not only when first
    // built.
    vexoLanguageSettingView()->reloadData();
}

void RQVexoMainViewController::selectedActionBtn()
{
    showOnly(vexoActionSettingView(), ui->actionBtn);
}

void RQVexoMainViewController::selectedOtherBtn()
{
    showOnly(otherSettingView(), ui->otherBtn);
}

void RQVexoMainViewController::moduleClickWithType(qint64 code)
{
    // Only codes 101 to 104 open a page; any other code from the header is ignored.
    switch (code) {
    case 101:
        // The app-adapt tab opens its page like the other three.
        selectedAppBtn();
        break;
    case 102:
        selectedLanguageBtn();
        break;
    case 103:
        selectedActionBtn();
        break;
    case 104:
        selectedOtherBtn();
        break;
    default:
        break;
    }
}

void RQVexoMainViewController::titleSettingTypeWithType(qint64 type)
{
    // Type 201 shows the help page with no tab selected, and 202 opens the background-colour
    // popover. Other values do nothing.
    if (type == 201) {
        qCInfo(lcMain).noquote() << QStringLiteral("帮助");
        showOnly(mouseHelpView(), nullptr);
    } else if (type == 202) {
        showPopView();
    }
}

void RQVexoMainViewController::helpBtnClick()
{
    titleSettingTypeWithType(201);
}

void RQVexoMainViewController::colorBtnClick()
{
    titleSettingTypeWithType(202);
}

void RQVexoMainViewController::languageBtnClick()
{
    auto* popover = new RQLanguageSettingsViewController();
    // The popover's block can be called after this controller is gone. The guarded pointer turns
    // that call into a no-op instead of a call on a destroyed object.
    QPointer<RQVexoMainViewController> self(this);
    popover->setTitleLanguageSettingBlock([self](const QString&) {
        if (self)
            self->changeLanguage();
    });
    // The rectangle, edge and behaviour arguments are not used by presentViewControllerAsPopover,
    // whose parameters for them are unnamed. Only the positioning button places the popover.
    presentViewControllerAsPopover(popover, QRect(ui->titleLanguageBtn->mapFrom(this, QPoint(0, 0)), size()),
                                   ui->titleLanguageBtn, RQPopoverPresenter::kPreferredEdgeMaxY,
                                   RQPopoverPresenter::kBehaviorTransient);
}

void RQVexoMainViewController::showPopView()
{
    auto* popover = new RQTitleColorSettingViewController();
    QPointer<RQVexoMainViewController> self(this);
    // The same guard applies here. A colour chosen in the popover redraws the background through
    // showBackground, which also remembers its name.
    popover->setTitleColorSettingBlock([self](const QString& imageName) {
        if (!self)
            return;
        self->showBackground(imageName);
    });
    presentViewControllerAsPopover(popover, QRect(ui->titleColorBtn->mapFrom(this, QPoint(0, 0)), size()),
                                   ui->titleColorBtn, RQPopoverPresenter::kPreferredEdgeMaxY,
                                   RQPopoverPresenter::kBehaviorTransient);
}

void RQVexoMainViewController::presentViewControllerAsPopover(QWidget* viewController, const QRect&,
                                                              QWidget* positioningView, int, int)
{
    // One popover at a time, at its button.
    if (m_presentedPopover)
        m_presentedPopover->close();
    // Any popover still shown was closed just above, so m_presentedPopover always refers to the
    // one presented last.
    m_presentedPopover = Popover::present(viewController, positioningView);
    const QRect frame = m_presentedPopover->geometry();
    qCInfo(lcMain).noquote() << QStringLiteral("popover %1 shown at %2,%3 %4x%5")
                                    .arg(viewController->objectName())
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height());
}

void RQVexoMainViewController::discardPages()
{
    // Each page is hidden at once but deleted through deleteLater, which leaves destruction to the
    // event loop. This keeps a page from being destroyed while a call from its own code is still
    // running. Nulling every member makes the getters build new pages.
    if (m_aiAdaptView) {
        m_aiAdaptView->hide();
        m_aiAdaptView->deleteLater();
    }
    m_aiAdaptView = nullptr;
    if (m_vexoActionSettingView) {
        m_vexoActionSettingView->hide();
        m_vexoActionSettingView->deleteLater();
    }
    m_vexoActionSettingView = nullptr;
    if (m_mouseHelpView) {
        m_mouseHelpView->hide();
        m_mouseHelpView->deleteLater();
    }
    m_mouseHelpView = nullptr;
    if (m_otherSettingView) {
        m_otherSettingView->hide();
        m_otherSettingView->deleteLater();
    }
    m_otherSettingView = nullptr;
    if (m_vexoLanguageSettingView) {
        m_vexoLanguageSettingView->hide();
        m_vexoLanguageSettingView->deleteLater();
    }
    m_vexoLanguageSettingView = nullptr;
}

void RQVexoMainViewController::changeLanguage()
{
    // Discarding the pages first lets initialize rebuild every page, so each one is created with
    // the new language's strings.
    discardPages();
    for (RQMainCustomButton* tab : {ui->languageBtn, ui->actionBtn, ui->otherBtn})
        tab->setButtonState(RQMainButtonStateNormal);
    initialize();
}

void RQVexoMainViewController::bringMainWindowFront()
{
    // When the application delegate has a window, reopening goes through it with the window's
    // current visibility, as the single-instance reopen does. Otherwise this widget's top-level
    // window is restored, raised and activated directly.
    if (AppDelegate* delegate = AppDelegate::shared(); delegate && delegate->window()) {
        delegate->applicationShouldHandleReopen(delegate->window()->isVisible());
        return;
    }
    QWidget* w = window();
    w->showNormal();
    w->raise();
    w->activateWindow();
}

void RQVexoMainViewController::translationSetting()
{
    // The window is brought forward first, then switched to the language tab and page.
    bringMainWindowFront();
    selectedLanguageBtn();
}

void RQVexoMainViewController::mainPage()
{
    // The language tab is selected last, so this notification ends with the language page shown
    // and the language tab selected.
    selectedAppBtn();
    bringMainWindowFront();
    selectedLanguageBtn();
}

void RQVexoMainViewController::IPChange()
{
    // Both reloads go through the getters, so a page that was discarded or never built is built by
    // them before it reloads.
    otherSettingView()->reloadTableView();
    // The answer may have rewritten the language pairs: the language page shows them,
    // on screen or not.
    vexoLanguageSettingView()->reloadDefault();
}

void RQVexoMainViewController::helpEnter()
{
    bringMainWindowFront();
    titleSettingTypeWithType(201);
}

void RQVexoMainViewController::languageChange(const Notification&)
{
    // The language pairs are reset for the new interface language before the language page
    // reloads, so it shows the reset pairs.
    reloadBaseData();
    vexoLanguageSettingView()->reloadData();
    // The actions page reloads its list here once it is built.
}

void RQVexoMainViewController::serialNumberChange()
{
    // A serial-number change is shown by reloading the other-settings table, which builds that
    // page if needed.
    otherSettingView()->reloadTableView();
}
