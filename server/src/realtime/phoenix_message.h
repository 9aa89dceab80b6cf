#pragma once

#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace qmc::server {

// The two JSON framings of the Phoenix channel protocol that clients negotiate with `vsn`.
enum class PhoenixVersion {
    V1, // {"topic","event","payload","ref"[,"join_ref"]}
    V2, // [join_ref, ref, topic, event, payload]
};

std::optional<PhoenixVersion> phoenixVersionFromVsn(std::string_view vsn);

struct PhoenixMessage
{
    std::optional<std::string> joinRef;
    std::optional<std::string> ref;
    std::string topic;
    std::string event;
    boost::json::value payload = boost::json::object();

    // Refs travel as strings; numbers from lenient clients are accepted and rendered as text.
    static std::optional<PhoenixMessage> decode(
        std::string_view text, PhoenixVersion version, std::string *error = nullptr);
    // V1 replies carry no join_ref, as the Phoenix V1 serializer does.
    std::string encode(PhoenixVersion version) const;

    static PhoenixMessage reply(const PhoenixMessage &request, std::string_view status, boost::json::value response);
};

} // namespace qmc::server
