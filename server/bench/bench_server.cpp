#include "bench_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace qmc::bench {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

BenchServer::BenchServer(fs::path dataDir, std::vector<std::string> extraArgs) : m_dataDir(std::move(dataDir))
{
    fs::create_directories(m_dataDir.parent_path());
    const fs::path log = m_dataDir.string() + ".log";
    // The QMC_SERVER_BIN environment variable overrides the compiled-in binary path.
    const char *binary = std::getenv("QMC_SERVER_BIN") ? std::getenv("QMC_SERVER_BIN") : QMC_SERVER_BIN;
    // Listening on port 0 lets the OS pick a free port; the real port is later read from the log.
    std::vector<std::string> args = {binary, "--data", m_dataDir.string(), "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    m_pid = fork();
    // In the child, stdout and stderr go to the log, then exec; _exit(127) on exec failure skips
    // the parent's atexit handlers and destructors.
    if (m_pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<char *> argv;
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // Captures the port number from the server's listening line.
    const std::regex listening("qmc_server listening on http://[^:]+:([0-9]+)");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the log every 20 ms for up to 60 s; if the child has already exited, the log text goes
    // into the exception.
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = readAll(log);
        std::smatch match;
        if (std::regex_search(text, match, listening)) {
            m_port = static_cast<unsigned short>(std::stoi(match[1]));
            return;
        }
        if (int status = 0; waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("qmc_server exited early:\n" + text);
        }
        usleep(20000);
    }
    throw std::runtime_error("qmc_server did not start");
}

BenchServer::~BenchServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

std::string BenchServer::anonKey() const
{
    // Reread on each call, with trailing CR and LF stripped so the key can go straight into a
    // header.
    std::string key = readAll(m_dataDir / "anon-key");
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
        key.pop_back();
    return key;
}

struct TrivialServer::State
{
    asio::io_context io;
    // Binding port 0 at construction picks a free port, read back in the TrivialServer
    // constructor.
    asio::ip::tcp::acceptor acceptor {io, {asio::ip::make_address("127.0.0.1"), 0}};
};

namespace {

// Serves requests on one connection until the client asks to close; any read or write error,
// including the peer closing, ends the coroutine silently.
asio::awaitable<void> serveTrivial(beast::tcp_stream stream)
{
    beast::flat_buffer buffer;
    try {
        for (;;) {
            http::request<http::string_body> request;
            co_await http::async_read(stream, buffer, request, asio::use_awaitable);
            http::response<http::string_body> response {http::status::ok, request.version()};
            response.set(http::field::content_type, "application/json; charset=utf-8");
            response.body() = R"([{"id":"00000000-0000-4000-8000-000000000000","title":"Fixed","message":"Body"}])";
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            co_await http::async_write(stream, response, asio::use_awaitable);
            if (!request.keep_alive())
                break;
        }
    } catch (const std::exception &) { }
}

asio::awaitable<void> acceptTrivial(asio::ip::tcp::acceptor &acceptor)
{
    for (;;) {
        // Each connection gets its own strand, so with several io threads a connection's handlers
        // never run concurrently.
        auto socket = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()), asio::use_awaitable);
        socket.set_option(asio::ip::tcp::no_delay(true));
        auto executor = socket.get_executor();
        // Detached: the coroutine owns its stream and lives until the connection ends.
        asio::co_spawn(executor, serveTrivial(beast::tcp_stream(std::move(socket))), asio::detached);
    }
}

} // namespace

TrivialServer::TrivialServer(int threads) : m_state(std::make_unique<State>())
{
    // The port is known once the acceptor is bound, before any thread runs.
    m_port = m_state->acceptor.local_endpoint().port();
    asio::co_spawn(m_state->io, acceptTrivial(m_state->acceptor), asio::detached);
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { m_state->io.run(); });
}

TrivialServer::~TrivialServer()
{
    // stop() makes every run() return, so the joins below can finish.
    m_state->io.stop();
    for (auto &thread : m_threads)
        thread.join();
}

} // namespace qmc::bench
