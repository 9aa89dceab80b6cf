#pragma once

#include <QString>

#include <stdexcept>

namespace qmc {

// Thrown by every record's fromJson when a row does not have the expected shape. The message
// names the offending key but never repeats its value: rows carry personal data and these
// messages end up in the log.
class JsonParseError : public std::runtime_error
{
public:
    JsonParseError(const QString &key, const QString &problem);

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }

private:
    QString m_key;
};

} // namespace qmc
