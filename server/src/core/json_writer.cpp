/*
 * Serialises a Boost.JSON value by walking it recursively. Numbers, arrays and objects are written
 * here, while strings and keys go through Boost's serializer for quoting and escaping.
 */
#include "core/json_writer.h"

#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include <charconv>
#include <cmath>

namespace qmc::server {
namespace {

void appendDouble(std::string &out, double number)
{
    // JSON has no NaN or infinity, so those values become null.
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char buffer[64];
    // to_chars without a format gives the shortest text that reads back to the same double; for
    // example, 100.0 gives "100".
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (ec != std::errc {}) {
        out += "null";
        return;
    }
    out.append(buffer, end);
}

void append(std::string &out, const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        out += "null";
        break;
    case boost::json::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        break;
    case boost::json::kind::int64:
        out += std::to_string(value.get_int64());
        break;
    case boost::json::kind::uint64:
        out += std::to_string(value.get_uint64());
        break;
    case boost::json::kind::double_:
        appendDouble(out, value.get_double());
        break;
    case boost::json::kind::string:
        // Serialising a string value yields it quoted and escaped.
        out += boost::json::serialize(value);
        break;
    case boost::json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto &item : value.get_array()) {
            if (!first)
                out += ',';
            first = false;
            append(out, item);
        }
        out += ']';
        break;
    }
    case boost::json::kind::object: {
        out += '{';
        bool first = true;
        for (const auto &member : value.get_object()) {
            if (!first)
                out += ',';
            first = false;
            // Keys are wrapped in a json::string so that serialize quotes and escapes them the
            // same way as values. Members keep the object's stored order.
            out += boost::json::serialize(boost::json::string(member.key()));
            out += ':';
            append(out, member.value());
        }
        out += '}';
        break;
    }
    }
}

} // namespace

std::string toJsonText(const boost::json::value &value)
{
    std::string out;
    append(out, value);
    return out;
}

} // namespace qmc::server
