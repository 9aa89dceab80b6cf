#pragma once

#include <supabase/session_store.h>

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace supabase {

struct ClientOptions
{
    // Base address of the project, e.g. https://abcd.supabase.co or http://127.0.0.1:54321.
    QUrl url;
    // The project's anonymous key (a JWT).
    QString anonKey;
    // Where the session is persisted; a SettingsSessionStore when left empty.
    std::shared_ptr<SessionStore> store;
    // Limit for one HTTP request, from sending to the last byte of the answer.
    std::chrono::milliseconds timeout {std::chrono::seconds(30)};
    // Realtime timings; tests shorten them.
    std::chrono::milliseconds heartbeatInterval {std::chrono::seconds(25)};
    std::chrono::milliseconds realtimeTimeout {std::chrono::seconds(10)};
    // Whether the 10-second refresh ticker runs; a refresh still happens before each request.
    bool autoRefreshToken = true;
};

} // namespace supabase
