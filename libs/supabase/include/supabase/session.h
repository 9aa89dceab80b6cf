#pragma once

#include <supabase/user.h>

#include <QJsonObject>
#include <QString>

namespace supabase {

// A token response of the auth service. `expiresAt` (unix seconds) is read from the access
// token's "exp" claim, falling back to the response's "expires_at".
struct Session
{
    QString accessToken;
    QString refreshToken;
    QString tokenType;
    qint64 expiresIn = 0;
    qint64 expiresAt = 0;
    User user;

    // Throws supabase::Exception when the object is not a usable session.
    static Session fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // True when the token expires within `marginSeconds` from now.
    bool isExpired(qint64 marginSeconds = 30) const;
    bool operator==(const Session &) const = default;
};

} // namespace supabase
