/*
 * Parses one postgres_changes binding from a channel join and decides whether a committed row
 * change reaches it. parse normalises the event, requires a schema, parses the optional filter and
 * derives the binding id from all four parameters. matches then checks schema, table and event,
 * and filterAccepts compares the row's column with the filter values. Values are compared as text,
 * and numerically when both sides read as numbers.
 */
#include "realtime/change_binding.h"

#include <boost/json/serialize.hpp>

#include <algorithm>
#include <charconv>

namespace qmc::server {
namespace {

// Stores the message in error when it is non-null and always returns false, so callers can report
// and bail out in one step.
bool fail(std::string *error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// Returns an empty string both when the key is absent and when its value is not a string, so
// callers cannot tell those cases apart.
std::string stringMember(const boost::json::object &object, const char *key)
{
    const auto *value = object.if_contains(key);
    return value && value->is_string() ? std::string(value->as_string()) : std::string();
}

// Accepts only text that parses completely as a double: "12" gives 12, while "12a" and "" give
// nothing.
std::optional<double> asNumber(std::string_view text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// The text a filter value is compared with, as PostgreSQL would cast the column to text.
std::optional<std::string> columnText(const boost::json::value &value)
{
    // A JSON null maps to SQL NULL, which no filter operator accepts.
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return std::string(value.as_string());
    // Non-string values use their JSON text, so true becomes "true" and 5 becomes "5".
    return boost::json::serialize(value);
}

// Returns -1, 0 or 1. When both sides parse as numbers they are compared numerically, so "9" sorts
// before "10". Otherwise the comparison is bytewise, so "b" sorts after "a10".
int compare(std::string_view a, std::string_view b)
{
    const auto x = asNumber(a);
    const auto y = asNumber(b);
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Splits the inside of an in-list on commas outside double quotes. Inside quotes a backslash keeps
// the next character. For example a,"b,c",d gives a, b,c and d. Text with no commas gives one
// element.
std::vector<std::string> splitInList(std::string_view list)
{
    std::vector<std::string> values;
    std::string current;
    bool quoted = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const char c = list[i];
        // The escape applies only inside quotes and only when a character follows, so a trailing
        // backslash is kept as written.
        if (quoted && c == '\\' && i + 1 < list.size()) {
            current.push_back(list[++i]);
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            values.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last element is pushed even when it is empty, so "a," yields two values.
    values.push_back(std::move(current));
    return values;
}

// Hashes the bytes by xor-then-multiply, so equal parameter text always gives the same id.
std::int64_t stableId(std::string_view text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // The hash is masked and 1 is added, so the id is always positive and never zero.
    return static_cast<std::int64_t>(hash & 0x7ffffffu) + 1;
}

} // namespace

// Fails on the first bad parameter. On failure it returns nothing and leaves the reason in error.
std::optional<ChangeBinding> ChangeBinding::parse(const boost::json::value &params, std::string *error)
{
    if (!params.is_object()) {
        fail(error, "Error parsing `postgres_changes` params: binding must be an object");
        return std::nullopt;
    }
    ChangeBinding binding;
    // Keeps the parameters exactly as sent so echo can return them unchanged.
    binding.m_params = params.as_object();
    binding.m_event = stringMember(binding.m_params, "event");
    binding.m_schema = stringMember(binding.m_params, "schema");
    binding.m_table = stringMember(binding.m_params, "table");
    // The event is uppercased before it is checked, so "insert" is accepted as INSERT. A missing
    // event means every event.
    std::transform(binding.m_event.begin(), binding.m_event.end(), binding.m_event.begin(), ::toupper);
    if (binding.m_event.empty())
        binding.m_event = "*";
    if (binding.m_event != "*" && binding.m_event != "INSERT" && binding.m_event != "UPDATE"
        && binding.m_event != "DELETE") {
        fail(error, "Error parsing `postgres_changes` params: unknown event " + binding.m_event);
        return std::nullopt;
    }
    // The table may be empty, which matches turns into any table, but the schema may not.
    if (binding.m_schema.empty()) {
        fail(error, "Error parsing `postgres_changes` params: schema is required");
        return std::nullopt;
    }
    const std::string filter = stringMember(binding.m_params, "filter");
    if (!filter.empty()) {
        // parseFilter writes its own message to error, so its failure is just passed on.
        binding.m_filter = parseFilter(filter, error);
        if (!binding.m_filter)
            return std::nullopt;
    }
    // The unit separator between fields keeps different splits of the same characters from
    // producing equal input. The raw filter text is included, so two bindings that differ only in
    // filter get different ids.
    binding.m_id = stableId(binding.m_event + '\x1f' + binding.m_schema + '\x1f' + binding.m_table + '\x1f' + filter);
    return binding;
}

// Reads column=op.value. The dot is searched for only after the '=', so a value may contain dots:
// "score=gt.1.5" gives column score, op gt and value 1.5.
std::optional<ChangeBinding::Filter> ChangeBinding::parseFilter(std::string_view text, std::string *error)
{
    const std::size_t eq = text.find('=');
    const std::size_t dot = eq == std::string_view::npos ? eq : text.find('.', eq + 1);
    // Rejects text with no '=', an empty column (as in "=eq.5"), or no '.' after the '='.
    if (eq == std::string_view::npos || eq == 0 || dot == std::string_view::npos) {
        fail(error, "Error parsing `filter` params: " + std::string(text));
        return std::nullopt;
    }
    Filter filter {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1, dot - eq - 1)), {}};
    const std::string_view value = text.substr(dot + 1);
    static constexpr std::string_view ops[] = {"eq", "neq", "lt", "lte", "gt", "gte", "in"};
    if (std::find(std::begin(ops), std::end(ops), filter.op) == std::end(ops)) {
        fail(error, "Error parsing `filter` params: unknown operator " + filter.op);
        return std::nullopt;
    }
    if (filter.op == "in") {
        // For in, the value must be wrapped in parentheses, as in "(1,2)". The inner text is split
        // by splitInList.
        if (value.size() < 2 || value.front() != '(' || value.back() != ')') {
            fail(error, "Error parsing `filter` params: in needs a list in parentheses");
            return std::nullopt;
        }
        filter.values = splitInList(value.substr(1, value.size() - 2));
    } else {
        // Every other operator keeps exactly one value, which filterAccepts reads as
        // values.front().
        filter.values.emplace_back(value);
    }
    return filter;
}

boost::json::object ChangeBinding::echo() const
{
    boost::json::object echoed = m_params;
    // The id is added to a copy, so m_params itself keeps only what the client sent.
    echoed["id"] = m_id;
    return echoed;
}

bool ChangeBinding::matches(
    std::string_view schema, std::string_view table, std::string_view type, const boost::json::object &row) const
{
    // Schema and table accept "*" as a wildcard, and an empty table also means any table.
    if (m_schema != "*" && m_schema != schema)
        return false;
    if (!m_table.empty() && m_table != "*" && m_table != table)
        return false;
    if (m_event != "*" && m_event != type)
        return false;
    // As in hosted Realtime, deletes are not filtered: their old row holds only the key.
    return type == "DELETE" || filterAccepts(row);
}

// With no filter every row passes. A row lacking the filter column, or holding null there, never
// passes.
bool ChangeBinding::filterAccepts(const boost::json::object &row) const
{
    if (!m_filter)
        return true;
    const auto *value = row.if_contains(m_filter->column);
    if (!value)
        return false;
    const auto text = columnText(*value);
    if (!text)
        return false; // SQL comparisons with NULL are never true
    const std::string &op = m_filter->op;
    if (op == "in")
        return std::find(m_filter->values.begin(), m_filter->values.end(), *text) != m_filter->values.end();
    const int order = compare(*text, m_filter->values.front());
    if (op == "eq")
        return order == 0;
    if (op == "neq")
        return order != 0;
    if (op == "lt")
        return order < 0;
    if (op == "lte")
        return order <= 0;
    if (op == "gt")
        return order > 0;
    // Only gte is left here, because parseFilter admits no other operator.
    return order >= 0;
}

} // namespace qmc::server
