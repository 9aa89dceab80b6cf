/*
 * Keeps one process-wide monitor behind a guarded pointer. Subscribers are told of a change only
 * when the reported list of connection kinds differs from the last one.
 */
#include "core/providers/connectivity_monitor.h"

#include "core/providers/system_connectivity_monitor.h"

#include <QCoreApplication>
#include <QPointer>

namespace qmc {

namespace {
QPointer<ConnectivityMonitor> &sharedMonitor()
{
    static QPointer<ConnectivityMonitor> monitor;
    return monitor;
}
} // namespace

ConnectivityMonitor::ConnectivityMonitor(QObject *parent) : QObject(parent)
{ }

ConnectivityMonitor &ConnectivityMonitor::shared()
{
    // The QPointer becomes null when the monitor is deleted or replaced with null. The next call
    // then creates a system monitor owned by the application.
    if (!sharedMonitor())
        sharedMonitor() = new SystemConnectivityMonitor(QCoreApplication::instance());
    return *sharedMonitor();
}

void ConnectivityMonitor::setShared(ConnectivityMonitor *monitor)
{
    sharedMonitor() = monitor;
}

void ConnectivityMonitor::report(const QList<ConnectionKind> &kinds)
{
    // The comparison covers the whole list, order included.
    if (m_current == kinds)
        return;
    m_current = kinds;
    Q_EMIT changed(kinds);
}

} // namespace qmc
