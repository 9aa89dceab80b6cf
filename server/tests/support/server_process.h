#pragma once

#include <boost/json/value.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qmc::server::testing {

// A real qmc_server started on a free port with its own data directory.
class ServerProcess
{
public:
    explicit ServerProcess(std::filesystem::path dataDir, std::vector<std::string> extraArgs = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    unsigned short port() const { return m_port; }
    const std::filesystem::path &dataDir() const { return m_dataDir; }
    std::string anonKey() const;
    std::string output() const; // everything the server printed so far
    // Sends SIGTERM and waits; returns the exit status.
    int stop();

private:
    std::filesystem::path m_dataDir;
    int m_pid = -1;
    int m_stdout = -1;
    unsigned short m_port = 0;
    mutable std::string m_output;
};

// A --demo server with its data under `dir`; the administrator is kDemoAdminEmail with
// kDemoAdminPassword, the demo students sign in with kDemoStudentPassword.
inline constexpr const char *kDemoAdminEmail = "admin@quillmoor.test";
inline constexpr const char *kDemoAdminPassword = "Admin#Secret1";
inline constexpr const char *kDemoStudentPassword = "Student@123";
std::unique_ptr<ServerProcess> startDemoServer(
    const std::filesystem::path &dir, const std::vector<std::string> &extraArgs = {});

struct SignedIn
{
    std::string token;
    std::string userId;
};

// Password sign-in; a refusal is recorded as a test failure.
SignedIn signIn(const ServerProcess &server, const std::string &email, const std::string &password);

struct HttpReply
{
    int status = 0;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;

    boost::json::value json() const;
    std::string header(const std::string &name) const;
};

// One blocking HTTP/1.1 request to 127.0.0.1:port.
HttpReply httpRequest(unsigned short port, const std::string &method, const std::string &target,
    const std::map<std::string, std::string> &headers = {}, const std::string &body = {});

// A temporary directory removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The newest mail in the outbox, and the first six-digit number of its body.
std::string newestOutboxMail(const std::filesystem::path &dataDir);
std::string codeFromMail(const std::string &mail);

} // namespace qmc::server::testing
