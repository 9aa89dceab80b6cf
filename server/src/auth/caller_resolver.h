#pragma once

#include "auth/caller.h"
#include "http/request_context.h"

#include <string>

namespace qmc::server {

class Database;

// Turns the apikey and the Bearer token of a request into a Caller. The anonymous key (or a
// Bearer equal to it) is the anonymous role; any other Bearer must be a valid user JWT.
class CallerResolver
{
public:
    CallerResolver(Database &database, std::string jwtSecret, std::string anonKey, std::string adminEmail);

    // Throws ApiError: missing or unknown apikey (gateway 401), bad token (PGRST301),
    // expired token (PGRST303). `apiKeyFromQuery` serves WebSocket upgrades (?apikey=).
    Caller resolve(const RequestContext &context) const;
    Caller resolveToken(const std::string &apiKey, const std::string &bearer) const;

    // The role of a signed-in user right now: admin by profile role or by the configured address.
    Caller::Role roleOf(const std::string &userId, const std::string &email) const;

    const std::string &anonKey() const { return m_anonKey; }
    const std::string &adminEmail() const { return m_adminEmail; }
    bool isAdminEmail(const std::string &email) const;

private:
    Database &m_database;
    std::string m_jwtSecret;
    std::string m_anonKey;
    std::string m_adminEmail;
};

std::string lowercase(std::string text);

} // namespace qmc::server
