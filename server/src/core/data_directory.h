#pragma once

#include <filesystem>
#include <string>

namespace qmc::server {

// The data directory (mode 0700): the JWT secret (0600), the public anonymous key, the
// database, the outbox and the storage area. Created on first use, reused afterwards.
class DataDirectory
{
public:
    explicit DataDirectory(std::filesystem::path root);

    // Creates what is missing. Returns true when the directory was new (no database yet).
    bool prepare();

    const std::filesystem::path &root() const { return m_root; }
    std::filesystem::path databasePath() const { return m_root / "qmc.sqlite3"; }
    std::filesystem::path outboxDir() const { return m_root / "outbox"; }
    std::filesystem::path storageDir() const { return m_root / "storage"; }
    std::filesystem::path adminPasswordPath() const { return m_root / "admin-password"; }
    std::filesystem::path anonKeyPath() const { return m_root / "anon-key"; }

    const std::string &jwtSecret() const { return m_jwtSecret; }
    const std::string &anonKey() const { return m_anonKey; }

    // Reads the anonymous key of an existing directory without changing anything.
    static std::string readAnonKey(const std::filesystem::path &root);

private:
    std::filesystem::path m_root;
    std::string m_jwtSecret;
    std::string m_anonKey;
};

// Writes `content` to `path` with the given mode, atomically (temporary file, then rename).
void writePrivateFile(const std::filesystem::path &path, const std::string &content, unsigned mode);
std::string readTextFile(const std::filesystem::path &path);

} // namespace qmc::server
