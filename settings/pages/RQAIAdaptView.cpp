/*
 * Builds the app-adapt page from its form and refreshes it on every show. initialize restyles the
 * titles, the update button and the table. getData then asks the workspace for its installed
 * applications, reuses or creates one RQAIAdaptCell per row, and writes the count label as rich
 * text. appNumberText orders title, number and unit by language, and appNumberRichText colours the
 * digits inside it. The update button runs getData again and opens a notice with the new count.
 */
#include "settings/pages/RQAIAdaptView.h"

#include "ui_RQAIAdaptView.h"

#include "services/support/RQChangeLanguage.h"
#include "settings/pages/RQAIAdaptCell.h"
#include "ui/controls/RQColor.h"
#include "ui/windows/RQAppAdaptWindowController.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QTableWidget>

// getData logs the interface language under this category at info level.
Q_LOGGING_CATEGORY(lcAdapt, "vexo.settings")

namespace {

QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

} // namespace

RQAIAdaptView::RQAIAdaptView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::RQAIAdaptView>())
{
    ui->setupUi(this);
    QTableWidget* table = ui->appListTableView;
    // Fixed sections of kRowHeight keep rows from resizing to their cell widgets; reloadTable also
    // sets each row to the same height.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    connect(ui->updateBtn, &QPushButton::clicked, this, &RQAIAdaptView::adaptAppNumberClick);
    // Run again on every show, so the texts follow a language change made while the page was
    // hidden.
    initialize();
}

RQAIAdaptView::~RQAIAdaptView() = default;

void RQAIAdaptView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    initialize();
    getData();
}

void RQAIAdaptView::initialize()
{
    ui->viewTitleTF->setText(localized("foundation_app_adapt_btnTitle"));
    ui->viewDetailTitleTF->setText(localized("foundation_app_adapt_btnTitle"));

    QPushButton* update = ui->updateBtn;
    update->setText(localized("foundation_app_adapt_btnUpdate"));
    update->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 20px; "
                       "color: #0B4F47; font-size: 14px; font-weight: bold; padding: 0 20px; }"
                       "QPushButton:pressed { background-color: %2; }")
            .arg(RQColor::colorWithRGB(0x30FFD6).name(), RQColor::colorWithRGB(0x2AD9B6).name()));
    // Sized to its title, its right edge kept.
    const int right = update->geometry().right();
    // Polished first so sizeHint counts the style sheet's bold 14px font and 20px padding. The
    // width is at least 120 and the height is fixed at 40.
    update->ensurePolished();
    const int width = qMax(120, update->sizeHint().width());
    // QRect::right() is x + width - 1, hence the + 1. For example, right 299 and width 150 give x
    // 150, so the button spans 150 to 299.
    update->setGeometry(right - width + 1, update->y(), width, 40);

    QTableWidget* table = ui->appListTableView;
    // The list only shows applications: no focus and no selection, so no row can be picked.
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setStyleSheet(QStringLiteral(
        "QTableWidget { background-color: rgba(255, 255, 255, 36); border: none; "
        "border-radius: 14px; padding: 10px 0; }"
        "QScrollBar:vertical { background: transparent; width: 8px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 120); "
        "border-radius: 4px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

void RQAIAdaptView::getData()
{
    // Cleared first, so without a workspace the page shows an empty list and a count of 0 rather
    // than the last scan.
    m_dataArray.clear();
    if (m_workspace)
        m_dataArray = m_workspace->installedApplications();
    reloadTable();
    qCInfo(lcAdapt).noquote() << QStringLiteral("---当前语言---%1").arg(RQChangeLanguage::userLanguage());
    ui->appNumberTF->setText(appNumberRichText(m_dataArray.size()));
}

void RQAIAdaptView::reloadTable()
{
    QTableWidget* table = ui->appListTableView;
    const int rows = numberOfRows();
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        table->setRowHeight(row, heightOfRow(row));
        // Rows kept from an earlier reload keep their cells; only new rows get one. Rows past the
        // new count went with setRowCount.
        auto* cell = qobject_cast<RQAIAdaptCell*>(table->cellWidget(row, 0));
        if (!cell) {
            // Created without a parent; setCellWidget hands it to the table.
            cell = new RQAIAdaptCell();
            table->setCellWidget(row, 0, cell);
        }
        const Workspace::Application& app = m_dataArray.at(row);
        cell->setApplication(app.name, app.icon);
    }
}

QString RQAIAdaptView::appNumberText(qsizetype n)
{
    const QString number = QString::number(n);
    // Japanese puts the number and unit before the title. Every other language reads title,
    // number, unit; for n = 12 that is title + "12" + unit.
    if (RQChangeLanguage::userLanguage() == QLatin1String("ja"))
        return number + localized("foundation_app_adapt_numberUnit") +
               localized("foundation_app_adapt_numberTitle");
    return localized("foundation_app_adapt_numberTitle") + number +
           localized("foundation_app_adapt_numberUnit");
}

qsizetype RQAIAdaptView::appNumberDigitsPosition(qsizetype n)
{
    // This matches the first occurrence, so a title or unit holding the same digits would move the
    // position earlier.
    return appNumberText(n).indexOf(QString::number(n));
}

QString RQAIAdaptView::appNumberRichText(qsizetype n)
{
    const QString text = appNumberText(n);
    const QString number = QString::number(n);
    // The number is always part of the text, so at is never -1. Only the text around it is
    // escaped: for a text "T7U", at is 1, giving "T", the span with 7, then "U".
    const qsizetype at = text.indexOf(number);
    return text.left(at).toHtmlEscaped() + QStringLiteral("<span style=\"color: rgb(255, 87, 35);\">") +
           number + QStringLiteral("</span>") + text.mid(at + number.size()).toHtmlEscaped();
}

QString RQAIAdaptView::alterText(qsizetype n)
{
    // The same order in every language, unlike appNumberText.
    return localized("foundation_app_adapt_alterTitleFirst") + QString::number(n) +
           localized("foundation_app_adapt_alterTitleEnd");
}

void RQAIAdaptView::adaptAppNumberClick()
{
    // Scans first, so the notice's count matches the list now shown.
    getData();
    // A window that is not visible is passed as no opener. m_numWindow then holds only the latest
    // notice.
    const QWidget* opener = window();
    // The earlier notice stays until its own OK closes it.
    m_numWindow = RQAppAdaptWindowController::openNotice(alterText(m_dataArray.size()),
                                                         opener && opener->isVisible() ? opener : nullptr);
}

QLabel* RQAIAdaptView::viewTitleTF() const
{
    return ui->viewTitleTF;
}

QLabel* RQAIAdaptView::viewDetailTitleTF() const
{
    return ui->viewDetailTitleTF;
}

QLabel* RQAIAdaptView::appNumberTF() const
{
    return ui->appNumberTF;
}

// The same table as appListTableView, given as its scroll area.
QAbstractScrollArea* RQAIAdaptView::adaptScro() const
{
    return ui->appListTableView;
}

QTableWidget* RQAIAdaptView::appListTableView() const
{
    return ui->appListTableView;
}

QPushButton* RQAIAdaptView::updateBtn() const
{
    return ui->updateBtn;
}
