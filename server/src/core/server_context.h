#pragma once

#include "core/server_config.h"

#include <boost/asio/io_context.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qmc::server {

class AccessPolicy;
class CallerResolver;
class ChangeFeed;
class DataDirectory;
class Database;
class Mailer;
class SchemaCatalog;

// What every area's routes get: configuration, data directory, database (with its change
// feed), the caller resolver, the access policy, the mailer and the I/O context.
class ServerContext
{
public:
    ServerContext(const ServerConfig &config, DataDirectory &dataDir, Database &database, CallerResolver &callers,
        AccessPolicy &policy, Mailer &mailer, boost::asio::io_context &io);

    const ServerConfig &config() const { return m_config; }
    DataDirectory &dataDir() { return m_dataDir; }
    Database &database() { return m_database; }
    ChangeFeed &changes();
    const SchemaCatalog &schema() const;
    CallerResolver &callers() { return m_callers; }
    AccessPolicy &policy() { return m_policy; }
    Mailer &mailer() { return m_mailer; }
    boost::asio::io_context &io() { return m_io; }

    // The URL clients reach us by (for public storage URLs); known once the port is bound.
    std::string publicUrl() const;
    void setPublicUrl(std::string url);

    // Called once when the server begins to stop (before in-flight HTTP requests finish):
    // long-lived connections such as WebSockets close themselves here.
    void onShutdown(std::function<void()> hook);
    void runShutdownHooks();

private:
    const ServerConfig &m_config;
    DataDirectory &m_dataDir;
    Database &m_database;
    CallerResolver &m_callers;
    AccessPolicy &m_policy;
    Mailer &m_mailer;
    boost::asio::io_context &m_io;
    mutable std::mutex m_mutex;
    std::string m_publicUrl;
    std::vector<std::function<void()>> m_shutdownHooks;
};

} // namespace qmc::server
