#pragma once

#include "core/providers/connectivity_monitor.h"

namespace qmc {

// Reports the connections that Qt's network information backend sees (NetworkManager, the
// Windows network list manager, ...). Without a backend it never reports, so the app counts as
// online.
class SystemConnectivityMonitor : public ConnectivityMonitor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemConnectivityMonitor)

public:
    explicit SystemConnectivityMonitor(QObject *parent = nullptr);

    bool hasBackend() const { return m_hasBackend; }

private:
    void readPlatform();

    bool m_hasBackend = false;
};

} // namespace qmc
