#pragma once

#include <string>

namespace qmc::server {

// Who is calling, resolved once per request from the apikey and the Bearer token.
struct Caller
{
    enum class Role { Anonymous, User, Admin };

    Role role = Role::Anonymous;
    std::string userId;
    std::string email;
    std::string sessionId;

    bool isAnonymous() const { return role == Role::Anonymous; }
    bool isAdmin() const { return role == Role::Admin; }
    bool isSignedIn() const { return role != Role::Anonymous; }
};

} // namespace qmc::server
