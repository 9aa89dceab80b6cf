#pragma once

#include <QJsonObject>
#include <QString>

namespace qmc::testing {

// An unsigned-in-practice HS256-shaped JWT with the given claims (the client never checks signatures).
QString makeJwt(const QJsonObject &claims);
// An anonymous key shaped like a project's: role "anon", far-future expiry.
QString fakeAnonKey();

} // namespace qmc::testing
