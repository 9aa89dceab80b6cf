#pragma once

#include <supabase/session.h>
#include <supabase/user.h>

#include <optional>

namespace supabase {

// What sign-in, sign-up and code verification return. A sign-up that needs an e-mail
// confirmation has a user and no session.
struct AuthResponse
{
    std::optional<User> user;
    std::optional<Session> session;
};

} // namespace supabase
