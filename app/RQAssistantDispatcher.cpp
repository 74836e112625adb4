/*
 * Routes recognised speech to an outcome and carries it out. Both answer roads reduce a text with
 * deleteCharacters and try the user's action names first, then installed application names, and
 * fall back to a web search; the AIUI road also follows intent services for applications, video
 * addresses and skill answers. Window work and several openings are queued on the main queue, so
 * they run after the dispatching call returns. Every opening goes through the workspace.
 */
#include "app/RQAssistantDispatcher.h"

#include "app/RQDictationAssembly.h"
#include "app/RQFeatureWindows.h"
#include "platform/MainQueue.h"
#include "platform/Workspace.h"
#include "platform/foundation/FoundationText.h"
#include "platform/foundation/SecurityScopedBookmark.h"
#include "platform/foundation/UserDefaults.h"
#include "services/assistant/RQAIUIDataItransModel.h"
#include "services/assistant/RQAIUIDataModel.h"
#include "services/assistant/RQAIUIIntentAnswerModel.h"
#include "services/assistant/RQAIUIIntentModel.h"
#include "services/assistant/RQAIUIIntentSemanticModel.h"
#include "services/assistant/RQAIUIIntentSemanticSlotsModel.h"
#include "services/net/ServiceSettings.h"
#include "services/speech/kx/RQKXWebSocketSendDataResult.h"
#include "services/support/RQChangeLanguage.h"
#include "services/support/RQVexoLogManager.h"
#include "settings/RQSearchEngine.h"
#include "settings/actions/RQActionName.h"
#include "settings/actions/RQActionStore.h"
#include "settings/actions/RQActionTarget.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

// The openings of actions, applications and addresses.
Q_LOGGING_CATEGORY(lcOpenings, "vexo.main")
// The assistant's requests, in the trace of the runs.
Q_LOGGING_CATEGORY(lcAssistant, "vexo.run")

const QString RQAssistantDispatcher::skillList = QStringLiteral(
    "calc,LEIQIAO.histor,weather,KLLI3.areaScaler,AIUI.garbageClassify,calc,LEIQIAO.historyToday,LEIQIAO."
    "length,"
    "weather,KLLI3.areaScaler,AIUI.garbageClassify,KLLI3.volumeScaler,LEIQIAO.temperature,LEIQIAO.cityOfPro,"
    "ZUOMX.queryCapital,datetimeX");

namespace {

QString localized(const char* key)
{
    return RQChangeLanguage::localizedString(QString::fromLatin1(key));
}

QString dictationValue()
{
    return UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("dictationValue"));
}

// "%@" of a text that may be absent.
QString described(const QString& text)
{
    // A null text is logged as "(null)", which sets a missing transcript apart from an empty one.
    return text.isNull() ? QStringLiteral("(null)") : text;
}

QString jsonText(const QJsonValue& value)
{
    // Any value that is not a JSON string, including null or a number, gives a null text.
    return value.isString() ? value.toString() : QString();
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Percent-escapes, in UTF-8, what may not stand in an address, leaving its reserved
// characters and the escapes it already holds as they are; a "%" that starts no
// escape is escaped itself.
QString escapedForAddress(const QString& text)
{
    // Letters, digits and these marks pass through unchanged; every other byte becomes %XY in
    // uppercase hex. For example, "a b" gives "a%20b", and "é" (bytes C3 A9) gives "%C3%A9".
    static const QByteArray kept = QByteArrayLiteral("!#$&'()*+,/:;=?@[]~-._");
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(c);
        // A "%" is kept only when two hex digits follow it: "%41" stays, while "%zz" and a "%" at
        // the very end become "%25".
        const bool escape =
            c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) && isHexDigit(bytes.at(i + 2));
        if (plain || escape) {
            out += c;
            continue;
        }
        out += '%';
        out += hex[(uchar(c) >> 4) & 0xF];
        out += hex[uchar(c) & 0xF];
    }
    return QString::fromLatin1(out);
}

// Q is non-empty and `name` equals it, or so does its normal form (in any case).
bool nameMatches(const QString& name, const QString& wanted)
{
    if (wanted.isEmpty())
        return false;
    // A name equal to `wanted` as given matches. Otherwise its normal form must equal `wanted`,
    // ignoring case, and a name whose normal form is null never matches.
    if (name == wanted)
        return true;
    const QString normal = RQAssistantDispatcher::deleteCharacters(name);
    return !normal.isNull() && (normal == wanted || normal.compare(wanted, Qt::CaseInsensitive) == 0);
}

QString lastMatch(const QStringList& names, const QString& wanted)
{
    // When several names match, the last one in list order is returned. No match gives a null
    // text, which callers test with isNull.
    QString found;
    for (const QString& name : names) {
        if (nameMatches(name, wanted))
            found = name;
    }
    return found;
}

