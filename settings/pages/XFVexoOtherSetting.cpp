/*
 * Builds the other-settings page as a table of widget rows, rebuilt from the user defaults each
 * time the page is shown or a value changes. Rows 0 and 1 are the auto-update and power-up
 * switches, row 2 shows the device serial number, and rows 3 and 4 open pickers for the search and
 * language engines; row 4 is left out when K_IpLocation is "YES". Each control carries its row as
 * a "tag" property, which the click handlers read to pick the key they toggle or store. Pickers
 * open only when the page's target is an RQPopoverPresenter, and they are anchored on the button
 * recorded by the last rebuild.
 */
#include "settings/pages/XFVexoOtherSetting.h"

#include "ui_XFVexoOtherSetting.h"

#include "platform/LoginItem.h"
#include "platform/foundation/NamedImage.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQAppVersion.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQSearchEngine.h"
#include "settings/pages/RQSelectedTitleManagerViewController.h"
#include "settings/pages/RQVexoOtherSettingCell.h"
#include "settings/pages/RQVexoOtherSettingSelectedListCell.h"
#include "settings/pages/RQVexoOtherSettingShowCell.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQMainCustomButton.h"
#include "ui/windows/RQPopoverPresenter.h"

#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableWidget>

// The page's info and warning lines go to the "vexo.settings" category, so the usual Qt logging
// rules can filter them.
Q_LOGGING_CATEGORY(lcOtherSetting, "vexo.settings")

namespace {

// The identifier given to the login item when power-up changes; the same text is used to write the
// entry and to remove it.
const QString kLoginHelper = QStringLiteral("com.vexo.kx.helper");

// The fixed choices of the language-engine row. The first one stands in whenever the stored text
// is none of them.
QStringList languageEngines()
{
    return {QStringLiteral("engine one"), QStringLiteral("engine two")};
}

// Keys are ASCII literals read as Latin-1 and looked up in the interface language, so every text
// follows a language change on the next rebuild.
QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

} // namespace

XFVexoOtherSetting::XFVexoOtherSetting(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::XFVexoOtherSetting>())
{
    // setupUi must run first, because the settings below act on the table it creates.
    ui->setupUi(this);
    QTableWidget* table = ui->settingTableView;
    table->setFocusPolicy(Qt::NoFocus);
    // Tab goes from control to control of the rows, not from cell to cell.
    table->setTabKeyNavigation(false);
    // The rows are widgets with their own controls, so the table itself neither selects nor edits,
    // and fixed sections keep every row at kRowHeight.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    initialize();
}

XFVexoOtherSetting::~XFVexoOtherSetting() = default;

QTableWidget* XFVexoOtherSetting::settingTableView() const
{
    return ui->settingTableView;
}

// The same table seen as a scroll area, for callers that only scroll it.
QAbstractScrollArea* XFVexoOtherSetting::settingScro() const
{
    return ui->settingTableView;
}

QLabel* XFVexoOtherSetting::viewTitltTF() const
{
    return ui->viewTitltTF;
}

QLabel* XFVexoOtherSetting::viewDetailTF() const
{
    return ui->viewDetailTF;
}

// Gives four rows when K_IpLocation holds exactly "YES", which drops the language-engine row (row
// 4). Any other value, or none, gives five.
int XFVexoOtherSetting::numberOfRows()
{
    return UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("K_IpLocation")) ==
                   QLatin1String("YES")
               ? 4
               : 5;
}

// The page is rebuilt on every show, so texts and values changed while it was hidden appear
// without an explicit reload.
void XFVexoOtherSetting::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    initialize();
}

void XFVexoOtherSetting::initialize()
{
    ui->viewTitltTF->setText(localized("foundation_app_otherSetting_btnTitle"));
    ui->viewDetailTF->setText(localized("foundation_app_otherSetting_btnDetailTitle"));
    reloadTableView();
}

