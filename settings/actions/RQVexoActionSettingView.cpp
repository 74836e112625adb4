/*
 * Runs the actions settings page, where actions are added, listed, marked and deleted. The
 * constructor and every show go through reloadActionView, which resets the kind to web address and
 * its target field, restyles the buttons, then reloads m_content from RQActionStore and rebuilds
 * the table. Row 0 is the header, row r shows m_content[r-1], and m_cells keeps the action cells
 * by action index. Marks live only in m_content's selected flags; a delete prompt carries a copy
 * of the marked rows, which confirm deletes by id before reloading from the store. Button looks
 * are kept as dynamic properties that applyButtonStyle turns into one style sheet.
 */
#include "settings/actions/RQVexoActionSettingView.h"

#include "ui_RQVexoActionSettingView.h"

#include "platform/OpenPanel.h"
#include "platform/foundation/SecurityScopedBookmark.h"
#include "platform/linux/DesktopEntry.h"
#include "platform/linux/XdgWorkspace.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/actions/RQActionName.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQActionTarget.h"
#include "settings/actions/RQVexoActionCell.h"
#include "settings/actions/RQVexoActionHeaderCell.h"
#include "settings/actions/RQVexoDeleteTipsWindowController.h"
#include "ui/controls/RQColor.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQKeyboardList.h"
#include "ui/windows/WindowLevel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcActionPage, "vexo.actions")

namespace {

// The keys passed here are plain ASCII literals, so the Latin-1 conversion keeps them exact.
QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

// AppKit's named colours.
const QColor kSystemBlue(0x00, 0x00, 0xFF);
const QColor kSystemLightGray(0xAA, 0xAA, 0xAA);
const QColor kSystemOrange(0xFF, 0x80, 0x00);
const QColor kWhite(Qt::white);

QColor accent()
{
    return RQColor::colorWithRGB(0xFB9761);
}

// An invalid QColor, the default one used for "no border", becomes transparent; alpha is written
// as its 0–255 integer, e.g. QColor(255, 255, 255, 150) gives rgba(255, 255, 255, 150).
QString cssColor(const QColor& c)
{
    if (!c.isValid())
        return QStringLiteral("transparent");
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Formats rows for the log; a bookmark appears only as its size in bytes, never its content.
QString describe(const QList<RQActionModel>& rows)
{
    QStringList parts;
    for (const RQActionModel& m : rows)
        parts << QStringLiteral("{name: %1, type: %2, url: %3, bookmark: %4 bytes}")
                     .arg(m.name)
                     .arg(m.type)
                     .arg(m.url)
                     .arg(m.bookmark.size());
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

// True when `path` lies inside `dir` (or one of its subfolders).
bool liesInside(const QString& path, const QString& dir)
{
    // The textual test uses a trailing slash so a sibling with a longer name does not match, e.g.
    // dir /a/apps and path /a/apps2/x.desktop: the prefix /a/apps/ fails.
    const QString prefix = QDir::cleanPath(dir) + u'/';
    if (QDir::cleanPath(path).startsWith(prefix))
        return true;
    // Falls back to resolved paths so an item reached through a symbolic link still counts;
    // canonicalFilePath is empty for something that does not exist, and then the result is false.
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalDir.isEmpty() && !canonicalPath.isEmpty() &&
           canonicalPath.startsWith(canonicalDir + u'/');
}

// The notice of a write the store refused: what is wrong with the database and where it
// is, when the store can tell; else the page's own text for the step.
QString storeFailureText(RQActionStore::Failure failure, const char* otherKey)
{
    // ReadOnly and Damaged get their own texts; every other value, None included, uses the
    // caller's key. Any "%@" in the chosen text is replaced by the database path.
    const char* key = failure == RQActionStore::Failure::ReadOnly
                          ? "foundation_app_actionSetting_actionDatabaseReadOnlyTips"
                      : failure == RQActionStore::Failure::Damaged
                          ? "foundation_app_actionSetting_actionDatabaseDamagedTips"
                          : otherKey;
    return localized(key).replace(QStringLiteral("%@"), RQActionStore::databasePath());
}

// Whether the target names an application that app adapt lists: an entry chosen as a
// file launches also where menus would not show it, but is only taken where they would.
bool isListedApplication(const QString& target)
{
    // A target the workspace cannot resolve counts as not listed.
    const auto entry = XdgWorkspace::resolveApplication(target);
    return entry && entry->isShownApplication();
}

bool samePath(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    // Compares resolved paths when both exist; if either is missing, canonicalFilePath is empty
    // and cleaned texts are compared instead, e.g. /a/./b and /a/b match.
    return ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == cb;
}

} // namespace

RQVexoActionSettingView::RQVexoActionSettingView(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoActionSettingView>())
{
    ui->setupUi(this);
    // The rule is scoped to each panel's object name so the rounded background does not cascade to
    // the panel's children; WA_StyledBackground lets a plain QWidget paint it.
    for (QWidget* panel : {ui->actionBgView, ui->actionListBgView}) {
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(
            QStringLiteral("#%1 { background-color: rgba(255, 255, 255, 36); border-radius: 14px; }")
                .arg(panel->objectName()));
    }
    for (QLineEdit* field : {ui->actionNameTF, ui->actionDetailTF}) {
        // A white border and no focus ring.
        field->setAttribute(Qt::WA_MacShowFocusRect, false);
        field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid white; border-radius: 5px; }"));
        // The placeholder colour comes from the palette rather than the style sheet; alpha 150
        // keeps it dimmer than typed text.
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
        field->setPalette(palette);
    }
    QTableWidget* table = ui->actionTableView;
    // Fixed sections so row heights come only from heightOfRow, set row by row in reloadTable.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The table never selects anything itself: marks are flipped in m_content by shouldSelectRow
    // and drawn by the cells.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The row passed is the table row, header included; shouldSelectRow maps it to the action
    // index. The column is ignored as the table has one column of cell widgets.
    connect(table, &QTableWidget::cellClicked, this, [this](int row, int) { shouldSelectRow(row); });
    // With the keyboard: the arrows move over the actions, Space or Return mark one.
    RQKeyboardList::attach(
        table, [this](int row) { shouldSelectRow(row); }, 1);
    // Return in either field adds, as the add button does.
    for (QLineEdit* field : {ui->actionNameTF, ui->actionDetailTF})
        connect(field, &QLineEdit::returnPressed, this, &RQVexoActionSettingView::addActionBtnClick);

    connect(ui->addressBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::addressBtnClick);
    connect(ui->applicationBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::applicationBtnClick);
    connect(ui->fileBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::fileBtnClick);
    connect(ui->selectAppBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::selectAppBtnClick);
    connect(ui->addActionBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::addActionBtnClick);
    connect(ui->allSelectBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::allSelectBtnClick);
    connect(ui->reverseSelectBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::reverseBtnClick);
    connect(ui->deleteBtn, &QPushButton::clicked, this, &RQVexoActionSettingView::deleteActionBtnClick);
    // What the user types into the target is typed text, whatever Browse put there before.
    connect(ui->actionDetailTF, &QLineEdit::textEdited, this, [this] { m_browsedFor.reset(); });

    // Fills the page once on construction; showEvent repeats it on every show.
    reloadActionView();
}

RQVexoActionSettingView::~RQVexoActionSettingView()
{
    // A prompt must not outlive the rows it would delete from this page.
    if (m_tips)
        m_tips->close();
    // The warning box is parented to the top window, not this page, so closing the page would not
    // remove it; it deletes itself once closed.
    if (m_bookmarkError)
        m_bookmarkError->close();
}

// Each show starts again from the store: the kind with its target field, the looks and
// the list; the fields keep their texts.
void RQVexoActionSettingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reloadActionView();
}