bool anyMatch(const QStringList& names, const QString& wanted)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& name) { return nameMatches(name, wanted); });
}

} // namespace

RQAssistantDispatcher::RQAssistantDispatcher(MainQueue& queue, RQFeatureWindows& windows,
                                             Workspace* workspace, QObject* parent)
    : QObject(parent), m_queue(queue), m_windows(windows), m_workspace(workspace)
{
}

void RQAssistantDispatcher::assistantWindow(const QString& text)
{
    // The text is copied into the queued task, so the window shows it after this call returns.
    m_queue.async(this, [this, text] { m_windows.showVoiceAssistantWindowWithText(text); });
}

void RQAssistantDispatcher::showAIUIWindowsWithArray(const QVariantList& items,
                                                     const QStringList& actionArray,
                                                     const QStringList& nameArray)
{
    // Later items win: the last non-empty data text and the last non-null intent are kept.
    QString text;
    std::shared_ptr<RQAIUIIntentModel> intent;
    for (const QVariant& item : items) {
        if (auto data = item.value<std::shared_ptr<RQAIUIDataModel>>()) {
            const QString itemText = jsonText(data->text);
            if (!itemText.isEmpty())
                text = itemText;
        } else if (auto nlp = item.value<std::shared_ptr<RQAIUIDataItransModel>>()) {
            if (nlp->intent)
                intent = nlp->intent;
        }
    }
    // The recording window closes before any outcome, including the failure window.
    m_windows.closeRecordingWindow();
    if (text.isEmpty()) {
        showAssistantFailure();
        return;
    }
    // A leading "打开" of two UTF-16 units is cut off; `spoken` keeps the rest for display and
    // matching.
    const QString spoken = text.startsWith(QStringLiteral("打开")) ? text.mid(2) : text;
    const QString wanted = deleteCharacters(spoken);
    const QString app = lastMatch(nameArray, wanted);
    qCDebug(lcAssistant).noquote() << "assistant request" << spoken << "service"
                                   << (intent ? intent->service : QStringLiteral("(none)"));

    // Branch order sets precedence: a user action name, an installed application name, a missing
    // intent, then the intent's service ("app", video search, a listed skill, anything else).
    if (anyMatch(actionArray, wanted)) {
        assistantWindow(spoken);
        openActionWithName(wanted);
    } else if (!app.isNull()) {
        assistantWindow(spoken);
        if (m_workspace)
            m_workspace->launchApplication(app);
    } else if (!intent) {
        // With no intent, both the window and the search use the normalised text, not the spoken
        // one.
        assistantWindow(wanted);
        searchWebWithText(wanted);
    } else if (intent->service == QLatin1String("app")) {
        launchApplicationForIntentText(intent->text);
        assistantWindow(spoken);
    } else if (intent->service == QLatin1String("WYT.search_video")) {
        const QString answer = intent->answer ? intent->answer->text : QString();
        if (!answer.isEmpty()) {
            const QString address = videoAddress(answer, dictationValue());
            // The address is escaped already: it is parsed once, as it stands.
            m_queue.async(this, [this, address] {
                openReplyAddress(QUrl::fromEncoded(address.toUtf8(), QUrl::TolerantMode));
            });
        } else {
            const QString query = intent->text;
            m_queue.async(this, [this, query] { searchWebWithText(query); });
        }
        assistantWindow(spoken);
    } else if (FoundationText::containsString(skillList, intent->service)) {
        const QString question = intent->text;
        const QString answer = intent->answer ? intent->answer->text : QString();
        m_queue.async(
            this, [this, question, answer] { m_windows.showVoiceAssistantWindowWithText(question, answer); });
    } else {
        assistantWindow(spoken);
        QString value;
        // The search uses the value of the first slot of the first semantic entry, checking each
        // level for absence or emptiness. With no such value, or an empty one, the intent text is
        // searched.
        if (intent->semantic && !intent->semantic->isEmpty() && intent->semantic->first() &&
            intent->semantic->first()->slots && !intent->semantic->first()->slots->isEmpty() &&
            intent->semantic->first()->slots->first())
            value = intent->semantic->first()->slots->first()->value;
        searchWebWithText(value.isEmpty() ? intent->text : value);
    }
}

