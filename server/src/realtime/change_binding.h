#pragma once

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmc::server {

// One postgres_changes binding of a channel join: which schema, table and events a subscriber
// wants, optionally narrowed by a `column=op.value` filter (eq, neq, lt, lte, gt, gte, in).
class ChangeBinding
{
public:
    static std::optional<ChangeBinding> parse(const boost::json::value &params, std::string *error = nullptr);

    // Deterministic for identical parameters, as clients match events to bindings by it.
    std::int64_t id() const { return m_id; }
    // The requested parameters, unchanged, plus the assigned id: what the join reply must echo.
    boost::json::object echo() const;
    const std::string &table() const { return m_table; }

    // type is INSERT, UPDATE or DELETE; row is the new row (the old one for DELETE).
    bool matches(
        std::string_view schema, std::string_view table, std::string_view type, const boost::json::object &row) const;

private:
    struct Filter
    {
        std::string column;
        std::string op;
        std::vector<std::string> values;
    };

    static std::optional<Filter> parseFilter(std::string_view text, std::string *error);
    bool filterAccepts(const boost::json::object &row) const;

    boost::json::object m_params;
    std::string m_event;
    std::string m_schema;
    std::string m_table;
    std::optional<Filter> m_filter;
    std::int64_t m_id = 0;
};

} // namespace qmc::server
