#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace qmc::server {

// HS256 JSON Web Tokens, signed with the installation's secret.
std::string signJwt(const boost::json::object &claims, std::string_view secret);

struct JwtCheck
{
    bool valid = false;
    bool expired = false; // signature fine, but "exp" has passed
    std::string error; // why it is not valid (never contains the token)
    boost::json::object claims;
};

// Tokens without "exp" never expire (the anonymous key). `leewaySeconds` tolerates clock skew.
JwtCheck verifyJwt(std::string_view token, std::string_view secret, std::int64_t now, std::int64_t leewaySeconds = 0);

} // namespace qmc::server
