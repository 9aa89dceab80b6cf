#include "core/providers/network_status.h"

#include "core/providers/connectivity_monitor.h"

#include <QPointer>

namespace qmc {

QCoro::Task<void> NetworkStatus::build(Ref &ref, StreamSink<bool> sink)
{
    ConnectivityMonitor &monitor = ConnectivityMonitor::shared();
    // Owning the connection through a guard object lets onDispose end it without a handle.
    auto *guard = new QObject(&monitor);
    QObject::connect(&monitor, &ConnectivityMonitor::changed, guard,
        [sink](const QList<ConnectionKind> &kinds) { sink.add(ConnectivityMonitor::isOnline(kinds)); });
    ref.onDispose([guard = QPointer<QObject>(guard)] { delete guard.data(); });
    // A report that came before anyone listened still tells the current state.
    if (const auto current = monitor.current())
        sink.add(ConnectivityMonitor::isOnline(*current));
    co_return;
}

} // namespace qmc
