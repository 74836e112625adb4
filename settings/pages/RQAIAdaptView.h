#pragma once

#include "platform/Workspace.h"
#include "ui/windows/RQAppAdaptWindowController.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class RQAIAdaptView;
}

class QAbstractScrollArea;
class QLabel;
class QPushButton;
class QTableWidget;

// The app-adapt page: the applications the assistant can launch (the shown desktop
// entries of the applications folders), each with its icon and name, how many there
// are, and an update button that scans again and reports the count in a notice. It
// stores nothing. Each show scans again.
class RQAIAdaptView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 50;

    explicit RQAIAdaptView(QWidget* parent = nullptr);
    ~RQAIAdaptView() override;

    // The main view controller, held weakly; the page does not use it.
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    // Where the applications come from; without a workspace the list is empty.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }

    // Scans the applications again and shows them with their count.
    void getData();
    const QList<Workspace::Application>& dataArray() const { return m_dataArray; }
    // The notice of the last click of the update button, while it is open.
    RQAppAdaptWindowController* numWindow() const { return m_numWindow; }

    int numberOfRows() const { return int(m_dataArray.size()); }
    static int heightOfRow(int) { return kRowHeight; }

    // The count label's text for `n` applications in the interface language, and where
    // its digits stand (the first place the digits of n occur in it).
    static QString appNumberText(qsizetype n);
    static qsizetype appNumberDigitsPosition(qsizetype n);
    // The label as rich text: the texts escaped, the digits in RGB(255, 87, 35).
    static QString appNumberRichText(qsizetype n);
    // The notice text of the update button.
    static QString alterText(qsizetype n);

    QLabel* viewTitleTF() const;
    QLabel* viewDetailTitleTF() const;
    QLabel* appNumberTF() const;
    QAbstractScrollArea* adaptScro() const;
    QTableWidget* appListTableView() const;
    QPushButton* updateBtn() const;

public Q_SLOTS:
    void adaptAppNumberClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialize();
    void reloadTable();

    std::unique_ptr<Ui::RQAIAdaptView> ui;
    QPointer<QObject> m_target;
    QPointer<Workspace> m_workspace;
    QList<Workspace::Application> m_dataArray;
    QPointer<RQAppAdaptWindowController> m_numWindow;
};