void RQAssistantDispatcher::launchApplicationForIntentText(const QString& text)
{
    // Keywords are tested in this order and the first hit decides, so a text naming both QQ and
    // WeChat launches QQ.
    const auto contains = [&text](const char* part) {
        return FoundationText::containsString(text, QString::fromUtf8(part));
    };
    const auto launch = [this](const char* name) {
        return m_workspace && m_workspace->launchApplication(QString::fromLatin1(name));
    };
    if (contains("qq") || contains("QQ")) {
        launch("QQ");
    } else if (contains("微信") || contains("wechat")) {
        launch("WeChat");
    } else if (contains("计算器") || contains("计算")) {
        launch("Calculator");
    } else if (contains("文档") || contains("world") || contains("word") || text == QStringLiteral("文稿")) {
        // Pages is tried first; TextEdit is tried only when Pages does not launch.
        if (!launch("Pages"))
            launch("TextEdit");
    } else if (contains("文本编辑")) {
        launch("TextEdit");
    } else if (contains("系统偏好设置")) {
        launch("System Preferences");
    } else if (contains("备忘录")) {
        launch("Notes");
    } else {
        searchWebWithText(text);
    }
}

QString RQAssistantDispatcher::videoAddress(const QString& answer, const QString& language)
{
    // Any setting whose integer value is not zero returns the answer untouched; only a value of
    // zero escapes it.
    if (FoundationText::intValue(language) != 0)
        return answer;
    const qsizetype first = answer.indexOf(QLatin1Char('#'));
    if (first < 0)
        return escapedForAddress(answer);
    const qsizetype last = answer.lastIndexOf(QLatin1Char('#'));
    // Everything up to the first "#" is kept raw, and only the text after the last "#" is escaped;
    // anything between two "#" signs is dropped. For example, "a#b#c d" gives "a#c%20d".
    return answer.left(first) + QLatin1Char('#') + escapedForAddress(answer.mid(last + 1));
}

void RQAssistantDispatcher::dispatchKXReplies(const QList<KXReply>& replies, const QStringList& actionArray,
                                              const QStringList& nameArray)
{
    // The reply with the highest confidence is taken; a null transcript means no reply was usable.
    const QString transcript = RQDictationAssembly::transcriptOf(RQDictationAssembly::bestReply(replies));
    RQVexoLogManager::setLogWithLog(QStringLiteral("KXAIUI听写最终结果--") + described(transcript));
    if (transcript.isNull()) {
        m_windows.closeRecordingWindow();
        showAssistantFailure();
        return;
    }
    assistantWindow(transcript);
    const QString wanted = deleteCharacters(transcript);
    // An empty transcript normalises to a null text, which matches no action and skips the
    // application lookup, so it ends in a web search for the empty text.
    if (anyMatch(actionArray, wanted)) {
        openActionWithName(wanted);
        return;
    }
    bool launched = false;
    if (!wanted.isEmpty()) {
        const QString app = lastMatch(nameArray, wanted);
        launched = !app.isNull() && m_workspace && m_workspace->launchApplication(app);
    }
    // A failed launch, or a missing workspace, also falls back to a web search with the transcript
    // as spoken.
    if (!launched)
        searchWebWithText(transcript);
}

void RQAssistantDispatcher::showAssistantFailure(const QString& cause)
{
    m_windows.showFailureWindowWithTitle(localized("recording_assistant_TitleString"), cause);
}

// ---- User actions, applications and web searches ----

bool RQAssistantDispatcher::openActionWithName(const QString& name)
{
    // Actions are read from the store on each call and walked in stored order; the first whose
    // name matches wins.
    const QList<RQActionModel> actions = RQActionStore::allActions();
    for (RQActionModel action : actions) {
        if (!RQActionName::matches(action.name, name))
            continue;
        // The normal form stands in this call's copy only; the store keeps the name.
        action.name = deleteCharacters(action.name);
        openAction(action);
        // False reports a match even though the opening may be queued or may fail; true means no
        // action matched.
        return false;
    }
    return true;
}

QString RQAssistantDispatcher::webAddress(const QString& target)
{
    // webForm decides which of the three forms the trimmed text has; a None form yields a null
    // text.
    const QString address = target.trimmed();
    switch (RQActionTarget::webForm(address)) {
    case RQActionTarget::WebForm::HttpAddress:
        return address;
    case RQActionTarget::WebForm::HostName:
        if (address.contains(QStringLiteral("www")) && !address.contains(QStringLiteral("http")))
            return QStringLiteral("http:") + address;
        return QStringLiteral("https://") + address;
    case RQActionTarget::WebForm::None:
        break;
    }
    return QString();
}

