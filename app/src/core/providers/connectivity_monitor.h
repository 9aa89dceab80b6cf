#pragma once

#include <QList>
#include <QObject>
#include <optional>

namespace qmc {

enum class ConnectionKind { None, Ethernet, Wifi, Mobile, Bluetooth, Vpn, Other };

// The machine's network connections as reported by the platform: a list of connection kinds,
// [None] when disconnected. The app shares one monitor; the platform's is made on first use.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityMonitor)

public:
    explicit ConnectivityMonitor(QObject *parent = nullptr);

    static ConnectivityMonitor &shared();
    // Replaces the shared monitor (a test drives a plain monitor through report()).
    static void setShared(ConnectivityMonitor *monitor);

    // The latest report; empty until the platform has told anything.
    std::optional<QList<ConnectionKind>> current() const { return m_current; }
    void report(const QList<ConnectionKind> &kinds);

    static bool isOnline(const QList<ConnectionKind> &kinds) { return !kinds.contains(ConnectionKind::None); }

Q_SIGNALS:
    void changed(const QList<qmc::ConnectionKind> &kinds);

private:
    std::optional<QList<ConnectionKind>> m_current;
};

} // namespace qmc
