#pragma once

#include "functions/service_account.h"

#include <chrono>
#include <optional>
#include <string>

namespace qmc::server {

// The RS256-signed JWT a service account trades for an OAuth2 access token (the JWT bearer grant).
class ServiceAccountAssertion
{
public:
    static constexpr const char *kMessagingScope = "https://www.googleapis.com/auth/firebase.messaging";

    static std::optional<std::string> create(
        const ServiceAccount &account, std::chrono::system_clock::time_point now, std::string *error = nullptr);
    static std::string base64Url(std::string_view bytes);
};

} // namespace qmc::server
