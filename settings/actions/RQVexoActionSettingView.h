#pragma once

#include "platform/OpenPanel.h"
#include "settings/actions/RQActionModel.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQActionType.h"
#include "settings/actions/RQVexoDeleteTipsWindowController.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class RQVexoActionSettingView;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class RQVexoActionCell;

// The actions page: the user defines an action (a kind, a name and a target), sees the
// stored actions in a list, marks rows and deletes the marked ones after a prompt. The
// list is always what the action store holds; the page reads and writes nothing else,
// so the next assistant run sees every change. Each show resets the kind to web
// address, with that kind's target field, and drops the marks; the fields keep what
// the user typed.
class RQVexoActionSettingView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 30;
    static constexpr int kRowHeight = 80;

    explicit RQVexoActionSettingView(QWidget* parent = nullptr);
    ~RQVexoActionSettingView() override;

    // The panel of the browse button; without one the button does nothing.
    void setOpenPanel(OpenPanel* panel) { m_openPanel = panel; }

    // The page again in the interface language (sent when it changes): captions, looks,
    // fonts and the list from the store, as on every show.
    void reloadActionView();
    // The list from the store again.
    void reloadData();

    // ---- What the page shows and holds ----
    const QList<RQActionModel>& content() const { return m_content; }
    RQActionType actionType() const { return m_actionType; }
    // The prompt or notice window open now, if any.
    RQVexoDeleteTipsWindowController* vexoDeleteTipsWindowController() const { return m_tips; }
    // The message of a bookmark that could not be made, while it is shown.
    QMessageBox* bookmarkErrorWindow() const { return m_bookmarkError; }

    // The list: a header row, then one row per action.
    int numberOfRows() const { return int(m_content.size()) + 1; }
    static int heightOfRow(int row) { return row == 0 ? kHeaderHeight : kRowHeight; }
    // A click on a row marks or unmarks its action; no row is ever selected.
    bool shouldSelectRow(int row);

    // ---- Rules of the page ----
    // The text of the delete prompt for the marked rows, in the interface language.
    static QString deletePromptText(const QList<RQActionModel>& marked);
    // What the browse button puts into the target field for a chosen item: for the
    // application kind, a desktop entry of the applications folders gives its Name
    // when that name launches it; anything else its file URL text, escapes removed
    // (folders end in "/").
    static QString browseText(const QUrl& chosen, qint64 kind);
    // Where the browse button's panel opens for a kind: for the application kind the
    // system's applications folder (the last data folder that has one), desktop
    // entries listed first, with the user's own applications folder in the sidebar;
    // else the home folder with every item.
    static OpenPanel::Start browseStart(qint64 kind);
    // The file URL of a target text of the file kind, escaped as a URL needs.
    static QUrl urlFromTargetText(const QString& text);
    // The bookmark of a local file or folder; on failure the error is logged and
    // shown, and nothing is given.
    QByteArray bookmarkFromURL(const QUrl& url);
    // A button title's colour, set only when it differs.
    static void setBtnTitleColor(const QColor& color, QPushButton* button);
    static QColor btnTitleColor(const QPushButton* button);

    // ---- Elements ----
    QLabel* viewTitleTF() const;
    QLabel* viewDetailTF() const;
    QWidget* actionBgView() const;
    QWidget* actionListBgView() const;
    QLabel* actionNameStringTF() const;
    QLabel* actionTypeStringTF() const;
    QLabel* actionDetailStringTF() const;
    QLabel* actionListNameTF() const;
    QLineEdit* actionNameTF() const;
    QLineEdit* actionDetailTF() const;
    QPushButton* addressBtn() const;
    QPushButton* applicationBtn() const;
    QPushButton* fileBtn() const;
    QPushButton* selectAppBtn() const;
    QPushButton* addActionBtn() const;
    QPushButton* allSelectBtn() const;
    QPushButton* reverseSelectBtn() const;
    QPushButton* deleteBtn() const;
    QLabel* noActionTipsTF() const;
    QTableWidget* actionTableView() const;

public Q_SLOTS:
    void addressBtnClick();
    void applicationBtnClick();
    void fileBtnClick();
    void selectAppBtnClick();
    void addActionBtnClick();
    void allSelectBtnClick();
    void reverseBtnClick();
    void deleteActionBtnClick();
    void addActionBtnCancel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialize();
    void dataSource();
    // The fonts of the interface language.
    void applyFonts();
    // The stored actions, none marked: every mark is one the user made on this page.
    static QList<RQActionModel> storedActions(bool* readable = nullptr,
                                              RQActionStore::Failure* failure = nullptr);
    // Every row again; for rows added or deleted.
    void reloadTable();
    // The mark images of the rows as the actions hold them; the rest of the rows stays.
    void showMarks();
    void showMark(qsizetype index);
    // The target field, its placeholder and the browse button as `kind` has them.
    void setUpTargetFor(RQActionType kind);
    // Clears the target when it does not belong to `kind`: chosen with Browse for
    // another kind, or typed and naming nothing of `kind`.
    void keepTargetFor(RQActionType kind);
    void clearTarget();
    void addAction();
    bool deleteWithModel(const RQActionModel& model, RQActionStore::Failure* failure);
    // Opens the prompt or notice window (closing the one before); OK deletes `rows`.
    void showTipsViewWithText(const QString& text, const QList<RQActionModel>& rows = {});
    void confirm(const QPointer<RQVexoDeleteTipsWindowController>& window, const QList<RQActionModel>& rows);
    void flash(QPushButton* button);
    void styleKindButtons(QPushButton* chosen, const QColor& others);
    // Background, border and corner of a button, as its stored look says.
    static void setBtnLook(QPushButton* button, const QColor& background, const QColor& border,
                           double borderWidth, double radius);
    static void applyButtonStyle(QPushButton* button);

    std::unique_ptr<Ui::RQVexoActionSettingView> ui;
    QList<RQActionModel> m_content;
    // The row of each action of m_content, as the last reload placed them.
    QList<QPointer<RQVexoActionCell>> m_cells;
    RQActionType m_actionType = RQActionTypeWebAddress;
    QPointer<RQVexoDeleteTipsWindowController> m_tips;
    QPointer<QMessageBox> m_bookmarkError;
    QPointer<OpenPanel> m_openPanel;
    // The kind the target was chosen for with Browse; nothing when it was typed.
    std::optional<RQActionType> m_browsedFor;
};