// The order matters: initialize gives the delete button a first look, then dataSource restyles it
// by whether rows exist, so dataSource must come after initialize.
void RQVexoActionSettingView::reloadActionView()
{
    initialize();
    dataSource();
    applyFonts();
}

// ---- Set-up ----

void RQVexoActionSettingView::initialize()
{
    // The kind goes back to web address: a target of another kind does not come along.
    if (m_actionType != RQActionTypeWebAddress)
        keepTargetFor(RQActionTypeWebAddress);
    m_actionType = RQActionTypeWebAddress;

    ui->actionNameTF->setPlaceholderText(localized("foundation_app_actionSetting_actionNamePlaceholder"));
    ui->actionDetailStringTF->setText(localized("foundation_app_actionSetting_actionString"));
    ui->viewTitleTF->setText(localized("foundation_app_actionSetting_btnTitle"));
    ui->viewDetailTF->setText(localized("foundation_app_actionSetting_btnDetailTitle"));
    ui->actionNameStringTF->setText(localized("foundation_app_actionSetting_actionName"));
    ui->actionTypeStringTF->setText(localized("foundation_app_actionSetting_actionSettingType"));
    ui->addressBtn->setText(localized("foundation_app_actionSetting_actionSettingUrlType"));
    ui->applicationBtn->setText(localized("foundation_app_actionSetting_actionSettingAppType"));
    ui->fileBtn->setText(localized("foundation_app_actionSetting_actionSettingFileType"));
    ui->selectAppBtn->setText(localized("foundation_app_actionSetting_actionStringBrowser"));
    ui->addActionBtn->setText(localized("foundation_app_actionSetting_actionAdd"));
    ui->actionListNameTF->setText(localized("foundation_app_actionSetting_actionListName"));
    ui->noActionTipsTF->setText(localized("foundation_app_actionSetting_actionListNameTips"));
    ui->allSelectBtn->setText(localized("foundation_app_actionSetting_actionListAll"));
    ui->reverseSelectBtn->setText(localized("foundation_app_actionSetting_actionListReverse"));
    ui->deleteBtn->setText(localized("foundation_app_actionSetting_actionListDelete"));

    // Keeps the delete button's stored background and adds a white 1px border; dataSource replaces
    // this look right after.
    setBtnLook(ui->deleteBtn, ui->deleteBtn->property("vexoBackground").value<QColor>(), kWhite, 1, 5);
    setBtnTitleColor(kWhite, ui->deleteBtn);
    for (QPushButton* b : {ui->reverseSelectBtn, ui->allSelectBtn, ui->applicationBtn, ui->fileBtn}) {
        setBtnLook(b, accent(), QColor(), 0, 5);
        setBtnTitleColor(kWhite, b);
    }
    // The address button is styled as the chosen kind, matching m_actionType just reset to web
    // address.
    setBtnLook(ui->addressBtn, kSystemLightGray, QColor(), 0, 5);
    setBtnTitleColor(kSystemBlue, ui->addressBtn);
    setBtnLook(ui->addActionBtn, accent(), QColor(), 0, 5);
    setBtnTitleColor(kWhite, ui->addActionBtn);
    setBtnLook(ui->selectAppBtn, accent(), QColor(), 0, 5);
    setBtnTitleColor(kWhite, ui->selectAppBtn);
    // Enables the target field, sets its placeholder and hides Browse for the web-address kind.
    setUpTargetFor(m_actionType);
}

