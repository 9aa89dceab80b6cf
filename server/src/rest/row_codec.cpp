/*
 * Converts a value between its stored SQLite form, its JSON form and its query-string text,
 * choosing each conversion by the column's declared type. Booleans are stored as the integers 0
 * and 1 and timestamps as text. Input that does not parse throws ApiError of kind RestInvalidText
 * with a PostgreSQL-style message naming the type. renderValue builds responses, storedFromJson
 * reads request bodies, and storedFromText reads filter values and the string members of JSON
 * bodies.
 */
#include "rest/row_codec.h"

#include "core/json_writer.h"
#include "core/timestamp.h"
#include "http/api_error.h"

#include <charconv>
#include <cmath>

namespace qmc::server {
namespace {

// Maps a column type to the PostgreSQL type name shown in error messages; a value not listed falls
// back to "text".
const char *typeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Boolean:
        return "boolean";
    case ColumnType::Integer:
        return "integer";
    case ColumnType::Float:
        return "double precision";
    case ColumnType::Timestamptz:
        return "timestamp with time zone";
    case ColumnType::LocalTimestamp:
        return "timestamp without time zone";
    case ColumnType::Text:
        return "text";
    }
    return "text";
}

// Always throws. The message quotes the input exactly as received, before any trimming.
[[noreturn]] void invalid(const ColumnDef &column, const std::string &text)
{
    throw ApiError(ApiErrorKind::RestInvalidText,
        std::string("invalid input syntax for type ") + typeName(column.type) + ": \"" + text + "\"");
}

// Strips spaces, tabs, CR and LF from both ends, so " 42\n" gives "42". An all-whitespace string
// becomes empty.
std::string trim(const std::string &text)
{
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Lowercases byte by byte through unsigned char, because std::tolower has undefined behaviour for
// negative char values.
std::string lower(std::string text)
{
    for (auto &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// Null renders as JSON null. For typed columns the stored alternative is coerced: an integer 0 or
// 1 becomes a boolean, a stored double becomes an integer by truncation (3.9 gives 3), and an
// integer becomes a double. Any combination not handled here falls through to the generic
// rendering below.
boost::json::value renderValue(const ColumnDef &column, const SqlValue &stored)
{
    if (isNull(stored))
        return nullptr;
    switch (column.type) {
    case ColumnType::Boolean:
        if (auto *integer = std::get_if<std::int64_t>(&stored))
            return *integer != 0;
        break;
    case ColumnType::Integer:
        if (auto *integer = std::get_if<std::int64_t>(&stored))
            return *integer;
        if (auto *real = std::get_if<double>(&stored))
            return static_cast<std::int64_t>(*real);
        break;
    case ColumnType::Float:
        if (auto *real = std::get_if<double>(&stored))
            return *real;
        if (auto *integer = std::get_if<std::int64_t>(&stored))
            return static_cast<double>(*integer);
        break;
    default:
        break;
    }
    // Generic rendering keeps the stored alternative as it is: text stays a string, an integer
    // stays a number, and anything else is read as the double alternative.
    if (auto *text = std::get_if<std::string>(&stored))
        return boost::json::value(*text);
    if (auto *integer = std::get_if<std::int64_t>(&stored))
        return *integer;
    return std::get<double>(stored);
}

// Text columns keep the raw input untouched, including surrounding whitespace; every other type
// trims it first.
SqlValue storedFromText(const ColumnDef &column, const std::string &raw)
{
    switch (column.type) {
    case ColumnType::Text:
        return raw;
    case ColumnType::Boolean: {
        auto text = lower(trim(raw));
        // The accepted spellings are case-insensitive, so " Yes " trims and lowers to "yes" and is
        // stored as 1.
        if (text == "true" || text == "t" || text == "yes" || text == "y" || text == "on" || text == "1")
            return std::int64_t {1};
        if (text == "false" || text == "f" || text == "no" || text == "n" || text == "off" || text == "0")
            return std::int64_t {0};
        invalid(column, raw);
    }
    case ColumnType::Integer: {
        auto text = trim(raw);
        std::int64_t value = 0;
        // from_chars must consume the whole trimmed text, so "12abc" stops early and is rejected.
        // Values outside the 32-bit range, such as 3000000000, are also refused even though the
        // variable is 64-bit.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc {} || end != text.data() + text.size() || value > INT32_MAX
            || value < INT32_MIN)
            invalid(column, raw);
        return value;
    }
    case ColumnType::Float: {
        auto text = trim(raw);
        double value = 0;
        // Infinity and NaN can parse, but the isfinite test refuses them.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || ec != std::errc {} || end != text.data() + text.size() || !std::isfinite(value))
            invalid(column, raw);
        return value;
    }
    case ColumnType::Timestamptz: {
        auto instant = parseIsoInstant(trim(raw));
        if (!instant)
            invalid(column, raw);
        // Stores the parsed instant re-rendered through formatPgInstant, not the caller's raw
        // text.
        return formatPgInstant(*instant);
    }
    case ColumnType::LocalTimestamp:
        // The text only has to parse as an instant; what gets stored is the raw input, untrimmed.
        if (!parseIsoInstant(trim(raw)))
            invalid(column, raw);
        return raw;
    }
    return raw;
}

SqlValue storedFromJson(const ColumnDef &column, const boost::json::value &value)
{
    // JSON null becomes the empty stored value. JSON strings go through the same parsing as
    // query-string values.
    switch (value.kind()) {
    case boost::json::kind::null:
        return std::monostate {};
    case boost::json::kind::string:
        return storedFromText(column, std::string(value.get_string()));
    case boost::json::kind::bool_:
        // A JSON boolean fits only boolean columns, stored as 0 or 1, and text columns, stored as
        // "true" or "false".
        if (column.type == ColumnType::Boolean)
            return std::int64_t {value.get_bool() ? 1 : 0};
        if (column.type == ColumnType::Text)
            return std::string(value.get_bool() ? "true" : "false");
        invalid(column, value.get_bool() ? "true" : "false");
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: {
        // The number is read as a double whatever its JSON kind. text keeps the exact JSON
        // spelling for error messages and for text columns.
        double number = value.is_double()
            ? value.get_double()
            : (value.is_int64() ? static_cast<double>(value.get_int64()) : static_cast<double>(value.get_uint64()));
        auto text = toJsonText(value);
        switch (column.type) {
        // A JSON integer such as 5 is accepted. Any JSON double (5.5, or even 5.0) is refused, and
        // so is 2147483648 because it is out of range.
        case ColumnType::Integer:
            // PostgreSQL refuses 7.0 for an integer column, and so do we.
            if (value.is_double() || std::floor(number) != number || number > INT32_MAX || number < INT32_MIN)
                invalid(column, text);
            return static_cast<std::int64_t>(number);
        case ColumnType::Float:
            return number;
        case ColumnType::Text:
            return text;
        default:
            invalid(column, text);
        }
    }
    case boost::json::kind::array:
    case boost::json::kind::object:
        // Arrays and objects are accepted only by text columns, which store their serialized JSON.
        if (column.type == ColumnType::Text)
            return toJsonText(value);
        invalid(column, toJsonText(value));
    }
    return std::monostate {};
}

} // namespace qmc::server
