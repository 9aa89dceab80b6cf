/*
 * Runs the server from the command line to exit. runServerMain parses options from the arguments
 * and the environment, handles help, version and the anon-key command, and otherwise passes the
 * config to ServerApp::run. run prepares the data directory, migrates the database over a separate
 * connection, bootstraps accounts, and builds the shared context and routes. It then hands them to
 * serve, which binds, publishes the URL and runs the event loop on the configured threads until a
 * signal and the drain end it.
 */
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
#include <optional>
#include <thread>

namespace qmc::server {
namespace asio = boost::asio;

namespace {

// Listens and runs the event loop on `threads` threads until a signal has stopped it and the
// requests in flight are drained. The I/O objects made here are gone when it returns.
void serve(asio::io_context &io, const ServerConfig &config, ServerContext &context, const Router &router,
    const DemoAccounts *demoAccounts)
{
    HttpServer server(io, router);
    auto endpoint = server.listen(config.listenHost, config.listenPort);
    // IPv6 addresses are bracketed so the port can follow, as in [::1]:54321.
    std::string host
        = endpoint.address().is_v6() ? "[" + endpoint.address().to_string() + "]" : endpoint.address().to_string();
    std::string baseUrl = "http://" + host + ":" + std::to_string(endpoint.port());
    // With port 0, the bound port is known only at this point, so the public URL is set after
    // listening.
    context.setPublicUrl(config.publicUrl.empty() ? baseUrl : config.publicUrl);
    if (demoAccounts)
        seedDemoContent(context, *demoAccounts); // its stored URLs need the bound port

    asio::signal_set signals(io, SIGINT, SIGTERM);
    asio::steady_timer drainDeadline(io);
    // On a signal, the handler runs the shutdown hooks, asks the server to stop and arms a
    // 15-second deadline. Whichever ends first, the drain or the timer, stops the loop.
    signals.async_wait([&](const boost::system::error_code &ec, int signal) {
        if (ec)
            return;
        std::cout << "signal " << signal << ": stopping, finishing requests in flight" << std::endl;
        context.runShutdownHooks();
        server.stop([&io] { asio::post(io, [&io] { io.stop(); }); });
        drainDeadline.expires_after(std::chrono::seconds(15));
        // Only a timer that actually expired, with no error code, forces the stop.
        drainDeadline.async_wait([&io](const boost::system::error_code &timerError) {
            if (!timerError) {
                std::cout << "drain deadline reached, closing remaining connections" << std::endl;
                io.stop();
            }
        });
    });

    std::cout << "qmc_server listening on " << baseUrl << std::endl << std::flush;

    std::vector<std::thread> workers;
    // The count starts at 1 because the calling thread also runs the loop: with 4 threads, three
    // workers join this one.
    for (int i = 1; i < config.threads; ++i)
        workers.emplace_back([&io] { io.run(); });
    io.run();
    for (auto &worker : workers)
        worker.join();
}

} // namespace

ServerApp::ServerApp(ServerConfig config) : m_config(std::move(config))
{ }

int ServerApp::run()
{
    DataDirectory dataDir(m_config.dataDir);
    bool fresh = dataDir.prepare();
    {
        // The migrator is closed at the end of this block, before the pool opens the same file.
        SqliteConnection migrator(dataDir.databasePath().string(), false);
        applyMigrations(migrator);
    }
    // The pool gets at least two connections, even with a single thread.
    Database database(dataDir.databasePath().string(), std::max(2, m_config.threads));
    bootstrapAdministrator(database, dataDir, m_config);
    DemoAccounts demoAccounts;
    // Demo data goes only into a new directory: the accounts are created here, and the content
    // once the port is bound.
    const bool seedDemo = m_config.demo && fresh;
    if (m_config.demo) {
        if (fresh)
            demoAccounts = seedDemoAccounts(database, m_config);
        else
            std::cout << "--demo: the data directory is not new, nothing seeded" << std::endl;
    }

    CallerResolver callers(database, dataDir.jwtSecret(), dataDir.anonKey(), m_config.adminEmail);
    AccessPolicy policy;
    Mailer mailer(dataDir.outboxDir(), m_config.smtpUrl, m_config.smtpFrom);
    // Handlers still queued when the loop stops (a socket write cut short) own sessions that
    // point into the context, the routes and the database. Destroying the io_context destroys
    // them, so it goes first, while all of those still exist.
    std::optional<asio::io_context> io(std::in_place);
    ServerContext context(m_config, dataDir, database, callers, policy, mailer, *io);

    Router router;
    registerRestRoutes(router, context);
    registerAuthRoutes(router, context);
    registerStorageRoutes(router, context);
    registerRealtimeRoutes(router, context);
    registerFunctionsRoutes(router, context);

    serve(*io, m_config, context, router, seedDemo ? &demoAccounts : nullptr);
    io.reset();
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
        // Exit code 2 means bad usage, 1 a runtime failure, and 0 success.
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
            // anon-key only reads an existing directory's file and prepares nothing, so a missing
            // file ends with exit code 1.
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
