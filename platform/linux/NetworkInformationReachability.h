#pragma once

#include "platform/Reachability.h"

#include <QNetworkInformation>

// Reachability through QNetworkInformation. Without a backend that knows the
// reachability nothing is reported, so the network keeps counting as reachable.
class NetworkInformationReachability : public Reachability
{
    Q_OBJECT
public:
    using Reachability::Reachability;

    void start() override;

    // The status reported for what the backend knows.
    static int statusFor(QNetworkInformation::Reachability reachability,
                         QNetworkInformation::TransportMedium medium);

private:
    void report();

    bool m_started = false;
    int m_last = 0;
    bool m_reported = false;
};
