/*
 * Runs a qmc_server binary as a child process for integration tests. start writes a random admin
 * password to a file in a temporary directory and launches the binary on an ephemeral loopback
 * port. It reads the URL from the server's listening line, then takes the anonymous key from the
 * data directory or from the binary's anon-key command. clientOptions and the mail lookups rely on
 * a successful start. stop, which the destructor also runs, terminates the process and kills it if
 * needed.
 */
#include "support/test_server.h"

#include <supabase/memory_session_store.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace qmc::testing {

TestServer::TestServer()
{
    // Random for each instance and written in hexadecimal, so every test server gets its own admin
    // password.
    m_adminPassword = QStringLiteral("admin-pass-%1").arg(QRandomGenerator::global()->generate(), 0, 16);
}

TestServer::~TestServer()
{
    stop();
}

QString TestServer::binaryPath()
{
    const QString path = qEnvironmentVariable("QMC_SERVER_BIN");
    if (path.isEmpty() || !QFileInfo(path).isExecutable())
        return {};
    return path;
}

bool TestServer::start(const QStringList &extraArguments)
{
    const QString binary = binaryPath();
    if (binary.isEmpty()) {
        m_error
            = QStringLiteral("qmc_server is not built (QMC_SERVER_BIN=%1)").arg(qEnvironmentVariable("QMC_SERVER_BIN"));
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory");
        return false;
    }
    // The scope closes the file before the process starts, so the full password is on disk when
    // the server reads it.
    const QString passwordFile = m_dir.filePath(QStringLiteral("admin-password"));
    {
        QFile file(passwordFile);
        file.open(QIODevice::WriteOnly);
        file.write(m_adminPassword.toUtf8());
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(binary,
        QStringList {QStringLiteral("--data"), data, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
            QStringLiteral("--admin-email"), adminEmail(), QStringLiteral("--admin-password-file"), passwordFile}
            + extraArguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("qmc_server did not start: %1").arg(m_process->errorString());
        return false;
    }

    static const QRegularExpression ready(QStringLiteral("qmc_server listening on (http://[^\\s]+)"));
    QByteArray output;
    QDeadlineTimer deadline(30000);
    // Polls in 100 ms slices and accumulates the output so far. A process that exits early fails
    // at once with its error output instead of waiting out the deadline.
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            m_error = QStringLiteral("qmc_server exited: %1").arg(QString::fromUtf8(m_process->readAllStandardError()));
            return false;
        }
        m_process->waitForReadyRead(100);
        output += m_process->readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_url = QUrl(match.captured(1));
            break;
        }
    }
    // m_url stays empty when the deadline passed without a matching line.
    if (!m_url.isValid() || m_url.isEmpty()) {
        m_error = QStringLiteral("qmc_server did not report its address in time");
        return false;
    }

    QFile keyFile(QDir(data).filePath(QStringLiteral("anon-key")));
    if (keyFile.open(QIODevice::ReadOnly))
        m_anonKey = QString::fromUtf8(keyFile.readAll()).trimmed();
    // Falls back to asking the binary when the key file is missing or empty.
    if (m_anonKey.isEmpty()) {
        QProcess keyProcess;
        keyProcess.start(binary, {QStringLiteral("anon-key"), QStringLiteral("--data"), data});
        keyProcess.waitForFinished(10000);
        m_anonKey = QString::fromUtf8(keyProcess.readAllStandardOutput()).trimmed();
    }
    if (m_anonKey.isEmpty()) {
        m_error = QStringLiteral("qmc_server gave no anonymous key");
        return false;
    }
    return true;
}

void TestServer::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    // Terminates first, then kills the process if it has not finished within five seconds.
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool TestServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

supabase::ClientOptions TestServer::clientOptions(std::shared_ptr<supabase::SessionStore> store) const
{
    supabase::ClientOptions options;
    options.url = m_url;
    options.anonKey = m_anonKey;
    options.store = store ? std::move(store) : std::make_shared<supabase::MemorySessionStore>();
    options.timeout = std::chrono::seconds(10);
    return options;
}

std::optional<QString> TestServer::latestMail(const QString &recipient) const
{
    QDir outbox(QDir(m_dir.filePath(QStringLiteral("data"))).filePath(QStringLiteral("outbox")));
    // Sorted by modification time, newest first, so the first readable match is the newest mail.
    const auto files = outbox.entryInfoList({QStringLiteral("*.eml")}, QDir::Files, QDir::Time);
    for (const auto &info : files) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        if (recipient.isEmpty() || text.contains(recipient, Qt::CaseInsensitive))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> TestServer::latestMailCode(const QString &recipient) const
{
    const auto mail = latestMail(recipient);
    if (!mail)
        return std::nullopt;
    // Searches from the end of the mail headers, in either CRLF or LF style, so digits in headers
    // are skipped. With neither separator found, std::max starts the search at 0.
    const int bodyStart = mail->indexOf(QStringLiteral("\r\n\r\n")) >= 0 ? mail->indexOf(QStringLiteral("\r\n\r\n"))
                                                                         : mail->indexOf(QStringLiteral("\n\n"));
    // Matches exactly six digits that are not part of a longer number: 123456 matches, but 1234567
    // does not.
    static const QRegularExpression code(QStringLiteral("(?<!\\d)(\\d{6})(?!\\d)"));
    const auto match = code.match(*mail, std::max(0, bodyStart));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace qmc::testing
