#include "core/server_app.h"

#include "auth/account_bootstrap.h"
#include "auth/auth_routes.h"
#include "auth/caller_resolver.h"
#include "core/data_directory.h"
#include "core/server_context.h"
#include "db/database.h"
#include "db/migrations.h"
#include "demo/demo_accounts.h"
#include "demo/demo_content.h"
#include "functions/functions_routes.h"
#include "http/http_server.h"
#include "mail/mailer.h"
#include "policy/access_policy.h"
#include "realtime/realtime_routes.h"
#include "rest/rest_routes.h"
#include "storage/storage_routes.h"

#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstdlib>
#include <iostream>
#include <thread>

namespace qmc::server {
namespace asio = boost::asio;

struct ServerApp::State
{
    asio::io_context io;
};

ServerApp::ServerApp(ServerConfig config) : m_config(std::move(config)), m_state(std::make_unique<State>())
{ }

ServerApp::~ServerApp() = default;

int ServerApp::run()
{
    DataDirectory dataDir(m_config.dataDir);
    bool fresh = dataDir.prepare();
    {
        SqliteConnection migrator(dataDir.databasePath().string(), false);
        applyMigrations(migrator);
    }
    Database database(dataDir.databasePath().string(), std::max(2, m_config.threads));
    bootstrapAdministrator(database, dataDir, m_config);
    DemoAccounts demoAccounts;
    const bool seedDemo = m_config.demo && fresh;
    if (m_config.demo) {
        if (fresh)
            demoAccounts = seedDemoAccounts(database, m_config);
        else
            std::cout << "--demo: the data directory is not new, nothing seeded" << std::endl;
    }

    auto &io = m_state->io;
    CallerResolver callers(database, dataDir.jwtSecret(), dataDir.anonKey(), m_config.adminEmail);
    AccessPolicy policy;
    Mailer mailer(dataDir.outboxDir(), m_config.smtpUrl, m_config.smtpFrom);
    ServerContext context(m_config, dataDir, database, callers, policy, mailer, io);

    Router router;
    registerRestRoutes(router, context);
    registerAuthRoutes(router, context);
    registerStorageRoutes(router, context);
    registerRealtimeRoutes(router, context);
    registerFunctionsRoutes(router, context);

    HttpServer server(io, router);
    auto endpoint = server.listen(m_config.listenHost, m_config.listenPort);
    std::string host
        = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]" : endpoint.address().to_string();
    std::string baseUrl = "http://" + host + ":" + std::to_string(endpoint.port());
    context.setPublicUrl(m_config.publicUrl.empty() ? baseUrl : m_config.publicUrl);
    if (seedDemo)
        seedDemoContent(context, demoAccounts); // its stored URLs need the bound port

    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer drainDeadline(io);
    signals.async_wait([&](const boost::system::error_code &ec, int signal) {
        if (ec)
            return;
        std::cout << "signal " << signal << ": stopping, finishing requests in flight" << std::endl;
        context.runShutdownHooks();
        server.stop([&io] { asio::post(io, [&io] { io.stop(); }); });
        drainDeadline.expires_after(std::chrono::seconds(15));
        drainDeadline.async_wait([&io](const boost::system::error_code &timerError) {
            if (!timerError) {
                std::cout << "drain deadline reached, closing remaining connections" << std::endl;
                io.stop();
            }
        });
    });

    std::cout << "qmc_server listening on " << baseUrl << std::endl << std::flush;

    std::vector<std::thread> workers;
    for (int i = 1; i < m_config.threads; ++i)
        workers.emplace_back([&io] { io.run(); });
    io.run();
    for (auto &worker : workers)
        worker.join();
    database.close();
    std::cout << "qmc_server stopped" << std::endl;
    return 0;
}

int runServerMain(int argc, char **argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = parseServerConfig(arguments, [](const std::string &name) -> std::optional<std::string> {
        if (const char *value = std::getenv(name.c_str()))
            return std::string(value);
        return std::nullopt;
    });
    if (!parsed.config) {
        std::cerr << "qmc_server: " << parsed.error << "\n\n" << serverUsage();
        return 2;
    }
    auto &config = *parsed.config;
    if (config.showHelp) {
        std::cout << serverUsage();
        return 0;
    }
    if (config.showVersion) {
        std::cout << "qmc_server " << QMC_SERVER_VERSION << std::endl;
        return 0;
    }
    try {
        if (config.command == "anon-key") {
            std::cout << DataDirectory::readAnonKey(config.dataDir) << std::endl;
            return 0;
        }
        ServerApp app(config);
        return app.run();
    } catch (const std::exception &error) {
        std::cerr << "qmc_server: " << error.what() << std::endl;
        return 1;
    }
}

} // namespace qmc::server
