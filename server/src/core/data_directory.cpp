/*
 * Sets up and reads the server's data directory. prepare creates missing directories with
 * owner-only permissions, makes or loads the JWT secret, then loads the anonymous key and replaces
 * it if it no longer verifies against that secret. writePrivateFile writes through a uniquely
 * named temporary file that is renamed into place, so readers see either the old content or the
 * new.
 */
#include "core/data_directory.h"

#include "auth/jwt.h"
#include "core/random.h"
#include "core/timestamp.h"

#include <boost/json/object.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace qmc::server {
namespace fs = std::filesystem;

void writePrivateFile(const fs::path &path, const std::string &content, unsigned mode)
{
    auto temporary = path;
    // The random suffix keeps concurrent writers apart. O_EXCL makes creation fail rather than
    // reuse a leftover file.
    temporary += ".tmp-" + randomHex(6);
    // `mode` applies only to the newly created file and is further reduced by the process umask.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "cannot create " + temporary.string());
    std::size_t written = 0;
    // write may store fewer bytes than asked, so the loop continues from the offset reached.
    while (written < content.size()) {
        auto n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::system_error(errno, std::generic_category(), "cannot write " + temporary.string());
        }
        written += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw std::system_error(errno, std::generic_category(), "cannot rename to " + path.string());
    }
}

std::string readTextFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

DataDirectory::DataDirectory(fs::path root) : m_root(std::move(root))
{ }

bool DataDirectory::prepare()
{
    // Checked before anything is created, so a missing database marks the directory as new even
    // when the root already existed.
    bool fresh = !fs::exists(databasePath());
    if (!fs::exists(m_root)) {
        fs::create_directories(m_root);
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::replace);
    }
    for (const auto &dir : {outboxDir(), storageDir()}) {
        if (!fs::exists(dir)) {
            fs::create_directories(dir);
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
        }
    }
    auto secretPath = m_root / "jwt-secret";
    if (!fs::exists(secretPath))
        writePrivateFile(secretPath, randomHex(32) + "\n", 0600);
    m_jwtSecret = trimmed(readTextFile(secretPath));
    // The trailing newline is trimmed before the length check; a hand-written secret under 32
    // characters stops startup.
    if (m_jwtSecret.size() < 32)
        throw std::runtime_error("the JWT secret in " + secretPath.string() + " is too short");

    // The anonymous key is public by design: the app ships it and scripts read it from here.
    if (fs::exists(anonKeyPath())) {
        m_anonKey = trimmed(readTextFile(anonKeyPath()));
        // A key that does not verify with the current secret is cleared here and regenerated
        // below.
        if (!verifyJwt(m_anonKey, m_jwtSecret, unixSeconds(nowUtc())).valid)
            m_anonKey.clear();
    }
    if (m_anonKey.empty()) {
        boost::json::object claims {{"iss", "qmc_server"}, {"role", "anon"}, {"iat", unixSeconds(nowUtc())}};
        m_anonKey = signJwt(claims, m_jwtSecret);
        // Mode 0644, unlike the secret's 0600, because the key is meant to be read.
        writePrivateFile(anonKeyPath(), m_anonKey + "\n", 0644);
    }
    return fresh;
}

std::string DataDirectory::readAnonKey(const fs::path &root)
{
    return trimmed(readTextFile(root / "anon-key"));
}

} // namespace qmc::server
