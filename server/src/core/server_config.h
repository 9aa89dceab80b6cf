#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

// The command line, with every flag also readable from QMC_SERVER_<FLAG> (dashes as underscores).
struct ServerConfig
{
    std::string command = "serve"; // "serve" or "anon-key"
    std::string dataDir = "./qmc-data";
    std::string listenHost = "127.0.0.1";
    unsigned short listenPort = 54321;
    std::string publicUrl; // empty: http://<listen address>
    std::string adminEmail;
    std::string adminPasswordFile;
    std::string smtpUrl;
    std::string smtpFrom;
    bool confirmSignups = false;
    bool demo = false;
    int jwtExpirySeconds = 3600;
    int signInRatePerMinute = 60;
    int verifyRatePerMinute = 30;
    int threads = 4;
    int maxUploadMb = 50; // per storage object
    std::string fcmServiceAccount; // service-account key file; empty: push delivery not configured
    std::string fcmBaseUrl = "https://fcm.googleapis.com";
    std::string fcmOauthUrl; // empty: the key file's token_uri
    bool showHelp = false;
    bool showVersion = false;
};

struct ConfigParseResult
{
    std::optional<ServerConfig> config;
    std::string error;
};

// `environment` lookups go through `getEnv` so tests can supply their own.
ConfigParseResult parseServerConfig(const std::vector<std::string> &arguments,
    const std::function<std::optional<std::string>(const std::string &)> &getEnv);

std::string serverUsage();

} // namespace qmc::server
