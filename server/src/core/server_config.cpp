/*
 * Builds a ServerConfig from a table of flags, each pairing a name with whether it takes a value
 * and a function that stores and checks it. parseServerConfig applies the environment first, one
 * variable per flag, then the command-line arguments. An argument therefore overrides the
 * environment, and a later argument overrides an earlier one. The first rejected value stops
 * parsing and returns a message instead of a config.
 */
#include "core/server_config.h"

#include <algorithm>
#include <charconv>

namespace qmc::server {
namespace {

// apply may write into the config before rejecting a value. Any rejection ends the whole parse, so
// that partial write is never used.
struct Flag
{
    const char *name;
    bool takesValue;
    std::function<bool(ServerConfig &, const std::string &)> apply;
};

// from_chars must consume all of the text, so "12x", " 12", "" and "+12" fail, as do overflowing
// numbers and values below the minimum. out is left untouched on failure.
bool parseInt(const std::string &text, int &out, int minimum)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {} || end != text.data() + text.size() || value < minimum)
        return false;
    out = value;
    return true;
}

bool parseListen(ServerConfig &config, const std::string &text)
{
    // The last colon splits host from port, so IPv6 hosts keep their inner colons: "[::1]:8080"
    // gives host "::1" and port 8080. A colon at the start (an empty host) is rejected.
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    int port = 0;
    // An empty port fails in parseInt. Port 0 is accepted.
    if (!parseInt(text.substr(colon + 1), port, 0) || port > 65535)
        return false;
    config.listenHost = text.substr(0, colon);
    // Brackets are stripped only when they enclose at least one character; "[]" stays as it is.
    if (config.listenHost.size() > 2 && config.listenHost.front() == '[' && config.listenHost.back() == ']')
        config.listenHost = config.listenHost.substr(1, config.listenHost.size() - 2);
    config.listenPort = static_cast<unsigned short>(port);
    return true;
}

bool parseBool(const std::string &text, bool &out)
{
    // An empty value means true, which is what a bare --demo or --confirm-signups passes.
    if (text.empty() || text == "1" || text == "true" || text == "yes" || text == "on") {
        out = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "no" || text == "off") {
        out = false;
        return true;
    }
    return false;
}

const std::vector<Flag> &flags()
{
    static const std::vector<Flag> all = {
        {"data", true,
            [](ServerConfig &c, const std::string &v) {
                // The value is assigned first, then an empty directory name is rejected.
                return !(c.dataDir = v).empty();
            }},
        {"listen", true, parseListen},
        {"public-url", true,
            [](ServerConfig &c, const std::string &v) {
                c.publicUrl = v;
                return true;
            }},
        {"admin-email", true,
            [](ServerConfig &c, const std::string &v) {
                c.adminEmail = v;
                return true;
            }},
        {"admin-password-file", true,
            [](ServerConfig &c, const std::string &v) {
                c.adminPasswordFile = v;
                return true;
            }},
        {"smtp-url", true,
            [](ServerConfig &c, const std::string &v) {
                c.smtpUrl = v;
                return true;
            }},
        {"smtp-from", true,
            [](ServerConfig &c, const std::string &v) {
                c.smtpFrom = v;
                return true;
            }},
        {"confirm-signups", false,
            [](ServerConfig &c, const std::string &v) {
                return parseBool(v, c.confirmSignups);
            }},
        {"demo", false,
            [](ServerConfig &c, const std::string &v) {
                return parseBool(v, c.demo);
            }},
        {"jwt-expiry", true,
            [](ServerConfig &c, const std::string &v) {
                return parseInt(v, c.jwtExpirySeconds, 1);
            }},
        {"sign-in-rate", true,
            [](ServerConfig &c, const std::string &v) {
                return parseInt(v, c.signInRatePerMinute, 1);
            }},
        {"verify-rate", true,
            [](ServerConfig &c, const std::string &v) {
                return parseInt(v, c.verifyRatePerMinute, 1);
            }},
        {"threads", true,
            [](ServerConfig &c, const std::string &v) {
                return parseInt(v, c.threads, 1);
            }},
        {"max-upload-mb", true,
            [](ServerConfig &c, const std::string &v) {
                return parseInt(v, c.maxUploadMb, 1);
            }},
        {"fcm-service-account", true,
            [](ServerConfig &c, const std::string &v) {
                c.fcmServiceAccount = v;
                return true;
            }},
        {"fcm-base-url", true,
            [](ServerConfig &c, const std::string &v) {
                return !(c.fcmBaseUrl = v).empty();
            }},
        {"fcm-oauth-url", true,
            [](ServerConfig &c, const std::string &v) {
                c.fcmOauthUrl = v;
                return true;
            }},
    };
    return all;
}

