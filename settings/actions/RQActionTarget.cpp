#include "settings/actions/RQActionTarget.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

// A name of the domain name system: two labels or more, the last one with a letter in
// it; or an IPv4 address.
bool isHostName(const QString& host)
{
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (ipv4.match(host).hasMatch())
        return true;
    const QStringList labels = host.split(u'.');
    if (labels.size() < 2)
        return false;
    for (const QString& label : labels) {
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-'))
            return false;
    }
    const QString& last = labels.last();
    return std::any_of(last.cbegin(), last.cend(), [](QChar c) { return c.isLetter(); });
}

} // namespace

RQActionTarget::WebForm RQActionTarget::webForm(const QString& target)
{
    const QString text = target.trimmed();
    if (text.isEmpty())
        return WebForm::None;
    // "name:" opens a scheme, unless digits follow, as in "example.com:8080/docs".
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(?!\\d+([/?#]|$))"));
    const QRegularExpressionMatch m = scheme.match(text);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https"))
            return WebForm::None;
        // A user part can make the address read as another host than the one it opens
        // ("https://bank.example@evil.example/").
        const QUrl url(text, QUrl::TolerantMode);
        return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() ? WebForm::HttpAddress
                                                                                  : WebForm::None;
    }
    const QUrl url(QStringLiteral("https://") + text, QUrl::TolerantMode);
    // The host as typed: not one that the URL parser made of something else ("3.14"
    // would be the address 3.0.0.14). Both in the ASCII form, as the parser gives an
    // internationalised name in that form unless it knows the top-level domain.
    static const QRegularExpression hostEnd(QStringLiteral("[/?#:]"));
    const QString typedHost = text.left(text.indexOf(hostEnd));
    const QString host = url.host(QUrl::EncodeUnicode);
    const bool typed = !host.isEmpty() &&
                       QString::fromLatin1(QUrl::toAce(typedHost)).compare(host, Qt::CaseInsensitive) == 0;
    if (!url.isValid() || !url.userInfo().isEmpty() || !typed || !isHostName(host))
        return WebForm::None;
    return WebForm::HostName;
}

QString RQActionTarget::filePath(const QString& target)
{
    QString path = target;
    if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        // "file:/path", "file:///path" and "file://localhost/path" name a local item;
        // another host or a path that does not start at the root names none.
        const QString rest = target.mid(5);
        if (rest.startsWith(QLatin1String("//"))) {
            const qsizetype root = rest.indexOf(u'/', 2);
            const QString host = rest.mid(2, root < 0 ? -1 : root - 2);
            if (root < 0 ||
                (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive)))
                return QString();
            path = rest.mid(root);
        } else if (rest.startsWith(u'/')) {
            path = rest;
        } else {
            return QString();
        }
    }
    if (!QFileInfo::exists(path)) {
        const QString unescaped = QUrl::fromPercentEncoding(path.toUtf8());
        if (unescaped != path && QFileInfo::exists(unescaped))
            path = unescaped;
    }
    return path;
}

std::optional<QString> RQActionTarget::fileItemPath(const QString& target)
{
    QString path;
    if (target == QLatin1String("~"))
        path = QDir::homePath();
    else if (target.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + target.mid(1);
    else if (target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = filePath(target);
    else
        path = target;
    if (!QDir::isAbsolutePath(path) || !QFileInfo::exists(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}
