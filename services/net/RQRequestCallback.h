#pragma once

#include <QVariant>

#include <functional>

// The result callback of the request entry points: an integer code and one object,
// called exactly once per request on the main thread. Objects are plain values
// (QString, QStringList, QVariantMap), records as std::shared_ptr<Record>, or RQError.
using RQRequestCallback = std::function<void(int code, const QVariant& object)>;