// Example: "max-upload-mb" becomes QMC_SERVER_MAX_UPLOAD_MB.
std::string envName(const std::string &flag)
{
    std::string name = "QMC_SERVER_";
    for (char c : flag)
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

ConfigParseResult parseServerConfig(const std::vector<std::string> &arguments,
    const std::function<std::optional<std::string>(const std::string &)> &getEnv)
{
    ServerConfig config;
    // A variable set to an empty string still counts: for a boolean flag it means true, and for
    // data it is rejected.
    for (const auto &flag : flags()) {
        if (auto value = getEnv(envName(flag.name))) {
            if (!flag.apply(config, *value))
                return {std::nullopt, "invalid value in " + envName(flag.name)};
        }
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto &argument = arguments[i];
        // --help and --version are only noted and do not stop parsing, so a bad option after them
        // still produces an error.
        if (argument == "--help" || argument == "-h") {
            config.showHelp = true;
            continue;
        }
        if (argument == "--version") {
            config.showVersion = true;
            continue;
        }
        // anon-key is a command only as the first argument; anywhere else it is an unexpected
        // argument.
        if (i == 0 && argument == "anon-key") {
            config.command = "anon-key";
            continue;
        }
        if (argument.rfind("--", 0) != 0)
            return {std::nullopt, "unexpected argument: " + argument};
        auto name = argument.substr(2);
        std::optional<std::string> inlineValue;
        // --name=value supplies the value inline, even for boolean flags, so --demo=no turns demo
        // off.
        if (auto eq = name.find('='); eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // Names must match whole and exactly; there are no abbreviations.
        auto flag = std::find_if(flags().begin(), flags().end(), [&](const Flag &f) { return name == f.name; });
        if (flag == flags().end())
            return {std::nullopt, "unknown option: --" + name};
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (flag->takesValue) {
            if (i + 1 >= arguments.size())
                return {std::nullopt, "option --" + name + " needs a value"};
            value = arguments[++i];
        }
        // A boolean flag given without "=" reaches apply with an empty string.
        if (!flag->apply(config, value))
            return {std::nullopt, "invalid value for --" + name};
    }
    // Checked after all sources are read, so the two settings may come one from the environment
    // and one from the arguments.
    if (!config.smtpUrl.empty() && config.smtpFrom.empty())
        return {std::nullopt, "--smtp-url needs --smtp-from"};
    return {config, {}};
}

std::string serverUsage()
{
    return R"(Usage: qmc_server [options]
       qmc_server anon-key --data DIR

Runs the Quillmoor Classes backend: REST, auth, storage, realtime and functions on SQLite.

Options (each also from the environment variable QMC_SERVER_<NAME>, e.g. QMC_SERVER_DATA):
  --data DIR                  data directory (default ./qmc-data); created on first start
  --listen HOST:PORT          address to listen on (default 127.0.0.1:54321; port 0 picks a free one)
  --public-url URL            URL clients use to reach this server (default http://HOST:PORT)
  --admin-email EMAIL         the administrator's account, created on first start
  --admin-password-file FILE  the administrator's initial password (default: generated into DIR/admin-password)
  --smtp-url URL              send mail through this SMTP server (smtp:// or smtps://); default: DIR/outbox
  --smtp-from ADDR            sender address for SMTP mail
  --confirm-signups           require e-mail confirmation of new accounts
  --demo                      seed demonstration accounts and content into an empty data directory
  --jwt-expiry SECONDS        access token lifetime (default 3600)
  --sign-in-rate N            password sign-ins per minute and client address (default 60)
  --verify-rate N             code verifications per minute and client address (default 30)
  --threads N                 worker threads (default 4)
  --max-upload-mb N           largest storage object in MiB (default 50)
  --fcm-service-account FILE  Google service-account key for push delivery by "send-fcm"
  --fcm-base-url URL          FCM API base (default https://fcm.googleapis.com)
  --fcm-oauth-url URL         OAuth2 token endpoint (default: the key file's token_uri)
  --help, --version
)";
}

} // namespace qmc::server
