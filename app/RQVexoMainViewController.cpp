#include "app/RQVexoMainViewController.h"

#include "ui_RQVexoMainViewController.h"

#include "platform/NotificationCenter.h"
#include "platform/SecurityScopedBookmark.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"
#include "services/net/ServiceSettings.h"
#include "services/support/RQChangeLanguage.h"
#include "settings/RQLanguagePairDefaults.h"
#include "settings/actions/RQActionStore.h"

#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcMain, "vexo.main")

RQVexoMainViewController::RQVexoMainViewController(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::RQVexoMainViewController>())
{
    ui->setupUi(this);
    viewDidLoad();
}

RQVexoMainViewController::~RQVexoMainViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RQVexoMainViewController::viewDidLoad()
{
    initialize();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("KeyNSNotificationCenter"),
                       [this](const Notification& note) { allKeyNotification(note); });
}

void RQVexoMainViewController::initialize()
{
    presskey = QStringLiteral("0");
    savekey = QStringLiteral("0");
    AnalysisFlag = 0;
}

void RQVexoMainViewController::allKeyNotification(const Notification& note)
{
    qCDebug(lcMain) << "feature key" << note.userInfo;
}

void RQVexoMainViewController::reloadBaseData()
{
    const bool ip = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("K_IpLocation"));
    RQLanguagePairDefaults::storeSynchronizingEachPair(
        RQLanguagePairDefaults::interfaceLanguageResetRow(ip, RQChangeLanguage::userLanguage()));
}

bool RQVexoMainViewController::openActionWithName(const QString& name)
{
    const QList<RQActionModel> actions = RQActionStore::allActions();
    if (actions.isEmpty())
        return true;
    const QString wanted = deleteCharacters(name);
    if (wanted.isEmpty())
        return true;
    for (RQActionModel action : actions) {
        // The normal form stands in this call's copy only; the store keeps the name.
        action.name = deleteCharacters(action.name);
        if (action.name.isEmpty() || action.name != wanted)
            continue;
        openAction(action);
        return false;
    }
    return true;
}

void RQVexoMainViewController::openAction(const RQActionModel& action)
{
    if (action.type == RQActionTypeApplication) {
        if (m_workspace)
            m_workspace->launchApplication(action.url);
        return;
    }
    if (action.type == RQActionTypeWebAddress) {
        QString address = action.url;
        if (address.contains(QStringLiteral("www")) && !address.contains(QStringLiteral("http")))
            address = QStringLiteral("http:") + address;
        QMetaObject::invokeMethod(
            this,
            [this, address] {
                const QUrl url(address, QUrl::StrictMode);
                if (m_workspace && url.isValid() && !url.isEmpty() && m_workspace->openURL(url)) {
                    qCInfo(lcMain) << "打开";
                    return;
                }
                if (m_workspace && m_workspace->openFileWithApplication(address, QStringLiteral("Safari")))
                    return;
                qCInfo(lcMain) << "失败";
                showActionOpenFailure();
            },
            Qt::QueuedConnection);
        return;
    }
    QString path = QUrl::fromPercentEncoding(action.url.toUtf8());
    const QByteArray bookmark = action.bookmark;
    QMetaObject::invokeMethod(
        this,
        [this, path, bookmark]() mutable {
            const qsizetype scheme = path.lastIndexOf(QStringLiteral("file:/"));
            if (scheme >= 0)
                path = path.mid(scheme + 6);
            // Bookmarks need no access grant here; resolving only tells whether the item exists.
            urlFromBookmark(bookmark);
            if (m_workspace && (m_workspace->openFile(path) ||
                                m_workspace->openFileWithApplication(path, QStringLiteral("TextEdit")) ||
                                m_workspace->openFileWithApplication(path, QStringLiteral("Preview"))))
                return;
            qCInfo(lcMain) << "失败";
            showActionOpenFailure();
        },
        Qt::QueuedConnection);
}

void RQVexoMainViewController::showActionOpenFailure()
{
    Q_EMIT actionOpenFailed(
        RQChangeLanguage::localizedString(QStringLiteral("foundation_app_actionSetting_actionOpenError")));
}

QString RQVexoMainViewController::deleteCharacters(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Whole code points, so letters outside the basic plane stay.
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : char32_t(text.at(i).unicode());
        const int units = QChar::requiresSurrogates(c) ? 2 : 1;
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept += text.mid(i, units);
        i += units - 1;
    }
    return kept.isEmpty() ? QStringLiteral("") : kept.toLower();
}

void RQVexoMainViewController::baseData()
{
    nameArray.clear();
    if (!m_workspace)
        return;
    for (const Workspace::Application& app : m_workspace->installedApplications())
        nameArray << app.name;
}

QString RQVexoMainViewController::getbaseUrl() const
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString engine = defaults.stringForKey(QStringLiteral("K_searchEngineString"));
    const bool google = defaults.boolForKey(QStringLiteral("K_IpLocation"))
                            ? engine == QLatin1String("Google")
                            : engine != QLatin1String("Baidu");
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

bool RQVexoMainViewController::searchWebWithText(const QString& query)
{
    const QByteArray address = getbaseUrl().toUtf8() + QUrl::toPercentEncoding(query);
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (!m_workspace || !url.isValid()) {
        qCWarning(lcMain) << "web search not opened";
        return false;
    }
    return m_workspace->openURL(url);
}

bool RQVexoMainViewController::openReplyAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    const bool opened = url.isValid() && !url.host().isEmpty() &&
                        (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                        m_workspace && m_workspace->openURL(url);
    if (opened)
        qCInfo(lcMain) << "打开";
    else
        qCInfo(lcMain) << "失败";
    return opened;
}

bool RQVexoMainViewController::isUrlString(const QString& text)
{
    if (text.isNull())
        return false;
    const QString candidate =
        text.size() > 4 && text.startsWith(QStringLiteral("www.")) ? QStringLiteral("http://") + text : text;
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "\\bhttps?://[a-zA-Z0-9\\-.]+(?::(\\d+))?(?:(?:/[a-zA-Z0-9\\-._?,'+\\&%$=~*!():@\\\\]*)+)?")));
    return pattern.match(candidate).hasMatch();
}

QUrl RQVexoMainViewController::urlFromBookmark(const QByteArray& data)
{
    return SecurityScopedBookmark::resolve(data);
}
