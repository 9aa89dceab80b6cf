#pragma once

namespace qmc::server {

class SqliteConnection;

// Brings the database to the newest schema. Each numbered migration runs once, inside one
// transaction, and is recorded in "schema_migrations".
void applyMigrations(SqliteConnection &connection);

int latestSchemaVersion();

} // namespace qmc::server
