#pragma once

namespace qmc::server {

class DataDirectory;
class Database;
struct ServerConfig;

// Creates the administrator account of --admin-email when it does not exist yet, confirmed.
// Its initial password comes from --admin-password-file, else (with --demo) the demo password,
// else a generated one written to DIR/admin-password (0600). Logs where, never what.
void bootstrapAdministrator(Database &database, const DataDirectory &dataDir, const ServerConfig &config);

} // namespace qmc::server
