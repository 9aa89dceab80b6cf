/*
 * Creates the demonstration student accounts and their "students" profile rows inside one write
 * transaction. Any account whose email already exists is reused. It returns the students' ids,
 * along with the administrator's id, for the content seeder.
 */
#include "demo/demo_accounts.h"

#include "auth/account_store.h"
#include "core/server_config.h"
#include "core/timestamp.h"
#include "db/database.h"

#include <iostream>

namespace qmc::server {
namespace {

// One demonstration student: the profile fields as written into "students", plus its verified and
// banned flags.
struct Seed
{
    const char *name;
    const char *email;
    const char *phone;
    const char *address;
    const char *pincode;
    const char *dob;
    bool verified;
    bool banned;
};

const Seed kStudents[] = {
    {"Asha Verma", "asha@quillmoor.test", "+919876500001", "12 Lake Road, Pune", "411001", "2007-03-14T00:00:00.000",
        true, false},
    {"Rohan Iyer", "rohan@quillmoor.test", "+919876500002", "4 Temple Street, Chennai", "600004",
        "2006-11-02T00:00:00.000", true, false},
    {"Meera Nair", "meera@quillmoor.test", "+919876500003", "7 Beach Lane, Kochi", "682001", "2007-07-21T00:00:00.000",
        true, false},
    {"Kabir Singh", "kabir@quillmoor.test", "+919876500004", "21 Mall Road, Amritsar", "143001",
        "2006-05-09T00:00:00.000", false, true},
};

} // namespace

DemoAccounts seedDemoAccounts(Database &database, const ServerConfig &config)
{
    DemoAccounts accounts;
    database.write([&](WriteTransaction &tx) {
        auto &connection = tx.connection();
        // The administrator is looked up only when an email is configured; otherwise adminId stays
        // empty.
        if (!config.adminEmail.empty()) {
            if (auto admin = AccountStore::findByEmail(connection, config.adminEmail))
                accounts.adminId = admin->id;
        }
        for (const auto &seed : kStudents) {
            // Because an existing account is reused by email, seeding can run again on the same
            // database without creating a second account.
            auto existing = AccountStore::findByEmail(connection, seed.email);
            auto user = existing ? *existing
                                 : AccountStore::create(connection, seed.email, "Student@123",
                                     boost::json::object {{"full_name", seed.name}}, true);
            // INSERT OR IGNORE leaves a conflicting existing row untouched, so a rerun keeps that
            // row as it was.
            connection.query(
                "INSERT OR IGNORE INTO students (id, full_name, email, phone, address, pincode, dob, "
                "is_verified, is_banned, role, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'student', ?)",
                {user.id, std::string(seed.name), std::string(seed.email), std::string(seed.phone),
                    std::string(seed.address), std::string(seed.pincode), std::string(seed.dob),
                    std::int64_t {seed.verified}, std::int64_t {seed.banned}, formatPgInstant(nowUtc())});
            // Every seed is listed in table order, whether it was found or newly created and
            // whatever the insert did.
            accounts.students.push_back({user.id, seed.name, seed.email, seed.verified, seed.banned});
        }
    });
    std::cout << "seeded " << accounts.students.size() << " demonstration students" << std::endl;
    return accounts;
}

} // namespace qmc::server
