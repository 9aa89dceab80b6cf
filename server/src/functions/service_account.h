#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qmc::server {

// The fields of a Google service-account key file that FCM delivery needs.
struct ServiceAccount
{
    std::string projectId;
    std::string clientEmail;
    std::string privateKeyId;
    std::string privateKeyPem;
    std::string tokenUri = "https://oauth2.googleapis.com/token";

    static std::optional<ServiceAccount> fromJson(std::string_view text, std::string *error = nullptr);
    static std::optional<ServiceAccount> fromFile(const std::filesystem::path &file, std::string *error = nullptr);
};

} // namespace qmc::server
