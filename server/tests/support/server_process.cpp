/*
 * Runs the real server binary as a child process listening on port 0 of loopback, with its stdout
 * and stderr fed into a nonblocking pipe, and learns the actual port by scanning that output for
 * the listening line. A ServerProcess holds the child pid, the read end of the pipe and all output
 * captured so far; stop and the destructor terminate and reap the child. The free helpers build on
 * it: httpRequest sends one blocking Beast HTTP/1.1 request, signIn posts a password sign-in with
 * the anon key read from the data directory, and startDemoServer writes an admin password file
 * before launching. TempDir gives a self-removing directory, and the outbox helpers read the
 * newest .eml file and pull a six-digit code from it.
 */
#include "server_process.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace qmc::server::testing {
namespace fs = std::filesystem;

namespace {

// The environment variable wins over the path compiled in as QMC_SERVER_BIN.
std::string serverBinary()
{
    if (const char *env = std::getenv("QMC_SERVER_BIN"))
        return env;
    return QMC_SERVER_BIN;
}

} // namespace

ServerProcess::ServerProcess(fs::path dataDir, std::vector<std::string> extraArgs) : m_dataDir(std::move(dataDir))
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    // Listening on port 0 lets the OS pick a free port; the chosen port is learned from the output
    // below.
    std::vector<std::string> args
        = {serverBinary(), "--data", m_dataDir.string(), "--listen", "127.0.0.1:0", "--threads", "3"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = fork();
    if (m_pid == 0) {
        // Both streams go to the pipe's write end, so output() sees log lines from either stream.
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // execv does no PATH search, so the binary must be given as a path. argv points into args,
        // which stays alive in the child.
        execv(argv[0], argv.data());
        // If execv fails, _exit ends the child without running the parent's exit handlers, and the
        // parent then sees an early exit.
        _exit(127);
    }
    // The parent closes its copy of the write end so that reads reach end-of-file once the child
    // exits.
    close(pipeFds[1]);
    m_stdout = pipeFds[0];
    // Nonblocking reads let output() drain whatever is available without waiting.
    fcntl(m_stdout, F_SETFL, O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::regex listening("qmc_server listening on http://[^:]+:([0-9]+)");
    while (std::chrono::steady_clock::now() < deadline) {
        // output() returns everything printed so far, so a listening line split across several
        // reads still matches.
        auto text = output();
        std::smatch match;
        if (std::regex_search(text, match, listening)) {
            m_port = static_cast<unsigned short>(std::stoi(match[1]));
            return;
        }
        int status = 0;
        // The early-exit check does not block. Clearing m_pid after the child is reaped keeps
        // stop() from signalling a pid that no longer belongs to it.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("qmc_server exited early: " + text);
        }
        // Polls every 20 ms for up to 30 s, then stops the child and throws with its output.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    throw std::runtime_error("qmc_server did not start: " + m_output);
}

ServerProcess::~ServerProcess()
{
    stop();
    if (m_stdout >= 0)
        close(m_stdout);
}

// Reads until read returns 0 (end-of-file) or -1 (an empty nonblocking pipe), appending to the
// mutable m_output. Each call therefore returns the full history, not only new text.
std::string ServerProcess::output() const
{
    char buffer[4096];
    for (;;) {
        auto n = read(m_stdout, buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_output.append(buffer, static_cast<std::size_t>(n));
    }
    return m_output;
}

std::string ServerProcess::anonKey() const
{
    // Returns the first line of the anon-key file in the data directory, or an empty string if the
    // file cannot be read.
    std::ifstream in(m_dataDir / "anon-key");
    std::string key;
    std::getline(in, key);
    return key;
}

int ServerProcess::stop()
{
    // Returns -1 when there is no child to stop. Calling it again is harmless because m_pid is
    // reset below.
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    // Drains the last output after the child has exited, so the final log lines are kept.
    output();
    // Returns an exit code only for a normal exit; death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

boost::json::value HttpReply::json() const
{
    return boost::json::parse(body);
}

std::string HttpReply::header(const std::string &name) const
{
    auto it = headers.find(name);
    return it == headers.end() ? std::string {} : it->second;
}

std::unique_ptr<ServerProcess> startDemoServer(const fs::path &dir, const std::vector<std::string> &extraArgs)
{
    const fs::path passwordFile = dir / "admin-password";
    // The password goes through a file with a trailing newline rather than on the command line.
    // Server data lives in dir/data.
    std::ofstream(passwordFile) << kDemoAdminPassword << "\n";
    std::vector<std::string> args {
        "--demo", "--admin-email", kDemoAdminEmail, "--admin-password-file", passwordFile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    return std::make_unique<ServerProcess>(dir / "data", args);
}

SignedIn signIn(const ServerProcess &server, const std::string &email, const std::string &password)
{
    auto reply = httpRequest(server.port(), "POST", "/auth/v1/token?grant_type=password",
        {{"apikey", server.anonKey()}, {"Content-Type", "application/json"}},
        R"({"email":")" + email + R"(","password":")" + password + R"("})");
    // EXPECT rather than ASSERT lets the test go on, but the at() calls below throw if the reply
    // lacks a token or user id.
    EXPECT_EQ(reply.status, 200) << reply.body;
    const auto session = reply.json();
    return {std::string(session.at("access_token").as_string()), std::string(session.at("user").at("id").as_string())};
}

HttpReply httpRequest(unsigned short port, const std::string &method, const std::string &target,
    const std::map<std::string, std::string> &headers, const std::string &body)
{
    namespace beast = boost::beast;
    namespace http = beast::http;
    // Each call makes its own io_context and connection; nothing is reused between requests.
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request {http::string_to_verb(method), target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto &[name, value] : headers)
        request.set(name, value);
    request.body() = body;
    // prepare_payload sets Content-Length from the body.
    request.prepare_payload();
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raises Beast's body limit so that large responses still parse.
    parser.body_limit(64 * 1024 * 1024);
    if (method == "HEAD")
        parser.skip(true);
    http::read(stream, buffer, parser);
    auto response = parser.release();
    HttpReply reply;
    reply.status = static_cast<int>(response.result_int());
    for (const auto &field : response) {
        std::string name(field.name_string());
        // Header names are lower-cased so header() lookups need no case folding. A repeated header
        // keeps only its last value.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        reply.headers[name] = std::string(field.value());
    }
    reply.body = response.body();
    beast::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    return reply;
}

TempDir::TempDir()
{
    std::random_device random;
    // The directory name joins a random number with the process id, which keeps concurrent test
    // processes apart.
    m_path = fs::temp_directory_path() / ("qmc-server-test-" + std::to_string(random()) + std::to_string(getpid()));
    fs::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(m_path, ignored);
}

std::string newestOutboxMail(const fs::path &dataDir)
{
    std::vector<fs::path> mails;
    // directory_iterator throws if the outbox directory does not exist. An outbox with no .eml
    // files returns an empty string.
    for (const auto &entry : fs::directory_iterator(dataDir / "outbox")) {
        if (entry.path().extension() == ".eml")
            mails.push_back(entry.path());
    }
    if (mails.empty())
        return {};
    // "Newest" means the last name in lexicographic order, so it relies on mail file names sorting
    // by time.
    std::sort(mails.begin(), mails.end());
    std::ifstream in(mails.back());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string codeFromMail(const std::string &mail)
{
    // The search starts at the blank line that ends the headers, so digits in headers are not
    // picked up. Without one, the whole mail is searched.
    auto bodyStart = mail.find("\r\n\r\n");
    std::string body = bodyStart == std::string::npos ? mail : mail.substr(bodyStart);
    std::smatch match;
    // Word boundaries reject runs longer than six digits; for example, "1234567" yields no match.
    std::regex code("\\b([0-9]{6})\\b");
    return std::regex_search(body, match, code) ? std::string(match[1]) : std::string {};
}

} // namespace qmc::server::testing
