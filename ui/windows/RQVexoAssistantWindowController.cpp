/*
 * Shows the assistant conversation as a one-column table of two rows: the voice text in a right
 * cell at row 0 and the result in a left cell at row 1. setDataWithVoiceText stores both texts,
 * reloadData rebuilds every row through viewForRow and heightOfRow, and then the inherited close
 * timer starts. Cells come from factories registered by identifier; heights come from
 * sizeForWidth, which lays text out in rowFont at kTextWidth, the same font and width the cells
 * give their fields.
 */
#include "ui/windows/RQVexoAssistantWindowController.h"

#include "ui_RQVexoAssistantWindowController.h"

#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQFont.h"
#include "ui/controls/RQTextField.h"
#include "ui/controls/RQVoiceTextField.h"
#include "ui/windows/RQVexoAssistantLeftCell.h"
#include "ui/windows/RQVexoAssistantRightCell.h"

#include <QHeaderView>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAssistantWindow, "vexo.windows")

RQVexoAssistantWindowController::RQVexoAssistantWindowController(QWidget* parent)
    : RQVexoTimedWindowController(parent), ui(std::make_unique<Ui::RQVexoAssistantWindowController>())
{
    ui->setupUi(this);
    windowDidLoad();
}

RQVexoAssistantWindowController::~RQVexoAssistantWindowController() = default;

void RQVexoAssistantWindowController::windowDidLoad()
{
    installPointerMonitors();
    ui->assistantTitleTF->setText(
        RQChangeLanguage::localizedString(QStringLiteral("recording_assistant_TitleString")));

    QTableWidget* table = ui->assistantTableView;
    // A single stretched column with no headers, grid, focus, selection or editing, so the table
    // reads as a plain list of bubbles.
    table->setColumnCount(1);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setFocusPolicy(Qt::NoFocus);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFrameShape(QFrame::NoFrame);
    // The white table hides the half-transparent black layer beneath it.
    table->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));

    registerCell(QStringLiteral("RQVexoAssistantLeftCell"), []() { return new RQVexoAssistantLeftCell; });
    registerCell(QStringLiteral("RQVexoAssistantRightCell"), []() { return new RQVexoAssistantRightCell; });
}

void RQVexoAssistantWindowController::registerCell(const QString& identifier, std::function<QWidget*()> make)
{
    // Registering an identifier again replaces its earlier factory.
    m_cells[identifier] = std::move(make);
}

QWidget* RQVexoAssistantWindowController::makeViewWithIdentifier(const QString& identifier) const
{
    const auto found = m_cells.find(identifier);
    // An unknown identifier yields nullptr; otherwise each call builds a new widget, which the
    // table owns once reloadData sets it as a cell widget.
    return found == m_cells.end() ? nullptr : found->second();
}

void RQVexoAssistantWindowController::setDataWithVoiceText(const QString& voiceText,
                                                           const QString& resultText)
{
    qCDebug(lcAssistantWindow).noquote()
        << QStringLiteral("----voiceText--%1 ---resultText--%2").arg(voiceText, resultText);
    m_voiceTextString = voiceText;
    m_resultTextString = resultText;
    reloadData();
    closeWindowWithTimer();
}

int RQVexoAssistantWindowController::numberOfRowsInTableView() const
{
    // Both rows appear when either text is set, so an empty side still gets a row: sizeForWidth
    // returns 0 for it, giving 0 + 50 = 50.
    return m_voiceTextString.isEmpty() && m_resultTextString.isEmpty() ? 0 : 2;
}

QWidget* RQVexoAssistantWindowController::viewForRow(int row)
{
    if (row == 0) {
        // The static_cast holds only while each identifier's factory builds the matching class;
        // every row other than 0 gets the left cell.
        auto* cell = static_cast<RQVexoAssistantRightCell*>(
            makeViewWithIdentifier(QStringLiteral("RQVexoAssistantRightCell")));
        cell->voiceTF()->setText(m_voiceTextString);
        return cell;
    }
    auto* cell = static_cast<RQVexoAssistantLeftCell*>(
        makeViewWithIdentifier(QStringLiteral("RQVexoAssistantLeftCell")));
    cell->resultTF()->setText(m_resultTextString);
    return cell;
}

double RQVexoAssistantWindowController::heightOfRow(int row) const
{
    // For example, a text laid out 40 high gives 40 + 3 + 50 = 93.
    return sizeForWidth(kTextWidth, 0, row == 0 ? m_voiceTextString : m_resultTextString) + 50;
}

QFont RQVexoAssistantWindowController::rowFont()
{
    return RQFont::systemFontOfSize(14);
}

double RQVexoAssistantWindowController::sizeForWidth(float width, float height, const QString& text)
{
    if (text.isEmpty())
        return 0;
    qCDebug(lcAssistantWindow).noquote() << QStringLiteral("----text %1").arg(text);
    // Measured as the rows show it: the same font, the same line breaks and wrapping.
    const double wrapWidth = width > 0 ? double(width) : std::numeric_limits<double>::max() / 4;
    double measured = RQLineLimitedTextField::layoutHeight(text, rowFont(), wrapWidth);
    // A positive height caps the measure before the 3 is added, e.g. 80 capped at 60 returns 63.
    if (height > 0)
        measured = qMin(measured, double(height));
    const double result = measured + 3;
    qCDebug(lcAssistantWindow).noquote()
        << QStringLiteral("height: %1, width: %2").arg(result, 0, 'f', 6).arg(double(width), 0, 'f', 6);
    return result;
}

void RQVexoAssistantWindowController::reloadData()
{
    QTableWidget* table = ui->assistantTableView;
    table->clearContents();
    const int rows = numberOfRowsInTableView();
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        table->setCellWidget(row, 0, viewForRow(row));
        // Rounded up so a fractional measure never clips the last line, e.g. 92.4 becomes 93.
        table->setRowHeight(row, int(std::ceil(heightOfRow(row))));
    }
}

QLabel* RQVexoAssistantWindowController::assistantTitleTF() const
{
    return ui->assistantTitleTF;
}

QTableWidget* RQVexoAssistantWindowController::assistantTableView() const
{
    return ui->assistantTableView;
}