void RQVexoActionSettingView::applyFonts()
{
    // English and Japanese get 10-point kind buttons, Japanese also an 11-point Browse button;
    // every other language keeps 13 for both.
    const QString language = RQChangeLanguage::userLanguage();
    double kinds = 13;
    double browse = 13;
    if (language == QLatin1String("en")) {
        kinds = 10;
    } else if (language == QLatin1String("ja")) {
        kinds = 10;
        browse = 11;
    }
    for (QPushButton* b : {ui->addressBtn, ui->applicationBtn, ui->fileBtn})
        b->setFont(RQFont::systemFontOfSize(kinds));
    ui->selectAppBtn->setFont(RQFont::systemFontOfSize(browse));
    ui->actionNameTF->setFont(RQFont::systemFontOfSize(13));
}

QList<RQActionModel> RQVexoActionSettingView::storedActions(bool* readable, RQActionStore::Failure* failure)
{
    // readable and failure go straight to the store; reloadData calls this without them.
    QList<RQActionModel> actions = RQActionStore::allActions(readable, failure);
    // Another program or an older version may have stored a mark.
    for (RQActionModel& m : actions)
        m.selected = false;
    return actions;
}

// Reloads from the store and redraws everything that depends on whether rows exist: the delete
// button's state and look and the empty-list notice.
void RQVexoActionSettingView::dataSource()
{
    bool readable = true;
    RQActionStore::Failure failure = RQActionStore::Failure::None;
    m_content = storedActions(&readable, &failure);
    reloadTable();
    qCInfo(lcActionPage).noquote() << QStringLiteral("----content %1").arg(describe(m_content));
    const bool rows = !m_content.isEmpty();
    ui->deleteBtn->setEnabled(rows);
    // An empty list says whether nothing is stored or the store could not be read; a
    // damaged database is named as the notice of a failed add names it.
    ui->noActionTipsTF->setText(
        readable ? localized("foundation_app_actionSetting_actionListNameTips")
        : failure == RQActionStore::Failure::Damaged
            ? storeFailureText(failure, "foundation_app_actionSetting_actionListReadFailTips")
            : localized("foundation_app_actionSetting_actionListReadFailTips"));
    ui->noActionTipsTF->setVisible(!rows);
    // With rows the delete button is the accent colour without a border; with none it is
    // transparent with a 1px white outline.
    setBtnLook(ui->deleteBtn, rows ? accent() : QColor(Qt::transparent), kWhite, rows ? 0 : 1, 5);
    setBtnTitleColor(kWhite, ui->deleteBtn);
}

// Reloads the rows without touching the delete button or the empty-list notice; marks are cleared
// as in dataSource.
void RQVexoActionSettingView::reloadData()
{
    m_content = storedActions();
    qCInfo(lcActionPage).noquote() << QStringLiteral("-------刷新 %1").arg(describe(m_content));
    reloadTable();
}

// Existing cell widgets are reused when their type fits, so a reload only rewrites their content;
// otherwise a new widget is set and the table takes ownership of it.
void RQVexoActionSettingView::reloadTable()
{
    QTableWidget* table = ui->actionTableView;
    const int rows = numberOfRows();
    table->setRowCount(rows);
    // m_cells is indexed by action, that is table row minus one; resizing drops entries past the
    // current count of actions.
    m_cells.resize(m_content.size());
    for (int row = 0; row < rows; ++row) {
        table->setRowHeight(row, heightOfRow(row));
        if (row == 0) {
            auto* header = qobject_cast<RQVexoActionHeaderCell*>(table->cellWidget(0, 0));
            if (!header) {
                header = new RQVexoActionHeaderCell();
                table->setCellWidget(0, 0, header);
            }
            header->drawCell();
            continue;
        }
        auto* cell = qobject_cast<RQVexoActionCell*>(table->cellWidget(row, 0));
        if (!cell) {
            cell = new RQVexoActionCell();
            table->setCellWidget(row, 0, cell);
        }
        // m_content.at(row - 1) requires every row from 1 up to fit within m_content, which ties
        // numberOfRows to the number of actions.
        cell->setAction(m_content.at(row - 1));
        m_cells[row - 1] = cell;
    }
}

void RQVexoActionSettingView::showMarks()
{
    for (qsizetype i = 0; i < m_content.size(); ++i)
        showMark(i);
}

void RQVexoActionSettingView::showMark(qsizetype index)
{
    // value() yields a null pointer for an index out of range or a slot never filled, so such a
    // row is skipped.
    if (RQVexoActionCell* cell = m_cells.value(index))
        cell->setMarked(m_content.at(index).selected);
}

// ---- Button looks ----

