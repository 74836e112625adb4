/*
 * The status item's menu: a one-column table of five localized rows, where choosing a row runs an
 * action and closes the menu. getData builds the rows and runs again whenever the language
 * changes. Clicks on a cell and the keyboard list both end in tableViewShouldSelectRow, which
 * opens the about or version window, posts a settings or help notification, or quits. Opened
 * windows are held in guarded pointers, replaced on each opening and deleted with the menu.
 */
#include "ui/windows/RQFoundationListViewController.h"

#include "ui_RQFoundationListViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "services/support/RQChangeLanguage.h"
#include "ui/controls/RQKeyboardList.h"
#include "ui/windows/RQFoundationListCell.h"
#include "ui/windows/RQFoundationTableRowView.h"
#include "ui/windows/RQVexoAboutWindowController.h"
#include "ui/windows/RQVexoHelpWindowController.h"
#include "ui/windows/RQVexoVersionWindowController.h"
#include "ui/windows/WindowPlacement.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcMenu, "vexo.menu")

RQFoundationListViewController::RQFoundationListViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQFoundationListViewController>())
{
    ui->setupUi(this);
    // initialize comes first, so the table's keyboard handling and row height are set before
    // getData fills it.
    initialize();
    getData();
    // The observer captures this; the destructor removes it before the menu goes away.
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("RQChangeLanguageChange"),
                                                    [this](const Notification&) { getData(); });
}

RQFoundationListViewController::~RQFoundationListViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // data() is null for a window already deleted, and deleting null does nothing.
    for (QWidget* window :
         {static_cast<QWidget*>(m_aboutwindow.data()), static_cast<QWidget*>(m_versionwindow.data()),
          static_cast<QWidget*>(m_helpwindow.data())})
        delete window;
}

void RQFoundationListViewController::setWebViews(WebViewFactory* factory, Workspace* workspace)
{
    m_webViews = factory;
    m_workspace = workspace;
}

QTableWidget* RQFoundationListViewController::listTableview() const
{
    return ui->listTableview;
}

RQFoundationListCell* RQFoundationListViewController::cellAt(int row) const
{
    QWidget* rowView = ui->listTableview->cellWidget(row, 0);
    // Each cell sits inside a row view, so the cell is looked up among that view's children; an
    // empty row gives null.
    return rowView ? rowView->findChild<RQFoundationListCell*>() : nullptr;
}

void RQFoundationListViewController::initialize()
{
    QTableWidget* table = ui->listTableview;
    // The arrows move the current row, Return or Space choose it. As a menu does, it
    // opens with no row current: the first Down goes to the first row.
    m_keyboardList = RQKeyboardList::attach(
        table, [this](int row) { tableViewShouldSelectRow(row); }, 0, RQKeyboardList::Start::NoRow);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setStyleSheet(QStringLiteral("QTableWidget { background-color: white; }"));
}

void RQFoundationListViewController::getData()
{
    m_dataArray.clear();
    // Five keys, Title1 to Title5, one per row; the row order must match the cases in
    // tableViewShouldSelectRow.
    for (int i = 1; i <= 5; ++i)
        m_dataArray << RQChangeLanguage::localizedString(
            QStringLiteral("foundation_app_list_Title%1").arg(i));
    QTableWidget* table = ui->listTableview;
    table->setRowCount(int(m_dataArray.size()));
    for (int row = 0; row < m_dataArray.size(); ++row) {
        auto* cell = new RQFoundationListCell();
        cell->titleLab()->setText(m_dataArray.at(row));
        connect(cell, &RQFoundationListCell::clicked, this, [this, row] { tableViewShouldSelectRow(row); });
        // On a language reload, setCellWidget replaces the previous row view. The row index is
        // captured by value, which ties each click to its case.
        table->setCellWidget(row, 0, new RQFoundationTableRowView(cell));
        table->setRowHeight(row, kRowHeight);
    }
    qCInfo(lcMenu).noquote() << "menu rows:" << m_dataArray.join(QStringLiteral(" | "));
}

void RQFoundationListViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The menu lives with its popover: the row chosen at the last opening is not current.
    m_keyboardList->clearCurrentRow();
    const QRect frame = window()->geometry();
    qCInfo(lcMenu).noquote() << QStringLiteral("menu shown at %1,%2 %3x%4")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height());
}

void RQFoundationListViewController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    qCInfo(lcMenu).noquote() << "menu closed";
}

bool RQFoundationListViewController::tableViewShouldSelectRow(int row)
{
    qCInfo(lcMenu).noquote() << QStringLiteral("-------%1").arg(row);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Row 0 is about, 1 settings, 2 version, 3 help and 4 quit; any other row only closes the
    // menu.
    switch (row) {
    case 0:
        showVexoAboutWindow();
        break;
    case 1:
        center.postNotificationName(QStringLiteral("RQMainSettingNSNotification"));
        break;
    case 2:
        showVexoVersionWindow();
        break;
    case 3:
        center.postNotificationName(QStringLiteral("RQMainHelpNSNotification"));
        break;
    case 4:
        // Quit: the settings written without a synchronize (the engine choices) are
        // kept, and the session sees a normal end.
        UserDefaults::standardUserDefaults().synchronize();
        // exit only asks the event loop to return, so the menu is still closed below.
        QCoreApplication::exit(0);
        break;
    default:
        break;
    }
    close();
    // Always false, so the table never marks the row selected.
    return false;
}

void RQFoundationListViewController::showVexoAboutWindow()
{
    // Any previous window is closed first, and only the new one is kept in the guarded pointer.
    if (m_aboutwindow)
        m_aboutwindow->close();
    m_aboutwindow = new RQVexoAboutWindowController();
    // It opens on the screen of the main window set by setMainWindow.
    WindowPlacement::centreOnScreenOf(m_aboutwindow, m_mainWindow);
    m_aboutwindow->show();
    m_aboutwindow->raise();
}

void RQFoundationListViewController::showVexoVersionWindow()
{
    if (m_versionwindow)
        m_versionwindow->close();
    m_versionwindow = new RQVexoVersionWindowController();
    WindowPlacement::centreOnScreenOf(m_versionwindow, m_mainWindow);
    m_versionwindow->show();
    m_versionwindow->raise();
}

void RQFoundationListViewController::showVexoHelpWindow()
{
    if (m_helpwindow)
        m_helpwindow->close();
    // Built with the web view factory and workspace given to setWebViews, which stay null if that
    // was never called.
    m_helpwindow = new RQVexoHelpWindowController(m_webViews, m_workspace);
    m_helpwindow->show();
    m_helpwindow->raise();
}

void RQFoundationListViewController::close()
{
    // Inside a popover the window is the popover, and closing it also deletes it when present made
    // it. When the menu is its own window, it just hides.
    if (QWidget* w = window(); w && w != this)
        w->close();
    else
        hide();
}