void RQAssistantDispatcher::openAction(const RQActionModel& action)
{
    if (action.type == RQActionTypeApplication) {
        // An application action launches its stored url directly, without queuing. Without a
        // workspace nothing happens and no failure window appears.
        if (m_workspace)
            m_workspace->launchApplication(action.url);
        return;
    }
    if (action.type == RQActionTypeWebAddress) {
        const QString address = webAddress(action.url);
        m_queue.async(this, [this, address] {
            if (address.isNull()) {
                // Another scheme, or no address: nothing goes to the browser.
                qCWarning(lcOpenings) << "web address action not opened: no http or https address";
            } else {
                const QUrl url(address, QUrl::TolerantMode);
                // The default browser is tried first. Safari by name is the fallback when the URL
                // is invalid or the default opening fails.
                if (m_workspace && url.isValid() && m_workspace->openURL(url)) {
                    qCInfo(lcOpenings) << "打开";
                    return;
                }
                if (m_workspace && m_workspace->openFileWithApplication(address, QStringLiteral("Safari")))
                    return;
            }
            qCInfo(lcOpenings) << "失败";
            showActionOpenFailure();
        });
        return;
    }
    // Any other action type is treated as a file; its url and bookmark are copied into the queued
    // task.
    const QString stored = action.url;
    const QByteArray bookmark = action.bookmark;
    m_queue.async(this, [this, stored, bookmark] {
        const QString path = RQActionTarget::filePath(stored);
        // Bookmarks need no access grant here; resolving only tells whether the item exists.
        urlFromBookmark(bookmark);
        // The default application is tried first, then TextEdit, then Preview. The first success
        // ends the task, and the failure window appears only when all three fail.
        if (m_workspace && (m_workspace->openFile(path) ||
                            m_workspace->openFileWithApplication(path, QStringLiteral("TextEdit")) ||
                            m_workspace->openFileWithApplication(path, QStringLiteral("Preview"))))
            return;
        qCInfo(lcOpenings) << "失败";
        showActionOpenFailure();
    });
}

void RQAssistantDispatcher::showActionOpenFailure()
{
    m_windows.showFailureWindowWithTitle(localized("foundation_app_actionSetting_actionOpenError"));
}

QString RQAssistantDispatcher::deleteCharacters(const QString& text)
{
    return RQActionName::deleteCharacters(text);
}

QStringList RQAssistantDispatcher::installedApplicationNames() const
{
    QStringList names;
    // Without a workspace the list is empty, so no application name can match.
    if (!m_workspace)
        return names;
    for (const Workspace::Application& app : m_workspace->installedApplications())
        names << app.name;
    return names;
}

QString RQAssistantDispatcher::getbaseUrl() const
{
    const bool google = RQSearchEngine::engineInUse() == QLatin1String("Google");
    // The engines' hosts are settings; the public hosts serve when none is set.
    const ServiceSettings settings = ServiceSettings::load();
    if (google) {
        const QString host = settings.value(QStringLiteral("search/google_host"));
        return QStringLiteral("https://") + (host.isEmpty() ? QStringLiteral("www.google.com") : host) +
               QStringLiteral("/search?q=");
    }
    const QString host = settings.value(QStringLiteral("search/baidu_host"));
    return QStringLiteral("https://") + (host.isEmpty() ? QStringLiteral("www.baidu.com") : host) +
           QStringLiteral("/s?ie=UTF-8&wd=");
}

bool RQAssistantDispatcher::searchWebWithText(const QString& query)
{
    // toPercentEncoding escapes every byte outside the unreserved set, so "a&b c" becomes
    // "a%26b%20c" and cannot add parameters.
    const QByteArray address = getbaseUrl().toUtf8() + QUrl::toPercentEncoding(query);
    // Strict parsing rejects an address with characters not allowed in it. Such a URL, or a
    // missing workspace, returns false with a warning.
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    qCDebug(lcAssistant).noquote() << "search" << QString::fromLatin1(address);
    if (!m_workspace || !url.isValid()) {
        qCWarning(lcOpenings) << "web search not opened";
        return false;
    }
    return m_workspace->openURL(url);
}

bool RQAssistantDispatcher::openReplyAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // The checks run in order, so the workspace is reached only for a valid http or https URL with
    // a host; the scheme is compared in lower case.
    const bool opened = url.isValid() && !url.host().isEmpty() &&
                        (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                        m_workspace && m_workspace->openURL(url);
    if (opened)
        qCInfo(lcOpenings) << "打开";
    else
        qCInfo(lcOpenings) << "失败";
    return opened;
}

bool RQAssistantDispatcher::isUrlString(const QString& text)
{
    if (text.isNull())
        return false;
    const QString candidate =
        text.size() > 4 && text.startsWith(QStringLiteral("www.")) ? QStringLiteral("http://") + text : text;
    // The pattern is compiled once and anchored, so the whole candidate must be an address: a host
    // of letters, digits, "-" and ".", an optional port and optional path segments.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "\\bhttps?://[a-zA-Z0-9\\-.]+(?::(\\d+))?(?:(?:/[a-zA-Z0-9\\-._?,'+\\&%$=~*!():@\\\\]*)+)?")));
    return pattern.match(candidate).hasMatch();
}

QUrl RQAssistantDispatcher::urlFromBookmark(const QByteArray& data)
{
    return SecurityScopedBookmark::resolve(data);
}