void RQVexoActionSettingView::setBtnTitleColor(const QColor& color, QPushButton* button)
{
    // A button without text is left alone, and an unchanged colour skips rebuilding the style
    // sheet.
    if (!button || button->text().isEmpty())
        return;
    if (btnTitleColor(button) == color)
        return;
    button->setProperty("vexoTitleColor", color);
    applyButtonStyle(button);
}

QColor RQVexoActionSettingView::btnTitleColor(const QPushButton* button)
{
    // An invalid QColor when no title colour was ever stored.
    return button ? button->property("vexoTitleColor").value<QColor>() : QColor();
}

void RQVexoActionSettingView::setBtnLook(QPushButton* button, const QColor& background, const QColor& border,
                                         double borderWidth, double radius)
{
    // The look is kept as dynamic properties so applyButtonStyle can rebuild the whole sheet when
    // either the look or the title colour changes; each call replaces the previous sheet.
    button->setProperty("vexoBackground", background);
    button->setProperty("vexoBorderColor", border);
    button->setProperty("vexoBorderWidth", borderWidth);
    button->setProperty("vexoCornerRadius", radius);
    applyButtonStyle(button);
}

void RQVexoActionSettingView::applyButtonStyle(QPushButton* button)
{
    const QColor background = button->property("vexoBackground").value<QColor>();
    const QColor border = button->property("vexoBorderColor").value<QColor>();
    const double width = button->property("vexoBorderWidth").toDouble();
    const double radius = button->property("vexoCornerRadius").toDouble();
    const QColor title = button->property("vexoTitleColor").value<QColor>();
    // A title colour never set falls back to white.
    const QString look =
        QStringLiteral(
            "background-color: %1; border: %2px solid %3; border-radius: %4px; color: %5; padding: 0 4px;")
            .arg(cssColor(background))
            .arg(width)
            .arg(cssColor(border))
            .arg(radius)
            .arg(title.isValid() ? cssColor(title) : QStringLiteral("white"));
    // Pressing darkens a visible background with darker(115); an invalid or fully transparent one
    // gets a faint white overlay instead, so the press still shows.
    button->setStyleSheet(
        QStringLiteral("QPushButton { %1 } QPushButton:pressed { background-color: %2; }")
            .arg(look, cssColor(background.isValid() && background.alpha() > 0 ? background.darker(115)
                                                                               : QColor(255, 255, 255, 40))));
}

void RQVexoActionSettingView::styleKindButtons(QPushButton* chosen, const QColor& others)
{
    // The chosen kind gets light grey with a blue title, the other two `others` with white titles;
    // the address button passes orange as `others`, the other kinds the accent colour.
    for (QPushButton* b : {ui->addressBtn, ui->applicationBtn, ui->fileBtn}) {
        const bool isChosen = b == chosen;
        setBtnLook(b, isChosen ? kSystemLightGray : others, QColor(), 0, 5);
        setBtnTitleColor(isChosen ? kSystemBlue : kWhite, b);
    }
}

// ---- Kinds ----

void RQVexoActionSettingView::setUpTargetFor(RQActionType kind)
{
    // An application is only chosen with Browse; the other kinds are typed too.
    ui->actionDetailTF->setEnabled(kind != RQActionTypeApplication);
    ui->actionDetailTF->setPlaceholderText(localized(
        kind == RQActionTypeWebAddress    ? "foundation_app_actionSetting_actionNameUrlEnter"
        : kind == RQActionTypeApplication ? "foundation_app_actionSetting_actionNameApplicationEnter"
                                          : "foundation_app_actionSetting_actionNameFileEnter"));
    // Browse is hidden for web addresses, which are only typed.
    ui->selectAppBtn->setVisible(kind != RQActionTypeWebAddress);
}

void RQVexoActionSettingView::keepTargetFor(RQActionType kind)
{
    // Called only from initialize, just before the kind is reset to web address; an empty field
    // needs no check.
    const QString text = ui->actionDetailTF->text();
    if (text.isEmpty())
        return;
    // A target chosen with Browse belongs to the kind it was chosen for; typed text
    // stays where it names something of the new kind.
    const bool browsedForOther = m_browsedFor && *m_browsedFor != kind;
    // An application target is never kept: for that kind `valid` is false. E.g. a path typed under
    // the file kind survives the reset to web address only if webForm accepts it.
    const bool valid = kind == RQActionTypeWebAddress
                           ? RQActionTarget::webForm(text) != RQActionTarget::WebForm::None
                       : kind == RQActionTypeFile ? RQActionTarget::fileItemPath(text).has_value()
                                                  : false;
    if (browsedForOther || !valid) {
        qCInfo(lcActionPage).noquote() << QStringLiteral("target of another kind cleared: %1").arg(text);
        clearTarget();
    }
}

void RQVexoActionSettingView::clearTarget()
{
    // Clearing the text also forgets which kind Browse chose it for, so the two never disagree.
    ui->actionDetailTF->clear();
    m_browsedFor.reset();
}

void RQVexoActionSettingView::addressBtnClick()
{
    // The field is cleared and set up even when this kind is already chosen, so clicking the
    // current kind empties the target; the buttons are restyled only on a change.
    clearTarget();
    setUpTargetFor(RQActionTypeWebAddress);
    if (m_actionType == RQActionTypeWebAddress)
        return;
    m_actionType = RQActionTypeWebAddress;
    styleKindButtons(ui->addressBtn, kSystemOrange);
}

