#pragma once

#include "auth/one_time_codes.h"
#include "auth/rate_limiter.h"
#include "auth/token_service.h"
#include "http/http_types.h"
#include "http/request_context.h"

#include <boost/json/object.hpp>

#include <memory>

namespace qmc::server {

class ServerContext;

// The GoTrue subset under /auth/v1: password and refresh-token grants, sign-up, recovery mail
// and code verification, logout, and the current user. Errors use GoTrue's shapes and echo
// the API version header.
class AuthController
{
public:
    explicit AuthController(ServerContext &context);

    HttpResponse token(const RequestContext &request);
    HttpResponse signup(const RequestContext &request);
    HttpResponse recover(const RequestContext &request);
    HttpResponse verify(const RequestContext &request);
    HttpResponse logout(const RequestContext &request);
    HttpResponse getUser(const RequestContext &request);
    HttpResponse updateUser(const RequestContext &request);
    HttpResponse settings(const RequestContext &request);

    RateLimiter &rateLimiter() { return m_limiter; }

private:
    struct Bearer
    {
        std::string userId;
        std::string sessionId;
    };

    HttpResponse passwordGrant(const RequestContext &request, const boost::json::object &body);
    HttpResponse refreshGrant(const RequestContext &request, const boost::json::object &body);
    Bearer requireUser(const RequestContext &request);
    void requireApiKey(const RequestContext &request) const;
    void sendCodeMail(const std::string &email, const std::string &code, bool recovery);

    ServerContext &m_context;
    TokenService m_tokens;
    OneTimeCodes m_codes;
    RateLimiter m_limiter;
};

} // namespace qmc::server
