#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

namespace Ui {
class XFVexoOtherSetting;
}

class LoginItem;
class QAbstractScrollArea;
class QLabel;
class QPushButton;
class QTableWidget;

// The other-settings page: automatic update (with the running version), power-up, the
// mouse's serial number, the web-search engine and, outside China, the language engine.
// Switches and choices are stored in the user defaults at once.
class XFVexoOtherSetting : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 80;

    explicit XFVexoOtherSetting(QWidget* parent = nullptr);
    ~XFVexoOtherSetting() override;

    // The presenter of the list popovers (an RQPopoverPresenter), held weakly.
    QObject* target() const { return m_target.data(); }
    void setTarget(QObject* target) { m_target = target; }
    // Where the power-up switch registers the application at login; none leaves the
    // switch a stored choice only.
    void setLoginItem(LoginItem* loginItem) { m_loginItem = loginItem; }

    void reloadTableView();
    // 4 rows when "K_IpLocation" is the text "YES", else 5.
    static int numberOfRows();

    QTableWidget* settingTableView() const;
    QAbstractScrollArea* settingScro() const;
    QPushButton* searchBtn() const { return m_searchBtn; }
    QPushButton* languageBtn() const { return m_languageBtn; }
    QLabel* viewTitltTF() const;
    QLabel* viewDetailTF() const;

public Q_SLOTS:
    void SwitchBtnClick(QObject* sender);
    void settingSelectedBtnClick(QObject* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void initialize();
    QWidget* cellForRow(int row);

    std::unique_ptr<Ui::XFVexoOtherSetting> ui;
    QPointer<QObject> m_target;
    QPointer<QPushButton> m_searchBtn;
    QPointer<QPushButton> m_languageBtn;
    LoginItem* m_loginItem = nullptr;
};
