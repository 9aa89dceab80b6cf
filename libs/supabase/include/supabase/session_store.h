#pragma once

#include <QString>

#include <optional>

namespace supabase {

// Where the client keeps the signed-in session between runs (a key-value store of texts).
class SessionStore
{
public:
    virtual ~SessionStore() = default;
    virtual std::optional<QString> read(const QString &key) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace supabase
