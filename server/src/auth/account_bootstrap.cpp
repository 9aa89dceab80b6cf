/*
 * Creates the administrator account at startup when --admin-email is set and no account with that
 * address exists. The password comes from a file, the demo default or a freshly generated token
 * saved to the data directory. The existence check runs in a read and the insert in a separate
 * write transaction.
 */
#include "auth/account_bootstrap.h"

#include "auth/account_store.h"
#include "core/data_directory.h"
#include "core/random.h"
#include "core/server_config.h"
#include "db/database.h"

#include <iostream>
#include <stdexcept>

namespace qmc::server {

void bootstrapAdministrator(Database &database, const DataDirectory &dataDir, const ServerConfig &config)
{
    if (config.adminEmail.empty()) {
        std::cout << "no --admin-email given: no administrator account is created" << std::endl;
        return;
    }
    auto email = normaliseEmail(config.adminEmail);
    if (!looksLikeEmail(email))
        throw std::runtime_error("--admin-email is not an e-mail address");
    // An existing account is left untouched, so a changed password file has no effect after the
    // first start.
    bool exists = database.read([&](SqliteConnection &c) { return AccountStore::findByEmail(c, email).has_value(); });
    if (exists)
        return;

    std::string password;
    std::string origin;
    if (!config.adminPasswordFile.empty()) {
        password = readTextFile(config.adminPasswordFile);
        // Trailing newlines and carriage returns are stripped so that a file ending in a line
        // break gives the bare password; other whitespace is kept.
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
            password.pop_back();
        origin = "from " + config.adminPasswordFile;
    } else if (config.demo) {
        password = "Admin@123";
        origin = "the demo password (see the README)";
    } else {
        password = randomToken(12);
        writePrivateFile(dataDir.adminPasswordPath(), password + "\n", 0600);
        origin = "generated, stored in " + dataDir.adminPasswordPath().string();
    }
    // The length check applies to all three sources, so a short password file stops startup.
    if (password.size() < 6)
        throw std::runtime_error("the administrator password must have at least 6 characters");
    database.write([&](WriteTransaction &tx) {
        AccountStore::create(tx.connection(), email, password, boost::json::object {}, true);
    });
    std::cout << "created the administrator account " << email << "; its initial password is " << origin << std::endl;
}

} // namespace qmc::server
