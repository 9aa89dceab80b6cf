#pragma once

#include <string>
#include <vector>

namespace qmc::server {

class Database;
struct ServerConfig;

struct DemoStudent
{
    std::string id;
    std::string fullName;
    std::string email;
    bool verified = false;
    bool banned = false;
};

struct DemoAccounts
{
    std::string adminId; // empty without --admin-email
    std::vector<DemoStudent> students;
};

// Seeds the demonstration students (password "Student@123") with complete "students" rows:
// Asha Verma, Rohan Iyer and Meera Nair verified, Kabir Singh banned. The administrator itself
// comes from bootstrapAdministrator (demo password "Admin@123" unless a password file is given).
DemoAccounts seedDemoAccounts(Database &database, const ServerConfig &config);

} // namespace qmc::server
