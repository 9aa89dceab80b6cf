#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmc::server {

class QueryParams;

// One entry of a `select` list: "*", a column ("alias:column"), or an embedded relation
// ("alias:target!hint(children)").
struct SelectItem
{
    std::string name;
    std::string alias;
    std::string hint;
    bool star = false;
    bool embed = false;
    std::vector<SelectItem> children;
};

enum class FilterOp { Eq, Neq, Gt, Gte, Lt, Lte, Like, Ilike, In, Is };

struct Filter
{
    std::string column;
    FilterOp op = FilterOp::Eq;
    bool negated = false;
    std::string value; // every operator but `in`
    std::vector<std::string> list; // `in`
};

struct OrderTerm
{
    std::string column;
    bool descending = false;
    std::optional<bool> nullsFirst; // unset: PostgreSQL's default (nulls last ascending, first descending)
};

// The syntax of a PostgREST request's query string, before any name is checked against the schema.
struct RestQuery
{
    std::vector<SelectItem> select; // empty: "*"
    std::vector<Filter> filters;
    std::vector<OrderTerm> order;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;
    std::optional<std::vector<std::string>> columns;
    std::vector<std::string> onConflict;
};

// Throws ApiError (PGRST100) on malformed input.
RestQuery parseRestQuery(const QueryParams &params);
std::vector<SelectItem> parseSelectList(const std::string &text);
Filter parseFilter(const std::string &column, const std::string &text);
std::vector<OrderTerm> parseOrder(const std::string &text);
std::vector<std::string> parseColumnList(const std::string &text);

} // namespace qmc::server
