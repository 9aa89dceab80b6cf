// Load figures of qmc_server over loopback, printed for a person to read; nothing is asserted.
//   qmc_server_bench [--seconds N] [--connections N] [--students N] [--questions N]

#include "bench_http.h"
#include "bench_server.h"
#include "exam_storm.h"
#include "load_runner.h"

#include <boost/json/serialize.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

using namespace qmc::bench;
namespace fs = std::filesystem;

namespace {

// Defaults used when a flag is absent; parse replaces a field only with a positive integer.
struct Options
{
    int seconds = 5;
    int connections = 50;
    int students = 500;
    int questions = 50;
};

const char *const kUsage = "usage: qmc_server_bench [--seconds N] [--connections N] [--students N] [--questions N]\n";

// Returns nothing after printing the usage (asked for, or a flag it does not know).
std::optional<Options> parse(int argc, char **argv)
{
    Options options;
    // Maps each flag to a pointer-to-member of Options, so one loop can set any field by name.
    const std::map<std::string, int Options::*> flags {{"--seconds", &Options::seconds},
        {"--connections", &Options::connections}, {"--students", &Options::students},
        {"--questions", &Options::questions}};
    // Flags come in pairs, so i steps by two; a lone trailing flag fails the i + 1 >= argc check.
    for (int i = 1; i < argc; i += 2) {
        const auto flag = flags.find(argv[i]);
        int value = 0;
        // atoi yields 0 for non-numeric text, so the <= 0 test rejects both non-numbers and
        // non-positive values; an unknown flag, --help included, also lands here.
        if (flag == flags.end() || i + 1 >= argc || (value = std::atoi(argv[i + 1])) <= 0) {
            // Usage goes to stdout only when this argument is --help, to stderr otherwise.
            std::fputs(kUsage, std::string(argv[i]) == "--help" ? stdout : stderr);
            return std::nullopt;
        }
        options.*(flag->second) = value;
    }
    return options;
}

std::string signIn(BenchHttp &http, const std::string &anonKey, const std::string &email, const std::string &password)
{
    // The JSON body is built by plain concatenation, so email and password must not contain quotes
    // or backslashes; the calls below pass fixed values.
    auto reply = http.request("POST", "/auth/v1/token?grant_type=password",
        {{"apikey", anonKey}, {"Content-Type", "application/json"}},
        R"({"email":")" + email + R"(","password":")" + password + R"("})");
    // Any status other than 200 throws, and main's catch prints it and exits with 1.
    if (reply.status != 200)
        throw std::runtime_error("sign-in of " + email + " failed: " + reply.body);
    return std::string(reply.json().at("access_token").as_string());
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parse(argc, argv);
    // Only argv[1] is checked: the exit code is 0 when it is --help and 2 for every other parse
    // failure.
    if (!parsed)
        return std::string(argc > 1 ? argv[1] : "") == "--help" ? 0 : 2;
    const Options &options = *parsed;
    // The process id keeps concurrent runs from sharing a work directory; the directory is removed
    // on both the normal and the error path.
    const fs::path work = fs::temp_directory_path() / ("qmc_server_bench_" + std::to_string(getpid()));
    fs::create_directories(work);
    // The password file is written before the server starts, since its path is handed over with
    // --admin-password-file.
    std::ofstream(work / "admin-password") << "Bench#Admin1\n";
    try {
        TrivialServer trivial(4);
        // A very high sign-in rate keeps the storm's many sign-ins from one loopback address under
        // the server's per-address limit.
        BenchServer server(work / "data",
            {"--admin-email", "admin@bench.test", "--admin-password-file", (work / "admin-password").string(),
                "--sign-in-rate", "1000000", "--threads", "4"});
        const std::string anon = server.anonKey();
        BenchHttp setup(server.port());
        const std::string admin = signIn(setup, anon, "admin@bench.test", "Bench#Admin1");
        // A second, non-administrator account supplies the bearer for the read phase; its
        // access_token is read straight from the sign-up reply, which needs the server to open a
        // session at sign-up.
        auto signup = setup.request("POST", "/auth/v1/signup", {{"apikey", anon}, {"Content-Type", "application/json"}},
            R"({"email":"reader@bench.test","password":"Reader@12345","data":{}})");
        const std::string reader(signup.json().at("access_token").as_string());
        // Inserts the one row the GET phase reads; return=representation with the single-object
        // Accept header makes the reply one JSON object whose id is taken.
        auto inserted = setup.request("POST", "/rest/v1/notifications?select=*",
            {{"apikey", anon}, {"Authorization", "Bearer " + admin}, {"Content-Type", "application/json"},
                {"Prefer", "return=representation"}, {"Accept", "application/vnd.pgrst.object+json"}},
            R"({"title":"Bench","message":"Row","created_at":"2026-12-16T10:00:00.000"})");
        const std::string rowId(inserted.json().at("id").as_string());

        const auto duration = std::chrono::seconds(options.seconds);
        std::printf("qmc_server load over loopback, %d keep-alive connections, %d s per phase\n\n", options.connections,
            options.seconds);

        // The baseline phase runs against the trivial server with no headers and gives the rate
        // the real server is compared with in the ratio below.
        const auto baseline = runLoad(trivial.port(), options.connections, duration,
            [](BenchHttp &http, int) { return http.request("GET", "/rest/v1/notifications", {}).status == 200; });
        std::printf("trivial Beast handler   %s\n", baseline.summary().c_str());

        const std::map<std::string, std::string> readHeaders {
            {"apikey", anon}, {"Authorization", "Bearer " + reader}, {"Accept-Profile", "public"}};
        const std::string target = "/rest/v1/notifications?select=*&id=eq." + rowId;
        const auto get = runLoad(server.port(), options.connections, duration,
            [&](BenchHttp &http, int) { return http.request("GET", target, readHeaders).status == 200; });
        std::printf("GET one row by id       %s\n", get.summary().c_str());

        const std::map<std::string, std::string> writeHeaders {{"apikey", anon}, {"Authorization", "Bearer " + admin},
            {"Content-Type", "application/json"}, {"Content-Profile", "public"}, {"Prefer", "return=minimal"}};
        // Each connection writes its own number into the title; return=minimal means success is
        // status 201.
        const auto insert = runLoad(server.port(), options.connections, duration, [&](BenchHttp &http, int c) {
            return http.request("POST", "/rest/v1/notifications", writeHeaders,
                           R"({"title":"Load )" + std::to_string(c)
                               + R"(","message":"m","created_at":"2026-12-16T10:00:00.000"})")
                       .status
                == 201;
        });
        std::printf("INSERT one row          %s\n", insert.summary().c_str());
        // The ratio is guarded against a zero baseline; the targets are only printed, never
        // checked.
        std::printf("\nGET / trivial handler ratio: %.2f   (targets: GET >= 5000/s, INSERT >= 2000/s, ratio >= 0.3, "
                    "p99 < 20 ms)\n\n",
            baseline.perSecond() > 0 ? get.perSecond() / baseline.perSecond() : 0.0);

        std::printf("exam storm: %d students, %d questions, %d connections ...\n", options.students, options.questions,
            options.connections);
        // Flushes so the progress line shows before the long storm begins.
        std::fflush(stdout);
        const auto storm
            = runExamStorm(server.port(), anon, admin, options.students, options.questions, options.connections);
        std::printf("  setup (sign-ups, profiles, exam, assignments): %.1f s\n", storm.setupSeconds);
        std::printf(
            "  storm (sign in, load exam and questions, submit result and answers): %.1f s\n", storm.stormSeconds);
        std::printf("    sign-in %s\n    load    %s\n    submit  %s\n", storm.signIn.summary().c_str(),
            storm.load.summary().c_str(), storm.submit.summary().c_str());
        std::printf(
            "  errors: %zu%s%s\n", storm.errors, storm.firstError.empty() ? "" : "  first: ", storm.firstError.c_str());
        std::printf("  stored: %zu results, %zu answers; every row exactly once: %s\n", storm.results, storm.answers,
            storm.everyRowOnce ? "yes" : "NO");
    } catch (const std::exception &error) {
        std::cerr << "qmc_server_bench: " << error.what() << std::endl;
        // The work directory is removed here too, because the cleanup after the try block is
        // skipped when an exception escapes.
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
