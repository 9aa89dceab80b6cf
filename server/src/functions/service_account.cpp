/*
 * Parses a service-account key file. The result is nullopt on failure, and the reason is written
 * into the optional error string. fromFile reads the whole file and hands the text to fromJson,
 * which checks the type, requires three text members and fills in the optional ones.
 */
#include "functions/service_account.h"

#include <boost/json/parse.hpp>

#include <fstream>
#include <sstream>

namespace qmc::server {

std::optional<ServiceAccount> ServiceAccount::fromJson(std::string_view text, std::string *error)
{
    // The message is stored only when the caller passed somewhere to put it.
    const auto failWith = [&](std::string message) -> std::optional<ServiceAccount> {
        if (error)
            *error = std::move(message);
        return std::nullopt;
    };
    boost::system::error_code ec;
    const auto value = boost::json::parse(text, ec);
    if (ec || !value.is_object())
        return failWith("the service account file is not a JSON object");
    const auto &object = value.as_object();
    // A missing member, a non-string member and an empty string are all treated as absent.
    const auto text_of = [&](const char *key) -> std::optional<std::string> {
        const auto *member = object.if_contains(key);
        if (!member || !member->is_string() || member->as_string().empty())
            return std::nullopt;
        return std::string(member->as_string());
    };
    // A file without "type" is accepted; only a present type other than "service_account" is
    // rejected.
    if (const auto type = text_of("type"); type && *type != "service_account")
        return failWith("the key file is of type \"" + *type + "\", not \"service_account\"");
    ServiceAccount account;
    // The three members are required in this order, and the error names the first one missing.
    for (auto [key, field] : {std::pair {"project_id", &account.projectId},
             std::pair {"client_email", &account.clientEmail}, std::pair {"private_key", &account.privateKeyPem}}) {
        auto member = text_of(key);
        if (!member)
            return failWith(std::string("the service account has no \"") + key + "\"");
        *field = std::move(*member);
    }
    // An absent key id becomes empty, which makes ServiceAccountAssertion::create leave "kid" out
    // of the header.
    account.privateKeyId = text_of("private_key_id").value_or("");
    // The default token URI from the struct stays unless the file gives a non-empty one.
    if (auto uri = text_of("token_uri"))
        account.tokenUri = std::move(*uri);
    return account;
}

std::optional<ServiceAccount> ServiceAccount::fromFile(const std::filesystem::path &file, std::string *error)
{
    // Binary mode keeps the bytes exactly as stored, with no newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return fromJson(text.str(), error);
}

} // namespace qmc::server
