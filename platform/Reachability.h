#pragma once

#include <QObject>

// Watches whether the network can be reached. Once started it reports the current
// status and then every change, on the main thread.
class Reachability : public QObject
{
    Q_OBJECT
public:
    static constexpr int kUnknown = -1;
    static constexpr int kNotReachable = 0;
    static constexpr int kReachableViaWWAN = 1;
    static constexpr int kReachableViaWiFi = 2;

    using QObject::QObject;
    ~Reachability() override = default;

    virtual void start() = 0;

Q_SIGNALS:
    void statusChanged(int status);
};
