/*
 * Exception carrying SQLite's primary result code and its extended code beside the message.
 */
#pragma once

#include <stdexcept>
#include <string>

namespace qmc::server {

class SqliteError : public std::runtime_error
{
public:
    // Callers here pass the primary code masked to its low byte, while the extended code keeps the
    // detail.
    SqliteError(int code, int extendedCode, const std::string &message)
        : std::runtime_error(message), m_code(code), m_extendedCode(extendedCode)
    { }

    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code = 0;
    int m_extendedCode = 0;
};

} // namespace qmc::server