// Replaces every cell with a fresh one built from the defaults. The table deletes each cell it
// replaces, so nothing may keep a pointer into an old cell.
void XFVexoOtherSetting::reloadTableView()
{
    QTableWidget* table = ui->settingTableView;
    // The row whose control has the window's focus (also while a picker opened from it
    // holds the keyboard): its new control takes it over.
    int focusedRow = -1;
    if (QWidget* focus = window()->focusWidget(); focus && table->viewport()->isAncestorOf(focus)) {
        // Only the first row whose cell holds the focus is taken. focusedRow stays -1 when the
        // focus is elsewhere, and then no control is focused below.
        for (int row = 0; row < table->rowCount() && focusedRow < 0; ++row) {
            if (QWidget* cell = table->cellWidget(row, 0); cell && cell->isAncestorOf(focus))
                focusedRow = row;
        }
    }
    const int rows = numberOfRows();
    // Cleared before the rebuild: with four rows no language button is made, so a picker must find
    // none rather than a button of a replaced cell.
    m_searchBtn = nullptr;
    m_languageBtn = nullptr;
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QWidget* cell = cellForRow(row);
        table->setCellWidget(row, 0, cell);
        table->setRowHeight(row, kRowHeight);
        if (row == focusedRow) {
            // The first child, in findChildren order, that accepts Tab focus receives it. A cell
            // with no such child gets no focus.
            for (QWidget* control : cell->findChildren<QWidget*>()) {
                if (control->focusPolicy() & Qt::TabFocus) {
                    control->setFocus(Qt::OtherFocusReason);
                    break;
                }
            }
        }
    }
}

QWidget* XFVexoOtherSetting::cellForRow(int row)
{
    // Returns a new cell without a parent; setCellWidget in reloadTableView takes it over. Rows 3
    // and 4 also record their button for a picker to anchor on.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (row == 0 || row == 1) {
        auto* cell = new RQVexoOtherSettingCell();
        // Row 0 reads updateSwitchOn and row 1 reads k_appListSwitchOn. These are the keys
        // SwitchBtnClick toggles by tag.
        const bool on = defaults.boolForKey(row == 0 ? QStringLiteral("updateSwitchOn")
                                                     : QStringLiteral("k_appListSwitchOn"));
        cell->nameTF()->setText(localized(row == 0 ? "foundation_app_otherSetting_autoUpdate"
                                                   : "foundation_app_otherSetting_poweredUp"));
        if (row == 0) {
            // Joins the localized version label and the short version string with the full-width
            // colon of the format.
            cell->deteilTF()->setText(QStringLiteral("%1：%2").arg(
                localized("foundation_app_otherSetting_version"), RQAppVersion::shortVersionString()));
            cell->deteilTF()->show();
        } else {
            cell->deteilTF()->hide();
            // Without its detail line the title stands in the middle of the row.
            cell->nameTF()->move(cell->nameTF()->x(), (kRowHeight - cell->nameTF()->height()) / 2);
        }
        cell->offTF()->setText(localized("foundation_app_otherSetting_switchOff"));
        cell->onTF()->setText(localized("foundation_app_otherSetting_switchOn"));
        // Both captions take one colour from the state, 0x30FFD6 while on and 0x999999 while off,
        // so the pair lights or dims together.
        const QString captionStyle = QStringLiteral("color: %1; font-size: 13px;")
                                         .arg(RQColor::colorWithRGB(on ? 0x30FFD6 : 0x999999).name());
        cell->offTF()->setStyleSheet(captionStyle);
        cell->onTF()->setStyleSheet(captionStyle);
        RQMainCustomButton* sw = cell->switchBtn();
        sw->setCanSelected(false);
        // The switch face is the on or off image drawn at twice the icon size and set as the
        // normal image. The following update shows it in the button's current state.
        const QImage image =
            NamedImage::pixmap(on ? QStringLiteral("otherSetting_sel") : QStringLiteral("otherSetting_nor"),
                               sw->iconSize() * 2)
                .toImage();
        sw->setNormalImage(image);
        sw->updateButtonApperaceWithState(sw->buttonState());
        // The accessible name carries the state, which the image alone only shows visually.
        sw->setAccessibleName(on ? QStringLiteral("on") : QStringLiteral("off"));
        // SwitchBtnClick reads this row number to choose the key it toggles.
        sw->setProperty("tag", row);
        connect(sw, &RQMainCustomButton::actionTriggered, this,
                [this](RQMainCustomButton* sender) { SwitchBtnClick(sender); });
        return cell;
    }
    if (row == 2) {
        auto* cell = new RQVexoOtherSettingShowCell();
        cell->showTitleNameStr()->setText(localized("foundation_app_otherSetting_SerialNumberTitle"));
        // The serial number comes from the device: shown as plain text. One that is no
        // text (bytes that are not UTF-8, read as U+FFFD) names no device: shown as none.
        const QString serial = defaults.stringForKey(QStringLiteral("MouseSerialNumber"));
        cell->showDetailStr()->setText(serial.contains(QChar::ReplacementCharacter) ? QString() : serial);
        return cell;
    }
    // Rows 3 and 4, and any higher row, become list cells whose button opens a picker. The tag
    // tells settingSelectedBtnClick which list and key to use.
    auto* cell = new RQVexoOtherSettingSelectedListCell();
    QPushButton* button = cell->settingSelectedBtn();
    button->setProperty("tag", row);
    if (row == 3) {
        cell->settingNameTF()->setText(localized("foundation_app_otherSetting_searchTitle"));
        // The engine that searches use: the stored one, or the country rule's when none
        // of the list is stored.
        button->setText(RQSearchEngine::engineInUse());
        m_searchBtn = button;
    } else {
        cell->settingNameTF()->setText(localized("foundation_app_otherSetting_languageTitle"));
        // A stored text that is not in the list counts as none.
        const QString engine = defaults.stringForKey(QStringLiteral("K_languageEngineString"));
        // For example, a stored "engine three", or nothing at all, shows "engine one".
        button->setText(languageEngines().contains(engine) ? engine : languageEngines().constFirst());
        m_languageBtn = button;
    }
    // The button is captured so the handler reads the tag of the very button that was clicked.
    connect(button, &QPushButton::clicked, this, [this, button] { settingSelectedBtnClick(button); });
    return cell;
}