void RQVexoActionSettingView::applicationBtnClick()
{
    // Same steps as addressBtnClick; the buttons not chosen take the accent colour.
    clearTarget();
    setUpTargetFor(RQActionTypeApplication);
    if (m_actionType == RQActionTypeApplication)
        return;
    m_actionType = RQActionTypeApplication;
    styleKindButtons(ui->applicationBtn, accent());
}

void RQVexoActionSettingView::fileBtnClick()
{
    // Same steps as addressBtnClick; the buttons not chosen take the accent colour.
    clearTarget();
    setUpTargetFor(RQActionTypeFile);
    if (m_actionType == RQActionTypeFile)
        return;
    m_actionType = RQActionTypeFile;
    styleKindButtons(ui->fileBtn, accent());
}

// ---- Browse ----

QString RQVexoActionSettingView::browseText(const QUrl& chosen, qint64 kind)
{
    // For an application, a .desktop file inside an application directory becomes its Name when
    // that name resolves back to the same file. The first directory holding the path decides; any
    // failure there falls through to the URL text.
    const QString path = chosen.toLocalFile();
    if (kind == RQActionTypeApplication && path.endsWith(QLatin1String(".desktop")) &&
        QFileInfo(path).isFile()) {
        for (const QString& dir : XdgWorkspace::applicationDirectories()) {
            if (!liesInside(path, dir))
                continue;
            const auto entry = DesktopEntry::load(path, QFileInfo(path).fileName());
            if (!entry || entry->name.isEmpty())
                break;
            // Only a name that launches this very entry stands for it.
            const auto resolved = XdgWorkspace::resolveApplication(entry->name);
            if (resolved && samePath(resolved->path, path))
                return entry->name;
            break;
        }
    }
    QUrl url = chosen;
    if (QFileInfo(path).isDir() && !url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return RQVexoActionCell::removingPercentEncoding(url.toString(QUrl::FullyEncoded));
}

OpenPanel::Start RQVexoActionSettingView::browseStart(qint64 kind)
{
    // Kinds other than application get a default-constructed Start.
    OpenPanel::Start start;
    if (kind != RQActionTypeApplication)
        return start;
    // The desktop's applications are the system's: the last data folder that has an
    // applications folder. The user's own applications folder is one click away.
    const QStringList dirs = XdgWorkspace::applicationDirectories();
    const QString user = dirs.value(0);
    // Searches from the last entry down to index 1, skipping entries that are not folders or that
    // resolve to the user's own one; e.g. with dirs [U, A, B] where B is missing, A is chosen.
    for (qsizetype i = dirs.size() - 1; i >= 1; --i) {
        if (QFileInfo(dirs.at(i)).isDir() && !samePath(dirs.at(i), user)) {
            start.folder = dirs.at(i);
            break;
        }
    }
    // The user's folder is the fallback start and joins the sidebar whenever it exists.
    if (!user.isEmpty() && QFileInfo(user).isDir()) {
        if (start.folder.isEmpty())
            start.folder = user;
        start.sidebar << QUrl::fromLocalFile(user);
    }
    start.nameFilters = {
        localized("foundation_app_actionSetting_actionBrowseAppFilter") + QStringLiteral(" (*.desktop)"),
        localized("foundation_app_actionSetting_actionBrowseAllFilter") + QStringLiteral(" (*)")};
    return start;
}

void RQVexoActionSettingView::selectAppBtnClick()
{
    // Without an open panel set, Browse does nothing.
    if (!m_openPanel)
        return;
    const std::optional<QUrl> chosen = m_openPanel->chooseFileOrFolder(this, browseStart(m_actionType));
    if (!chosen)
        return;
    qCInfo(lcActionPage).noquote() << QStringLiteral("(%1)").arg(chosen->toString());
    qCInfo(lcActionPage).noquote() << QStringLiteral("url %1").arg(chosen->toString(QUrl::FullyEncoded));
    // The text is built first so the application check sees the same name the field would get.
    const QString text = browseText(*chosen, m_actionType);
    // A program or any other file that is no desktop entry is nothing the assistant can
    // launch: the choice does not become the target.
    if (m_actionType == RQActionTypeApplication && !isListedApplication(text)) {
        qCInfo(lcActionPage).noquote() << QStringLiteral("not an application: %1").arg(text);
        showTipsViewWithText(localized("foundation_app_actionSetting_actionAppInvalidTips"));
        return;
    }
    ui->actionDetailTF->setText(text);
    // Records the kind the text was chosen for; typing into the field or clearTarget forgets it.
    m_browsedFor = m_actionType;
}

// ---- Add ----

QUrl RQVexoActionSettingView::urlFromTargetText(const QString& text)
{
    // Everything a URL cannot hold is escaped; "?" and "#" too, as they are part of a
    // file's name here.
    const QByteArray escaped = QUrl::toPercentEncoding(text, "/:@!$&'()*+,;=~");
    return QUrl(QString::fromLatin1(escaped), QUrl::StrictMode);
}

QByteArray RQVexoActionSettingView::bookmarkFromURL(const QUrl& url)
{
    QString error;
    QByteArray data;
    // The checks run in order and stop at the first problem; the bookmark is only requested for an
    // existing local item, and `data` is filled by the assignment inside the condition.
    if (!url.isValid() || !url.isLocalFile())
        error = QStringLiteral("not the URL of a local file or folder");
    else if (!QFileInfo::exists(url.toLocalFile()))
        error = QStringLiteral("no such file or folder");
    else if ((data = SecurityScopedBookmark::bookmarkData(url)).isEmpty())
        error = QStringLiteral("the item cannot be bookmarked");
    if (error.isEmpty())
        return data;

    qCWarning(lcActionPage).noquote()
        << QStringLiteral("Error creating bookmark for URL (%1): %2").arg(url.toString(), error);
    // Only one warning at a time: a previous box is closed, and it deletes itself.
    if (m_bookmarkError)
        m_bookmarkError->close();
    // Every line in the interface language: the title, the text, the item and why.
    const char* reasonKey =
        !url.isValid() || !url.isLocalFile()    ? "foundation_app_actionSetting_actionBookmarkFailNotLocal"
        : !QFileInfo::exists(url.toLocalFile()) ? "foundation_app_actionSetting_actionBookmarkFailMissing"
                                                : "foundation_app_actionSetting_actionBookmarkFailRefused";
    auto* box = new QMessageBox(QMessageBox::Warning, localized("foundation_app_list_TitleString"),
                                localized("foundation_app_actionSetting_actionBookmarkFailTips"),
                                QMessageBox::Ok, window());
    // The path is shown verbatim, so a file name containing markup is not rendered as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QStringLiteral("%1\n%2").arg(
        url.isLocalFile() ? url.toLocalFile() : url.toString(), localized(reasonKey)));
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->setText(localized("other_app_version_sure"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Non-modal, so the add continues while the warning stays open.
    box->setWindowModality(Qt::NonModal);
    box->show();
    m_bookmarkError = box;
    return QByteArray();
}

void RQVexoActionSettingView::addActionBtnClick()
{
    // dataSource runs even when addAction refused, so the list again shows only what the store
    // holds; a row appended by addAction but refused by the store drops out here.
    addAction();
    dataSource();
}

void RQVexoActionSettingView::addAction()
{
    const QString target = ui->actionDetailTF->text();
    // The name keeps what was typed; only its ends lose blanks and the trim characters.
    const QString name = RQActionName::trimmed(ui->actionNameTF->text());
    // Both a name and a target are required; the generic notice is shown otherwise.
    if (name.isEmpty() || target.isEmpty()) {
        showTipsViewWithText(localized("foundation_app_actionSetting_actionListNameTips"));
        return;
    }
    qCInfo(lcActionPage).noquote() << QStringLiteral("------nameStr %1").arg(name);
    // The assistant hears a name by its letters and digits only: without any, no
    // request can ever open the action.
    if (RQActionName::deleteCharacters(name).isEmpty()) {
        showTipsViewWithText(localized("foundation_app_actionSetting_actionNameNoLetterTips"));
        return;
    }
    // A name the assistant cannot tell from a stored one could never be opened.
    const QList<RQActionModel> stored = RQActionStore::allActions();
    const auto same = std::find_if(stored.cbegin(), stored.cend(), [&name](const RQActionModel& m) {
        return RQActionName::matches(m.name, name);
    });
    if (same != stored.cend()) {
        qCInfo(lcActionPage).noquote() << QStringLiteral("name taken by %1").arg(same->name);
        showTipsViewWithText(localized("foundation_app_actionSetting_actionRepeatTips"));
        return;
    }
    RQActionModel model;
    model.name = name;
    model.url = target;
    // Any kind other than web address or application is stored as a file.
    model.type = m_actionType == RQActionTypeWebAddress    ? RQActionTypeWebAddress
                 : m_actionType == RQActionTypeApplication ? RQActionTypeApplication
                                                           : RQActionTypeFile;
    if (model.type == RQActionTypeWebAddress &&
        RQActionTarget::webForm(target) == RQActionTarget::WebForm::None) {
        qCInfo(lcActionPage).noquote() << QStringLiteral("not a web address: %1").arg(target);
        showTipsViewWithText(localized("foundation_app_actionSetting_actionUrlInvalidTips"));
        return;
    }
    // The assistant launches an application target as the workspace resolves it; the
    // entry chosen may have gone since.
    if (model.type == RQActionTypeApplication && !isListedApplication(target)) {
        qCInfo(lcActionPage).noquote() << QStringLiteral("not an application: %1").arg(target);
        showTipsViewWithText(localized("foundation_app_actionSetting_actionAppInvalidTips"));
        return;
    }
    if (model.type == RQActionTypeFile) {
        // A typed target stands for the item it names, stored as Browse stores it.
        const std::optional<QString> item = RQActionTarget::fileItemPath(target);
        if (!item) {
            qCInfo(lcActionPage).noquote() << QStringLiteral("no such file or folder: %1").arg(target);
            showTipsViewWithText(localized("foundation_app_actionSetting_actionFileMissingTips"));
            return;
        }
        // The typed text is replaced by the found item's URL text, and a bookmark is attached;
        // when the bookmark fails the warning shows and the add goes on with an empty bookmark.
        model.url = browseText(QUrl::fromLocalFile(*item), RQActionTypeFile);
        model.bookmark = bookmarkFromURL(urlFromTargetText(model.url));
    }
    // Shown before the store write; addActionBtnClick's dataSource replaces the list with the
    // store's content right after.
    m_content.append(model);
    reloadTable();
    RQActionStore::Failure failure = RQActionStore::Failure::None;
    // The fields are cleared only when the store took the row, so a failed add keeps the typed
    // text.
    if (RQActionStore::insertAction(model, &failure)) {
        ui->actionNameTF->clear();
        clearTarget();
    } else {
        qCWarning(lcActionPage) << "保存失败";
        showTipsViewWithText(storeFailureText(failure, "foundation_app_actionSetting_actionSaveFailTips"));
    }
}

// ---- Marks ----

bool RQVexoActionSettingView::shouldSelectRow(int row)
{
    // Row 0 is the header and rows past the actions are ignored; table row r flips m_content[r -
    // 1]. The result is false in every case.
    if (row >= 1 && row <= m_content.size()) {
        qCInfo(lcActionPage).noquote() << row;
        RQActionModel& m = m_content[row - 1];
        m.selected = !m.selected;
        showMark(row - 1);
    }
    return false;
}

void RQVexoActionSettingView::allSelectBtnClick()
{
    // The blue flash of the title is the only feedback the button itself gives.
    flash(ui->allSelectBtn);
    for (RQActionModel& m : m_content)
        m.selected = true;
    showMarks();
}

void RQVexoActionSettingView::reverseBtnClick()
{
    flash(ui->reverseSelectBtn);
    // Reverses each mark, so with none marked it marks all.
    for (RQActionModel& m : m_content)
        m.selected = !m.selected;
    showMarks();
}

void RQVexoActionSettingView::flash(QPushButton* button)
{
    // The title turns blue, then white again after 200 ms; the QPointer skips the reset if the
    // button is gone, and a timer bound to this page is dropped with the page.
    setBtnTitleColor(kSystemBlue, button);
    QPointer<QPushButton> b(button);
    QTimer::singleShot(200, this, [b] {
        if (b)
            setBtnTitleColor(kWhite, b);
    });
}

void RQVexoActionSettingView::addActionBtnCancel()
{
    // Sets the add button's title back to white after 300 ms, guarded the same way as flash.
    QPointer<QPushButton> b(ui->addActionBtn);
    QTimer::singleShot(300, this, [b] {
        if (b)
            setBtnTitleColor(kWhite, b);
    });
}

// ---- Delete ----

QString RQVexoActionSettingView::deletePromptText(const QList<RQActionModel>& marked)
{
    // Japanese puts the name or count before the tips text, other languages after it; e.g. three
    // marked rows in English give the some-tips text, "3", the tips-end text and "?".
    const bool ja = RQChangeLanguage::userLanguage() == QLatin1String("ja");
    const qsizetype k = marked.size();
    if (k == 0)
        return localized("foundation_app_actionSetting_actionListDeleteTipsNone");
    const QString tips = localized("foundation_app_actionSetting_actionListDeleteTips");
    if (k == 1)
        return ja ? marked.first().name + tips + u'?' : tips + marked.first().name + u'?';
    if (ja)
        return QString::number(k) + tips + u'?';
    return localized("foundation_app_actionSetting_someActionListDeleteTips") + QString::number(k) +
           localized("foundation_app_actionSetting_someActionListDeleteTipsEnd") + u'?';
}

void RQVexoActionSettingView::deleteActionBtnClick()
{
    // An empty page does nothing; with actions but none marked, the prompt becomes the "none"
    // notice and asks nothing.
    if (m_content.isEmpty())
        return;
    flash(ui->deleteBtn);
    QList<RQActionModel> marked;
    // Copies the marked rows now, so the prompt deletes exactly these even if the marks change
    // before OK.
    for (const RQActionModel& m : m_content)
        if (m.selected)
            marked.append(m);
    showTipsViewWithText(deletePromptText(marked), marked);
}

bool RQVexoActionSettingView::deleteWithModel(const RQActionModel& model, RQActionStore::Failure* failure)
{
    qCInfo(lcActionPage).noquote() << QStringLiteral("-----删除 %1")
                                          .arg(model.id ? QString::number(*model.id)
                                                        : QStringLiteral("(not stored)"));
    // By the row's key: a name or type another program wrote in another form still
    // names the row.
    if (!model.id) {
        *failure = RQActionStore::Failure::Other;
        return false;
    }
    return RQActionStore::deleteActionWithId(*model.id, failure);
}

void RQVexoActionSettingView::showTipsViewWithText(const QString& text, const QList<RQActionModel>& rows)
{
    // Only one prompt at a time: a previous one is closed, dropping its pending rows.
    if (m_tips)
        m_tips->close();
    auto* tips = new RQVexoDeleteTipsWindowController();
    // Only the delete button's prompt for marked rows asks; everything else is a notice.
    tips->setAsksToConfirm(!rows.isEmpty());
    tips->show();
    tips->raise();
    const QWidget* opener = window();
    // Placed at an offset of 200,200 from the point lowerLeftOf gives for the window's frame on
    // its screen, or at 200,200 when the window is hidden.
    const QPoint origin =
        opener && opener->isVisible()
            ? WindowLevel::lowerLeftOf(opener->frameGeometry(), opener->screen()) + QPoint(200, 200)
            : QPoint(200, 200);
    tips->setFrameOrigin(origin);
    m_tips = tips;
    // The text is set after the frame origin, and the logged frame shows where the prompt ended
    // up.
    tips->reloadWithText(text);
    const QRect frame = tips->frameGeometry();
    qCInfo(lcActionPage).noquote() << QStringLiteral("tips window shown at %1,%2 %3x%4")
                                          .arg(frame.x())
                                          .arg(frame.y())
                                          .arg(frame.width())
                                          .arg(frame.height());
    // The rows belong to this prompt: no other window's OK can reach them.
    QPointer<RQVexoActionSettingView> self(this);
    QPointer<RQVexoDeleteTipsWindowController> window(tips);
    // `done` lets OK act once even if the callback fires again; `self` skips it if the page is
    // gone.
    auto done = std::make_shared<bool>(false);
    // `rows` is captured by value, so this prompt deletes the rows it was opened for.
    tips->setDeleteSureBlock([self, window, rows, done](RQCustomButton*) {
        if (!self || *done)
            return;
        *done = true;
        self->confirm(window, rows);
    });
}

void RQVexoActionSettingView::confirm(const QPointer<RQVexoDeleteTipsWindowController>& window,
                                      const QList<RQActionModel>& rows)
{
    // A notice without rows only gets closed below.
    if (!rows.isEmpty()) {
        using Failure = RQActionStore::Failure;
        // Of the rows' failures, the one the user can do most about is told: the file's
        // state before anything else, a row already gone only when nothing else failed.
        const auto rank = [](Failure f) {
            return f == Failure::ReadOnly || f == Failure::Damaged ? 3
                   : f == Failure::Other                           ? 2
                   : f == Failure::Gone                            ? 1
                                                                   : 0;
        };
        Failure failure = Failure::None;
        for (const RQActionModel& row : rows) {
            Failure rowFailure = Failure::None;
            if (deleteWithModel(row, &rowFailure))
                continue;
            // A failed delete that gave no reason counts as Other.
            if (rowFailure == Failure::None)
                rowFailure = Failure::Other;
            if (rank(rowFailure) > rank(failure))
                failure = rowFailure;
        }
        // The list shows what the store holds: a row that is still stored shows again.
        dataSource();
        if (failure == Failure::Gone) {
            qCInfo(lcActionPage) << "already deleted elsewhere";
            showTipsViewWithText(localized("foundation_app_actionSetting_actionDeleteGoneTips"));
        } else if (failure != Failure::None) {
            qCWarning(lcActionPage) << "删除失败";
            showTipsViewWithText(
                storeFailureText(failure, "foundation_app_actionSetting_actionDeleteFailTips"));
        }
    }
    QPointer<RQVexoActionSettingView> self(this);
    // Queued so the prompt is closed after its OK handler has returned. m_tips is cleared only if
    // it is still this prompt, since the notices above may already have replaced it.
    QMetaObject::invokeMethod(
        this,
        [self, window] {
            if (window)
                window->close();
            if (self && self->m_tips == window)
                self->m_tips = nullptr;
        },
        Qt::QueuedConnection);
}

// ---- Elements ----

QLabel* RQVexoActionSettingView::viewTitleTF() const
{
    // The accessors return widgets the page holds as Qt children; they live as long as the page.
    return ui->viewTitleTF;
}

QLabel* RQVexoActionSettingView::viewDetailTF() const
{
    return ui->viewDetailTF;
}

QWidget* RQVexoActionSettingView::actionBgView() const
{
    return ui->actionBgView;
}

QWidget* RQVexoActionSettingView::actionListBgView() const
{
    return ui->actionListBgView;
}

QLabel* RQVexoActionSettingView::actionNameStringTF() const
{
    return ui->actionNameStringTF;
}

QLabel* RQVexoActionSettingView::actionTypeStringTF() const
{
    return ui->actionTypeStringTF;
}

QLabel* RQVexoActionSettingView::actionDetailStringTF() const
{
    return ui->actionDetailStringTF;
}

QLabel* RQVexoActionSettingView::actionListNameTF() const
{
    return ui->actionListNameTF;
}

QLineEdit* RQVexoActionSettingView::actionNameTF() const
{
    return ui->actionNameTF;
}

QLineEdit* RQVexoActionSettingView::actionDetailTF() const
{
    return ui->actionDetailTF;
}

QPushButton* RQVexoActionSettingView::addressBtn() const
{
    return ui->addressBtn;
}

QPushButton* RQVexoActionSettingView::applicationBtn() const
{
    return ui->applicationBtn;
}

QPushButton* RQVexoActionSettingView::fileBtn() const
{
    return ui->fileBtn;
}

QPushButton* RQVexoActionSettingView::selectAppBtn() const
{
    return ui->selectAppBtn;
}

QPushButton* RQVexoActionSettingView::addActionBtn() const
{
    return ui->addActionBtn;
}

QPushButton* RQVexoActionSettingView::allSelectBtn() const
{
    return ui->allSelectBtn;
}

QPushButton* RQVexoActionSettingView::reverseSelectBtn() const
{
    return ui->reverseSelectBtn;
}

QPushButton* RQVexoActionSettingView::deleteBtn() const
{
    return ui->deleteBtn;
}

QLabel* RQVexoActionSettingView::noActionTipsTF() const
{
    return ui->noActionTipsTF;
}

QTableWidget* RQVexoActionSettingView::actionTableView() const
{
    return ui->actionTableView;
}
