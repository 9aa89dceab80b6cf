#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qmc::bench {

// qmc_server started as a child process on a free port, its output going to a log file.
class BenchServer
{
public:
    BenchServer(std::filesystem::path dataDir, std::vector<std::string> extraArgs);
    ~BenchServer();
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    unsigned short port() const { return m_port; }
    std::string anonKey() const;

private:
    std::filesystem::path m_dataDir;
    int m_pid = -1;
    unsigned short m_port = 0;
};

// The baseline: a Beast server that answers every request with a fixed JSON body.
class TrivialServer
{
public:
    explicit TrivialServer(int threads);
    ~TrivialServer();
    TrivialServer(const TrivialServer &) = delete;
    TrivialServer &operator=(const TrivialServer &) = delete;

    unsigned short port() const { return m_port; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::vector<std::thread> m_threads;
    unsigned short m_port = 0;
};

} // namespace qmc::bench
