/*
 * Turns QNetworkInformation's reachability and transport medium into the Reachability statuses and
 * emits statusChanged when they change. start() loads a backend once and connects both change
 * signals to report(). report() maps the current values through statusFor() and drops repeats.
 */
#include "platform/linux/NetworkInformationReachability.h"

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcReachability, "vexo.reachability")

int NetworkInformationReachability::statusFor(QNetworkInformation::Reachability reachability,
                                              QNetworkInformation::TransportMedium medium)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Unknown:
        return kUnknown;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return kNotReachable;
    case QNetworkInformation::Reachability::Site:
    // A network reachable only as far as a site counts as reachable; cellular transport is set
    // apart from every other medium.
    case QNetworkInformation::Reachability::Online:
        return medium == QNetworkInformation::TransportMedium::Cellular ? kReachableViaWWAN
                                                                        : kReachableViaWiFi;
    }
    // Reached only for a value outside the listed enumerators.
    return kUnknown;
}

void NetworkInformationReachability::start()
{
    if (m_started)
        return;
    m_started = true;
    // Without a backend no signal is connected and no status is ever emitted.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        qCInfo(lcReachability) << "no network information backend; the network counts as reachable";
        return;
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &NetworkInformationReachability::report);
    connect(info, &QNetworkInformation::transportMediumChanged, this,
            &NetworkInformationReachability::report);
    // The current status arrives after the caller has returned, as every later one.
    QTimer::singleShot(0, this, &NetworkInformationReachability::report);
}

void NetworkInformationReachability::report()
{
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;
    const int status = statusFor(info->reachability(), info->transportMedium());
    // m_reported lets the very first status through, whatever m_last holds; later statuses pass
    // only when they differ.
    if (m_reported && status == m_last)
        return;
    m_reported = true;
    m_last = status;
    Q_EMIT statusChanged(status);
}
