#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The running version and the rules by which a version announced by the version
// service counts as an update.
class RQAppVersion
{
public:
    // The running version ("1.0.0").
    static QString shortVersionString();
    // The version lookup's address: https on the [product] version_host setting; empty
    // when the setting is missing.
    static QString versionEndpoint();

    // `serverVersion` is a later version than `runningVersion`. Versions are compared
    // by their dot-separated numbers: "1.10" is later than "1.9" and "1.2" equals
    // "1.2.0". A text that is not such a version is never later.
    static bool isNewer(const QString& serverVersion, const QString& runningVersion);

    // The "data" member of a version reply when the reply is an object, its "data" is
    // an object, and the data's "ver" is a non-empty text and its "url" a text.
    static std::optional<QVariantMap> updateData(const QVariant& reply);
    // A value of a decoded JSON reply as an object, when it is one.
    static std::optional<QVariantMap> asObject(const QVariant& value);
    // A decoded reply as log lines show it: compact JSON, or "(null)" for nothing.
    static QString describeReply(const QVariant& reply);
};
