/*
 * Implements the shared context handed to route areas. Most accessors return the references taken
 * at construction. The public URL and the shutdown hooks are the only mutable state, and one mutex
 * guards both, so any thread may read or register them.
 */
#include "core/server_context.h"

#include "db/database.h"
#include "db/schema_catalog.h"

#include <iostream>

namespace qmc::server {

ServerContext::ServerContext(const ServerConfig &config, DataDirectory &dataDir, Database &database,
    CallerResolver &callers, AccessPolicy &policy, Mailer &mailer, boost::asio::io_context &io)
    : m_config(config), m_dataDir(dataDir), m_database(database), m_callers(callers), m_policy(policy),
      m_mailer(mailer), m_io(io)
{ }

ChangeFeed &ServerContext::changes()
{
    return m_database.changeFeed();
}

const SchemaCatalog &ServerContext::schema() const
{
    return SchemaCatalog::instance();
}

std::string ServerContext::publicUrl() const
{
    std::lock_guard lock(m_mutex);
    return m_publicUrl;
}

void ServerContext::setPublicUrl(std::string url)
{
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    std::lock_guard lock(m_mutex);
    m_publicUrl = std::move(url);
}

void ServerContext::onShutdown(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_shutdownHooks.push_back(std::move(hook));
}

void ServerContext::runShutdownHooks()
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the list out under the lock empties it, so a second call runs nothing. The
        // hooks then run without the lock held, so a hook that calls onShutdown does not deadlock;
        // the hook it adds is kept but not run now.
        hooks.swap(m_shutdownHooks);
    }
    for (auto &hook : hooks) {
        try {
            hook();
        } catch (const std::exception &error) {
            // Only std::exception is caught; a failing hook is logged and the remaining hooks
            // still run.
            std::cerr << "shutdown hook failed: " << error.what() << std::endl;
        }
    }
}

} // namespace qmc::server
