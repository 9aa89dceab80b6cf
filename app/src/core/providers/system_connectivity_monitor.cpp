/*
 * Feeds the shared ConnectivityMonitor from Qt's QNetworkInformation. The constructor loads a
 * backend, subscribes to reachability and transport-medium changes, and reads the platform once.
 * Each read turns the platform state into a one-element report.
 */
#include "core/providers/system_connectivity_monitor.h"

#include "core/common/debug_log.h"

#include <QNetworkInformation>

namespace qmc {

SystemConnectivityMonitor::SystemConnectivityMonitor(QObject *parent) : ConnectivityMonitor(parent)
{
    // Tries the platform's default backend first and falls back to any backend with reachability.
    // If both fail, m_hasBackend stays false, no signal is connected and no report is ever made.
    m_hasBackend = QNetworkInformation::loadDefaultBackend()
        || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!m_hasBackend || !info) {
        debugLog(QStringLiteral("DEBUG: no network information backend; connectivity counts as online"));
        return;
    }
    connect(info, &QNetworkInformation::reachabilityChanged, this, &SystemConnectivityMonitor::readPlatform);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &SystemConnectivityMonitor::readPlatform);
    // Reads once now, so a state the backend already knows is reported without waiting for a
    // change signal.
    readPlatform();
}

void SystemConnectivityMonitor::readPlatform()
{
    const QNetworkInformation *info = QNetworkInformation::instance();
    // Unknown reachability sends nothing, leaving current() as it was. Disconnected reports
    // [None], which isOnline reads as offline. Every other reachability is classified by transport
    // medium.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return; // nothing known yet: no report
    case QNetworkInformation::Reachability::Disconnected:
        report({ConnectionKind::None});
        return;
    default:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        report({ConnectionKind::Ethernet});
        break;
    case QNetworkInformation::TransportMedium::WiFi:
        report({ConnectionKind::Wifi});
        break;
    case QNetworkInformation::TransportMedium::Cellular:
        report({ConnectionKind::Mobile});
        break;
    case QNetworkInformation::TransportMedium::Bluetooth:
        report({ConnectionKind::Bluetooth});
        break;
    // An unknown or unlisted medium still reports a connection (Other), so the app counts as
    // online.
    default:
        report({ConnectionKind::Other});
        break;
    }
}

} // namespace qmc