void XFVexoOtherSetting::SwitchBtnClick(QObject* sender)
{
    // A null sender counts as tag 0. Any tag other than 1 toggles updateSwitchOn.
    const int tag = sender ? sender->property("tag").toInt() : 0;
    qCInfo(lcOtherSetting).noquote() << QStringLiteral("----%1").arg(tag);
    const QString key = tag == 1 ? QStringLiteral("k_appListSwitchOn") : QStringLiteral("updateSwitchOn");
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The stored value is flipped rather than read from the button, then written out at once with
    // synchronize.
    const bool on = !defaults.boolForKey(key);
    defaults.setBool(on, key);
    defaults.synchronize();
    // Power-up takes effect at once: the login entry is written or removed now.
    if (tag == 1 && m_loginItem) {
        // The entry is enabled only when power-up is now on and loSwitchOn is also set. Without a
        // login item, nothing is written.
        const bool enabled = on && defaults.boolForKey(QStringLiteral("loSwitchOn"));
        // A failure is only logged; the stored switch keeps its new value.
        if (!m_loginItem->setEnabled(kLoginHelper, enabled))
            qCWarning(lcOtherSetting).noquote()
                << "The login item could not be" << (enabled ? "written" : "removed");
    }
    // The cell is replaced; its button is still sending this action.
    QMetaObject::invokeMethod(this, &XFVexoOtherSetting::reloadTableView, Qt::QueuedConnection);
}

void XFVexoOtherSetting::settingSelectedBtnClick(QObject* sender)
{
    const int tag = sender ? sender->property("tag").toInt() : 0;
    qCInfo(lcOtherSetting).noquote() << QStringLiteral("----%1").arg(tag);
    // Tag 3 picks the search engines and their key; any other tag picks the language engines.
    const bool search = tag == 3;
    const QStringList list = search ? RQSearchEngine::engines() : languageEngines();
    const QString key =
        search ? QStringLiteral("K_searchEngineString") : QStringLiteral("K_languageEngineString");
    // The anchor is the button recorded by the last rebuild. It is null when that row was not
    // built.
    QPushButton* anchor = search ? m_searchBtn.data() : m_languageBtn.data();
    auto* picker = new RQSelectedTitleManagerViewController();
    picker->setListArray(list);
    picker->setFixedSize(120, 100);
    // It opens on the choice its button shows.
    if (anchor)
        picker->setCurrentChoice(int(list.indexOf(anchor->text())));
    // The picker can outlive the page, so the selection callback holds a guarded pointer and does
    // nothing once the page is gone.
    QPointer<XFVexoOtherSetting> self(this);
    picker->setSelectedBlock([self, key](const QString& text, qint64) {
        if (!self)
            return;
        // The engine choices are stored without a synchronize, as the country answer's is.
        UserDefaults::standardUserDefaults().setObject(text, key);
        // The rebuild shows the new choice on the button. For example, picking "engine two" stores
        // it under K_languageEngineString, and the row then reads "engine two".
        self->reloadTableView();
    });
    // Without a presenter as target, or without an anchor, the picker is deleted without being
    // shown, and the click does nothing.
    auto* presenter = dynamic_cast<RQPopoverPresenter*>(m_target.data());
    if (!presenter || !anchor) {
        delete picker;
        return;
    }
    // The rect starts at this page's origin mapped into the anchor's coordinates and has the
    // page's size. The popover opens against the anchor at the presenter's max-Y edge with its
    // transient behaviour.
    presenter->presentViewControllerAsPopover(picker, QRect(anchor->mapFrom(this, QPoint(0, 0)), size()),
                                              anchor, RQPopoverPresenter::kPreferredEdgeMaxY,
                                              RQPopoverPresenter::kBehaviorTransient);
}
