#pragma once

#include <QVariant>

#include <functional>

// Result callback of the speech-socket managers: flag 1 with one reply record
// (std::shared_ptr) or a QList of them, flag 0 with the failure's RQError.
using RQSocketResultBlock = std::function<void(int flag, const QVariant& object)>;
