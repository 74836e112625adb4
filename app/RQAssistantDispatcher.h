#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <memory>

class MainQueue;
class RQActionModel;
class RQFeatureWindows;
class RQKXWebSocketSendDataResult;
class Workspace;

// What the assistant does with an answer: the AIUI road walks the recognised text and
// its intents, the KX road matches a transcript as spoken; either ends in one of the
// user's actions, an installed application, a web search, a video address or an answer
// window. Also the executions themselves: user actions by their normalised names,
// applications, and web searches. Main thread only.
class RQAssistantDispatcher : public QObject
{
    Q_OBJECT
public:
    using KXReply = std::shared_ptr<RQKXWebSocketSendDataResult>;

    // Opens through `workspace` (nothing is opened without one) and shows its windows
    // through `windows`.
    RQAssistantDispatcher(MainQueue& queue, RQFeatureWindows& windows, Workspace* workspace,
                          QObject* parent = nullptr);

    // ---- Assistant ----
    // The AIUI answer; `actionNames` and `applicationNames` are the names to match.
    void showAIUIWindowsWithArray(const QVariantList& items, const QStringList& actionNames,
                                  const QStringList& applicationNames);
    // The completed KX recognition of an assistant run.
    void dispatchKXReplies(const QList<KXReply>& replies, const QStringList& actionNames,
                           const QStringList& applicationNames);
    // The failure window of an assistant run; `cause` says why in place of the caption,
    // when the user can act on it.
    void showAssistantFailure(const QString& cause = QString());
    // Launches the application an "app" intent names, or searches the web for its text.
    void launchApplicationForIntentText(const QString& intentText);
    // The video answer's address, escaped as the speech language asks; escapes the
    // answer already holds stay as they are.
    static QString videoAddress(const QString& answer, const QString& dictationValue);
    static const QString skillList;

    // ---- User actions, applications and web searches ----
    void setWorkspace(Workspace* workspace) { m_workspace = workspace; }
    Workspace* workspace() const { return m_workspace; }
    // Opens the first user action whose normalised name equals the normalised `name`:
    // false when one matched (its opening may still be under way), true otherwise.
    bool openActionWithName(const QString& name);
    // The normal form of names (RQActionName::deleteCharacters): the letters, marks and
    // digits of any script, in NFKC and case folded. A null or empty text gives a null
    // text.
    static QString deleteCharacters(const QString& text);
    // The names of the installed applications, in the workspace's order.
    QStringList installedApplicationNames() const;
    // The web-search prefix of the chosen engine, to which the query is appended.
    QString getbaseUrl() const;
    // Opens the web search for `query` in the default browser. The query is one query
    // component: "&", "#", "=" and the like in it are escaped.
    bool searchWebWithText(const QString& query);
    // Opens an address taken from a cloud reply; only http and https addresses are opened.
    bool openReplyAddress(const QUrl& url);
    static bool isUrlString(const QString& text);
    static QUrl urlFromBookmark(const QByteArray& data);

private:
    // The address a web address action opens: an http or https address as it is; a
    // host name with "http:" in front when it holds "www" and no "http", else with
    // "https://"; blanks at the ends left out. A null text for another scheme or for
    // text that is no address: such a target is never opened.
    static QString webAddress(const QString& target);
    // The single assistant window with the text, queued.
    void assistantWindow(const QString& text);
    void openAction(const RQActionModel& action);
    void showActionOpenFailure();

    MainQueue& m_queue;
    RQFeatureWindows& m_windows;
    Workspace* m_workspace = nullptr;
};
