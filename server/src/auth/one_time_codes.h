#pragma once

#include <chrono>
#include <string>

namespace qmc::server {

class SqliteConnection;

// Six-digit codes sent by mail (password recovery, sign-up confirmation). Only a keyed hash
// is stored; a code lasts 10 minutes and dies after 5 wrong tries; a new code replaces the old.
class OneTimeCodes
{
public:
    static constexpr std::chrono::seconds kLifetime {600};
    static constexpr int kMaxFailures = 5;

    explicit OneTimeCodes(std::string secret);

    std::string issue(SqliteConnection &connection, const std::string &userId, const std::string &purpose,
        std::int64_t nowSeconds) const;
    // True when the code is right and alive; it is used up then. A wrong code counts a failure.
    bool consume(SqliteConnection &connection, const std::string &userId, const std::string &purpose,
        const std::string &code, std::int64_t nowSeconds) const;

private:
    std::string digest(const std::string &userId, const std::string &purpose, const std::string &code) const;
    std::string m_secret;
};

} // namespace qmc::server
