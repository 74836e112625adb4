#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace Ui {
class RQVexoMainViewController;
}

struct Notification;
class RQActionModel;
class Workspace;

// The content of the main window and the coordinator of the feature runs.
class RQVexoMainViewController : public QWidget
{
    Q_OBJECT
public:
    explicit RQVexoMainViewController(QWidget* parent = nullptr);
    ~RQVexoMainViewController() override;

    // The interface-language reset of the language pairs.
    void reloadBaseData();

    // The feature-key event of the key filter.
    void allKeyNotification(const Notification& note);

    // User actions, applications and web searches. The workspace opens and launches;
    // without one nothing is opened.
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }
    // Opens the first user action whose normalised name equals the normalised `name`:
    // false when one matched (its opening may still be under way), true otherwise.
    bool openActionWithName(const QString& name);
    // The normal form of names: the letters, marks and digits of any script, lower
    // case. A null or empty text gives a null text.
    static QString deleteCharacters(const QString& text);
    // Fills nameArray with the names of the installed applications.
    void baseData();
    // The web-search prefix of the chosen engine, to which the query is appended.
    QString getbaseUrl() const;
    // Opens the web search for `query` in the default browser. The query is one query
    // component: "&", "#", "=" and the like in it are escaped.
    bool searchWebWithText(const QString& query);
    // Opens an address taken from a cloud reply; only http and https addresses are opened.
    bool openReplyAddress(const QUrl& url);
    static bool isUrlString(const QString& text);
    static QUrl urlFromBookmark(const QByteArray& data);

    // Installed application names, filled by baseData().
    QStringList nameArray;

Q_SIGNALS:
    // A user action could not be opened: the failure window shows `title` for 5 seconds.
    void actionOpenFailed(const QString& title);

private:
    void viewDidLoad();
    void initialize();
    void openAction(const RQActionModel& action);
    void showActionOpenFailure();

    std::unique_ptr<Ui::RQVexoMainViewController> ui;
    QString presskey;
    QString savekey;
    int AnalysisFlag = 0;
    Workspace* m_workspace = nullptr;
};
