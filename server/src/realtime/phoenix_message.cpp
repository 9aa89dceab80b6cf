/*
 * Decodes and encodes Phoenix channel frames in the two framings clients negotiate: an object for
 * V1 and a five-element array for V2. decode checks the shape first, then the refs, then that
 * topic and event are strings, and then that the payload is an object. reply builds a phx_reply
 * that carries the request's refs and topic.
 */
#include "realtime/phoenix_message.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace qmc::server {
namespace {

// Always returns false so a caller can report and return in one step.
bool fail(std::string *error, const char *text)
{
    if (error)
        *error = text;
    return false;
}

// Reads a ref field: null/absent gives nothing, strings stay, integers become their decimal text.
bool readRef(const boost::json::value *value, std::optional<std::string> &out, std::string *error)
{
    if (!value || value->is_null())
        return true;
    if (value->is_string()) {
        out = std::string(value->as_string());
        return true;
    }
    // Integers become their decimal text, so 42 turns into "42". Floats, booleans and other types
    // are rejected.
    if (value->is_int64() || value->is_uint64()) {
        out = boost::json::serialize(*value);
        return true;
    }
    return fail(error, "ref must be a string or null");
}

boost::json::value refValue(const std::optional<std::string> &ref)
{
    // A missing ref is written as JSON null rather than being left out.
    return ref ? boost::json::value(*ref) : boost::json::value(nullptr);
}

} // namespace

std::optional<PhoenixVersion> phoenixVersionFromVsn(std::string_view vsn)
{
    // A missing vsn counts as V1. Any version beginning "1." or "2." selects that framing, and
    // anything else is unsupported.
    if (vsn.empty() || vsn.starts_with("1."))
        return PhoenixVersion::V1;
    if (vsn.starts_with("2."))
        return PhoenixVersion::V2;
    return std::nullopt;
}

std::optional<PhoenixMessage> PhoenixMessage::decode(std::string_view text, PhoenixVersion version, std::string *error)
{
    boost::system::error_code ec;
    boost::json::value value = boost::json::parse(text, ec);
    if (ec) {
        fail(error, "message is not valid JSON");
        return std::nullopt;
    }
    PhoenixMessage message;
    const boost::json::value *topic = nullptr;
    const boost::json::value *event = nullptr;
    boost::json::value *payload = nullptr;
    if (version == PhoenixVersion::V2) {
        // The V2 frame is positional: join_ref, ref, topic, event and payload, in that order.
        if (!value.is_array() || value.as_array().size() != 5) {
            fail(error, "message must be an array of five elements");
            return std::nullopt;
        }
        auto &items = value.as_array();
        // Refs are read before topic and event, so a bad ref is reported even when the topic is
        // also wrong.
        if (!readRef(&items[0], message.joinRef, error) || !readRef(&items[1], message.ref, error))
            return std::nullopt;
        topic = &items[2];
        event = &items[3];
        payload = &items[4];
    } else {
        if (!value.is_object()) {
            fail(error, "message must be a JSON object");
            return std::nullopt;
        }
        auto &object = value.as_object();
        if (!readRef(object.if_contains("join_ref"), message.joinRef, error)
            || !readRef(object.if_contains("ref"), message.ref, error))
            return std::nullopt;
        topic = object.if_contains("topic");
        event = object.if_contains("event");
        payload = object.if_contains("payload");
    }
    if (!topic || !topic->is_string() || !event || !event->is_string()) {
        fail(error, "topic and event must be strings");
        return std::nullopt;
    }
    message.topic = std::string(topic->as_string());
    message.event = std::string(event->as_string());
    // A null or absent payload keeps the default empty object, so later code can always treat
    // payload as an object.
    if (payload && !payload->is_null()) {
        if (!payload->is_object()) {
            fail(error, "payload must be an object");
            return std::nullopt;
        }
        // Moving out of the parsed value is possible because payload points into the local value,
        // which is discarded after this.
        message.payload = std::move(*payload);
    }
    return message;
}

std::string PhoenixMessage::encode(PhoenixVersion version) const
{
    if (version == PhoenixVersion::V2) {
        // V2 always writes both refs, as null when unset.
        boost::json::array items {
            refValue(joinRef), refValue(ref), boost::json::value(topic), boost::json::value(event), payload};
        return boost::json::serialize(items);
    }
    boost::json::object object {
        {"topic", topic},
        {"event", event},
        {"payload", payload},
        {"ref", refValue(ref)},
    };
    return boost::json::serialize(object);
}

// The reply copies both refs and the topic, so the client can match it to the pending request.
PhoenixMessage PhoenixMessage::reply(
    const PhoenixMessage &request, std::string_view status, boost::json::value response)
{
    PhoenixMessage reply;
    reply.joinRef = request.joinRef;
    reply.ref = request.ref;
    reply.topic = request.topic;
    reply.event = "phx_reply";
    reply.payload = boost::json::object {{"status", status}, {"response", std::move(response)}};
    return reply;
}

} // namespace qmc::server
