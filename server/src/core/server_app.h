#pragma once

#include "core/server_config.h"

namespace qmc::server {

// The whole server: prepares the data directory and database, registers every area's
// routes, listens, prints "qmc_server listening on http://HOST:PORT" and runs until SIGINT or
// SIGTERM, then drains requests in flight and closes the database.
class ServerApp
{
public:
    explicit ServerApp(ServerConfig config);

    int run();

private:
    ServerConfig m_config;
};

// Entry point shared by main.cpp: parses the arguments and runs the requested command.
int runServerMain(int argc, char **argv);

} // namespace qmc::server
