/*
 * Reports the running version, builds the version lookup address and decides whether a version
 * reply announces a later release. isNewer parses both texts with numbersOf, which strips leading
 * zeros so that compareNumbers can order numbers of any length, first by length and then digit by
 * digit. asObject turns the several JSON carriers a decoded reply may arrive in into one map type.
 * updateData applies it twice, to the reply and to its "data" member, before it checks "ver" and
 * "url".
 */
#include "services/support/RQAppVersion.h"

#include "platform/foundation/FoundationText.h"
#include "services/net/ServiceSettings.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace {

// The numbers of a version, without leading zeros; nothing when it is not a version.
std::optional<QStringList> numbersOf(const QString& version)
{
    // Splitting on dots keeps empty pieces, so "1..2", ".1" or an empty text yields an empty part
    // and is rejected below.
    const QStringList parts = version.trimmed().split(u'.');
    QStringList numbers;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return std::nullopt;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        // The loop stops one short of the end so that a part made only of zeros keeps a single
        // "0": "007" becomes "7" and "000" becomes "0".
        qsizetype zeros = 0;
        while (zeros + 1 < part.size() && part.at(zeros) == u'0')
            ++zeros;
        numbers << part.mid(zeros);
    }
    return numbers;
}

// Orders two numbers written without leading zeros, however long they are.
int compareNumbers(const QString& a, const QString& b)
{
    // Without leading zeros a longer number is always larger, so length decides first and numbers
    // of equal length compare as digit strings; "10" against "9" returns 1.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

QString RQAppVersion::shortVersionString()
{
    const QString version = QCoreApplication::applicationVersion();
    // Falls back to the build-time VEXO_VERSION when no application version has been set.
    return version.isEmpty() ? QStringLiteral(VEXO_VERSION) : version;
}

QString RQAppVersion::versionEndpoint()
{
    return ServiceSettings::load().httpsUrl(
        QStringLiteral("product/version_host"),
        QStringLiteral("/api/admin/product/Product/get_product_update?fr_id=7"));
}

QString RQAppVersion::describeReply(const QVariant& reply)
{
    const int type = reply.typeId();
    // Maps and lists are written as compact JSON; every other value goes through
    // FoundationText::describe.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(reply).toJson(QJsonDocument::Compact));
    return FoundationText::describe(reply);
}

bool RQAppVersion::isNewer(const QString& serverVersion, const QString& runningVersion)
{
    const std::optional<QStringList> server = numbersOf(serverVersion);
    const std::optional<QStringList> running = numbersOf(runningVersion);
    if (!server || !running)
        return false;
    // Missing trailing parts count as "0", so "1.2" against "1.2.0" runs three rounds, all equal,
    // and returns false.
    const qsizetype n = qMax(server->size(), running->size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString a = i < server->size() ? server->at(i) : QStringLiteral("0");
        const QString b = i < running->size() ? running->at(i) : QStringLiteral("0");
        const int order = compareNumbers(a, b);
        // The first part that differs decides: for "1.10" against "1.9", "10" is longer than "9",
        // so the server version is newer.
        if (order != 0)
            return order > 0;
    }
    return false;
}

std::optional<QVariantMap> RQAppVersion::asObject(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return value.toMap();
    case QMetaType::QJsonObject:
        return value.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue: {
        const QJsonValue v = value.toJsonValue();
        if (v.isObject())
            return v.toObject().toVariantMap();
        return std::nullopt;
    }
    case QMetaType::QJsonDocument: {
        const QJsonDocument d = value.toJsonDocument();
        if (d.isObject())
            return d.object().toVariantMap();
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QVariantMap> RQAppVersion::updateData(const QVariant& reply)
{
    const std::optional<QVariantMap> object = asObject(reply);
    if (!object)
        return std::nullopt;
    // "data" also goes through asObject, so a missing member, which is an invalid QVariant, takes
    // the default branch and yields nothing.
    const std::optional<QVariantMap> data = asObject(object->value(QStringLiteral("data")));
    if (!data)
        return std::nullopt;
    const QVariant ver = data->value(QStringLiteral("ver"));
    const QVariant url = data->value(QStringLiteral("url"));
    // "url" may be an empty text but must be a text; a number or null in either field rejects the
    // whole reply.
    if (ver.typeId() != QMetaType::QString || ver.toString().isEmpty() || url.typeId() != QMetaType::QString)
        return std::nullopt;
    return data;
}
