/*
 * Builds the interface-language popover as a one-column table with one row per language. Each
 * caption cell sits in a row view that marks the language stored now. A click on a cell and the
 * keyboard list (arrows, then Return or Space) both end in tableViewShouldSelectRow. That method
 * takes the first choice only, stores the row's code, calls the callback, posts the change
 * notification and closes the window. The captions in getData and the codes in rowCodes are tied
 * by index, and changeBaseData separately writes default names and values for four setting pairs.
 */
#include "settings/pages/RQLanguageSettingsViewController.h"

#include "ui_RQLanguageSettingsViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQLanguageSettingCell.h"
#include "settings/pages/RQVexoTableRowView.h"
#include "ui/controls/RQKeyboardList.h"

#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcLanguagePopover, "vexo.settings")

namespace {

QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

} // namespace

RQLanguageSettingsViewController::RQLanguageSettingsViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQLanguageSettingsViewController>())
{
    // setupUi must come first, because initialize and getData both reach ui->languageTableView,
    // which it creates.
    ui->setupUi(this);
    initialize();
    getData();
}

RQLanguageSettingsViewController::~RQLanguageSettingsViewController() = default;

QStringList RQLanguageSettingsViewController::rowCodes()
{
    // Row i of getData shows the caption for this code, so the order must match the captions
    // there; otherwise a click stores another language and a different row is marked.
    return {QStringLiteral("zh-Hans"), QStringLiteral("zh-HK"), QStringLiteral("en"), QStringLiteral("ja")};
}

QTableWidget* RQLanguageSettingsViewController::languageTableView() const
{
    return ui->languageTableView;
}

RQVexoTableRowView* RQLanguageSettingsViewController::rowViewAt(int row) const
{
    // Null when the row has no cell widget, for example past the last row.
    return qobject_cast<RQVexoTableRowView*>(ui->languageTableView->cellWidget(row, 0));
}

void RQLanguageSettingsViewController::initialize()
{
    QTableWidget* table = ui->languageTableView;
    // The arrows move the current row, Return or Space choose it.
    RQKeyboardList::attach(table, [this](int row) { tableViewShouldSelectRow(row); });
    // The table never highlights a row itself; the mark of the language in effect comes only from
    // setIsSel.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));
}

void RQLanguageSettingsViewController::getData()
{
    m_dataArray = {localized("foundation_app_language_chinese"), localized("foundation_app_language_zhHK"),
                   localized("foundation_app_language_en"), localized("foundation_app_language_ja")};
    QTableWidget* table = ui->languageTableView;
    table->setRowCount(int(m_dataArray.size()));
    // Read once. A row is marked only when its code equals this, so a stored code outside the four
    // marks no row.
    const QString current = RQChangeLanguage::userLanguage();
    const QStringList codes = rowCodes();
    for (int row = 0; row < m_dataArray.size(); ++row) {
        auto* cell = new RQLanguageSettingCell();
        cell->nameTF()->setText(m_dataArray.at(row));
        // row is captured by value, so each cell reports its own index.
        connect(cell, &RQLanguageSettingCell::clicked, this, [this, row] { tableViewShouldSelectRow(row); });
        auto* rowView = new RQVexoTableRowView(cell);
        rowView->setIsSel(current == codes.value(row));
        table->setCellWidget(row, 0, rowView);
        table->setRowHeight(row, kRowHeight);
    }
}

bool RQLanguageSettingsViewController::tableViewShouldSelectRow(int row)
{
    // The first choice is final: a second click or key press before the window has closed stores
    // nothing and returns false.
    if (m_chosen)
        return false;
    m_chosen = true;
    qCInfo(lcLanguagePopover).noquote() << QStringLiteral("-------%1").arg(row);
    const QStringList codes = rowCodes();
    // The callback or a receiver of the notification may destroy this widget; self turns null then
    // and close is skipped.
    QPointer<RQLanguageSettingsViewController> self(this);
    // An index outside the four stores and announces nothing, yet the popover still closes.
    if (row >= 0 && row < codes.size()) {
        const QString code = codes.at(row);
        RQChangeLanguage::setUserLanguage(code);
        if (m_block)
            m_block(code);
        // Posted after setUserLanguage, so receivers that read the language see the new code.
        NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("RQChangeLanguageChange"));
    }
    if (self)
        close();
    return true;
}

void RQLanguageSettingsViewController::close()
{
    // Closes the top-level window holding this widget, which is the widget itself when it has no
    // parent.
    if (QWidget* w = window())
        w->close();
}

void RQLanguageSettingsViewController::changeBaseData()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const struct
    {
        const char* displayKey;
        const char* nameKey;
        const char* valueKey;
        const char* value;
    } pairs[] = {
        {"dictationString", "foundation_app_language_dictationStringDefault", "dictationValue", "zh_cn"},
        {"translationTargetString", "foundation_app_language_translationTargetStringDefault",
         "translationTargetValue", "3"},
        {"wordOriginalTranslationString", "foundation_app_language_wordOriginalTranslationStringDefault",
         "k_wordOriginalTranslationValue", "0"},
        {"wordTargetTranslationString", "foundation_app_language_wordTargetTranslationStringDefault",
         "k_wordTargetTranslationValue", "3"},
    };
    QStringList displays;
    // For each entry the localized text of nameKey goes under displayKey and the fixed value under
    // valueKey, with a synchronize after every entry.
    for (const auto& pair : pairs) {
        const QString display = localized(pair.nameKey);
        displays << display;
        defaults.setObject(display, QString::fromLatin1(pair.displayKey));
        defaults.setObject(QString::fromLatin1(pair.value), QString::fromLatin1(pair.valueKey));
        defaults.synchronize();
    }
    // displays holds the four names in table order, so these are the dictation and word-target
    // names.
    qCInfo(lcLanguagePopover).noquote() << QStringLiteral("-----str1  %1").arg(displays.first());
    qCInfo(lcLanguagePopover).noquote() << QStringLiteral("-----str4  %1").arg(displays.last());
}
