#pragma once

#include <supabase/client_options.h>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace qmc::testing {

// A qmc_server on 127.0.0.1 with a fresh temporary data directory, stopped on destruction.
//
//   TestServer server;
//   if (!server.start()) QSKIP(qPrintable(server.error()));
//   supabase::Client client(server.clientOptions());
class TestServer
{
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // The binary named by QMC_SERVER_BIN, or empty when it is not there.
    static QString binaryPath();

    // Starts the server and waits for its "listening" line; false (see error()) when the binary
    // is missing or did not come up.
    bool start(const QStringList &extraArguments = {});
    void stop();
    bool isRunning() const;
    QString error() const { return m_error; }

    QUrl url() const { return m_url; }
    QString anonKey() const { return m_anonKey; }
    QString adminEmail() const { return QStringLiteral("admin@test.local"); }
    QString adminPassword() const { return m_adminPassword; }
    QString dataDir() const { return m_dir.path(); }

    // Options for a client of this server; a memory store unless one is given.
    supabase::ClientOptions clientOptions(std::shared_ptr<supabase::SessionStore> store = {}) const;

    // The 6-digit code of the newest mail in the outbox (optionally the newest to `recipient`).
    std::optional<QString> latestMailCode(const QString &recipient = {}) const;
    // Text of the newest mail in the outbox.
    std::optional<QString> latestMail(const QString &recipient = {}) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_url;
    QString m_anonKey;
    QString m_adminPassword;
    QString m_error;
};

} // namespace qmc::testing
