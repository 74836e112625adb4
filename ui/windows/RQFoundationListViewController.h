#pragma once

#include "ui/windows/RQVexoAboutWindowController.h"
#include "ui/windows/RQVexoHelpWindowController.h"
#include "ui/windows/RQVexoVersionWindowController.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace Ui {
class RQFoundationListViewController;
}

class QTableWidget;
class RQFoundationListCell;
class RQKeyboardList;
class WebViewFactory;
class Workspace;

// The menu of the status item: about, settings, version, help and quit, in the
// interface language. A click on a row runs it and closes the menu; no row stays
// selected. It opens with no row current; the arrows move the current row and Return or
// Space run it.
class RQFoundationListViewController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 40;

    explicit RQFoundationListViewController(QWidget* parent = nullptr);
    ~RQFoundationListViewController() override;

    // Where the help window's web view comes from (only showVexoHelpWindow uses it).
    void setWebViews(WebViewFactory* factory, Workspace* workspace);
    // The main window, on whose screen the about and version windows open.
    void setMainWindow(const QWidget* window) { m_mainWindow = window; }

    QStringList dataArray() const { return m_dataArray; }
    QTableWidget* listTableview() const;
    RQFoundationListCell* cellAt(int row) const;

    void getData();
    // Runs the row and closes the menu; the answer keeps the table from selecting it.
    bool tableViewShouldSelectRow(int row);
    void showVexoAboutWindow();
    void showVexoVersionWindow();
    void showVexoHelpWindow();
    void close();

    RQVexoAboutWindowController* aboutwindow() const { return m_aboutwindow; }
    RQVexoVersionWindowController* versionwindow() const { return m_versionwindow; }
    RQVexoHelpWindowController* helpwindow() const { return m_helpwindow; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void initialize();

    std::unique_ptr<Ui::RQFoundationListViewController> ui;
    QStringList m_dataArray;
    RQKeyboardList* m_keyboardList = nullptr;
    QPointer<RQVexoAboutWindowController> m_aboutwindow;
    QPointer<RQVexoVersionWindowController> m_versionwindow;
    QPointer<RQVexoHelpWindowController> m_helpwindow;
    WebViewFactory* m_webViews = nullptr;
    Workspace* m_workspace = nullptr;
    QPointer<const QWidget> m_mainWindow;
};
