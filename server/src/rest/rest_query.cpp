/*
 * Parses the query string of a table request into a RestQuery. It handles select lists with
 * aliases, hints and nested embeds, filters of the form op.value with an optional not. prefix,
 * order terms, limit and offset, and column lists for columns and on_conflict. Every malformed
 * part throws a parse ApiError through parseError, which quotes the offending text and a one-based
 * column. Select lists use a small recursive-descent parser; the other forms are split by hand on
 * commas, dots and quotes.
 */
#include "rest/rest_query.h"

#include "http/api_error.h"
#include "http/query_params.h"

#include <cctype>
#include <charconv>

namespace qmc::server {
namespace {

// column is one-based; only the select parser passes a real position, and every other caller
// reports column 1.
[[noreturn]] void parseError(const std::string &what, const std::string &text, std::size_t column = 1)
{
    throw ApiError(ApiErrorKind::RestParse,
        "\"failed to parse " + what + " (" + text + ")\" (line 1, column " + std::to_string(column) + ")",
        "unexpected input", std::nullopt);
}

// Bytes at 0x80 and above count as identifier characters, so UTF-8 names pass through byte by
// byte.
bool isIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Walks m_pos through the text, with parseList and parseItem calling each other for nested
// parentheses; m_text is a reference, so the parser must not outlive the string it was built from.
class SelectParser
{
public:
    explicit SelectParser(const std::string &text) : m_text(text) { }

    std::vector<SelectItem> parseAll()
    {
        auto items = parseList();
        // Leftover text after the top-level list, such as a stray ')', fails at its position.
        if (m_pos != m_text.size())
            fail();
        return items;
    }

private:
    [[noreturn]] void fail() { parseError("select parameter", m_text, m_pos + 1); }

    void skipSpaces()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    bool peek(char c)
    {
        skipSpaces();
        return m_pos < m_text.size() && m_text[m_pos] == c;
    }

    std::string identifier()
    {
        skipSpaces();
        std::string name;
        // A quoted name may hold any character, a backslash makes the next character literal, and
        // a missing closing quote fails.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != '"') {
                if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size())
                    ++m_pos;
                name += m_text[m_pos++];
            }
            if (m_pos >= m_text.size())
                fail();
            ++m_pos;
            return name;
        }
        // An unquoted name is the longest run of identifier characters; an empty run fails at the
        // current position.
        while (m_pos < m_text.size() && isIdentifierChar(m_text[m_pos]))
            name += m_text[m_pos++];
        if (name.empty())
            fail();
        return name;
    }

    std::vector<SelectItem> parseList()
    {
        std::vector<SelectItem> items;
        // A list is never empty: the first item is parsed unconditionally, and each later one only
        // after the comma that peek found has been consumed.
        do {
            if (!items.empty())
                ++m_pos; // the comma
            items.push_back(parseItem());
        } while (peek(','));
        return items;
    }

    SelectItem parseItem()
    {
        SelectItem item;
        if (peek('*')) {
            ++m_pos;
            item.star = true;
            return item;
        }
        std::string first = identifier();
        // A single ':' marks an alias, so 'author:profiles' gives alias author and name profiles;
        // a '::' is left in place and fails later as a cast.
        if (peek(':') && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == ':')) {
            ++m_pos;
            item.alias = first;
            item.name = identifier();
        } else {
            item.name = first;
        }
        if (peek('!')) {
            ++m_pos;
            item.hint = identifier();
        }
        if (peek('(')) {
            ++m_pos;
            item.embed = true;
            // Empty parentheses such as 'tags()' still give the embed one fixed child item rather
            // than no children.
            if (peek(')'))
                item.children.push_back(SelectItem {{}, {}, {}, true, false, {}});
            else
                item.children = parseList();
            if (!peek(')'))
                fail();
            ++m_pos;
        } else if (!item.hint.empty()) {
            fail();
        }
        // After an item, only a comma, a closing parenthesis or the end of the text may follow.
        skipSpaces();
        // Casts and JSON paths ("col::text", "col->x") are not part of what this server offers.
        if (m_pos < m_text.size() && m_text[m_pos] != ',' && m_text[m_pos] != ')')
            fail();
        return item;
    }

    const std::string &m_text;
    std::size_t m_pos = 0;
};

// Accepts only a whole non-negative decimal number that fits in int64; '10a', '-1' and '' all
// fail.
std::optional<std::int64_t> parseCount(const std::string &what, const std::string &text)
{
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc {} || end != text.data() + text.size() || value < 0)
        parseError(what, text);
    return value;
}

// "(a,"b,c","d\"e")": quoted elements may hold commas and parentheses; a backslash escapes.
std::vector<std::string> parseInList(const std::string &text, const std::string &whole)
{
    // The text must be wrapped in parentheses, and '()' gives an empty list.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        parseError("filter", whole);
    std::vector<std::string> items;
    std::size_t pos = 1;
    const std::size_t end = text.size() - 1;
    if (pos == end)
        return items;
    for (;;) {
        std::string item;
        if (pos < end && text[pos] == '"') {
            ++pos;
            while (pos < end && text[pos] != '"') {
                if (text[pos] == '\\' && pos + 1 < end)
                    ++pos;
                item += text[pos++];
            }
            if (pos >= end)
                parseError("filter", whole);
            ++pos;
            // After a closing quote, only a comma or the final ')' may follow.
            if (pos < end && text[pos] != ',')
                parseError("filter", whole);
        } else {
            // Unquoted elements run to the next comma and may not hold parentheses or quotes;
            // '(a,,b)' gives an empty middle element and '(a,)' an empty last one.
            while (pos < end && text[pos] != ',') {
                if (text[pos] == '(' || text[pos] == ')' || text[pos] == '"')
                    parseError("filter", whole);
                item += text[pos++];
            }
        }
        items.push_back(std::move(item));
        if (pos >= end)
            break;
        ++pos; // the comma
    }
    return items;
}

} // namespace

std::vector<SelectItem> parseSelectList(const std::string &text)
{
    if (text.empty())
        return {};
    return SelectParser(text).parseAll();
}

Filter parseFilter(const std::string &column, const std::string &text)
{
    static const std::pair<const char *, FilterOp> kOps[] = {
        {"eq", FilterOp::Eq},
        {"neq", FilterOp::Neq},
        {"gt", FilterOp::Gt},
        {"gte", FilterOp::Gte},
        {"lt", FilterOp::Lt},
        {"lte", FilterOp::Lte},
        {"like", FilterOp::Like},
        {"ilike", FilterOp::Ilike},
        {"in", FilterOp::In},
        {"is", FilterOp::Is},
    };
    Filter filter;
    filter.column = column;
    std::string rest = text;
    // A leading 'not.' negates the filter: 'not.eq.5' gives op eq, value 5, negated.
    if (rest.rfind("not.", 0) == 0) {
        filter.negated = true;
        rest = rest.substr(4);
    }
    // The operator ends at the first dot, so the value may itself hold dots: 'eq.1.5' gives the
    // value '1.5'.
    auto dot = rest.find('.');
    if (dot == std::string::npos)
        parseError("filter", text);
    auto opName = rest.substr(0, dot);
    auto value = rest.substr(dot + 1);
    bool known = false;
    for (const auto &[name, op] : kOps) {
        if (opName == name) {
            filter.op = op;
            known = true;
        }
    }
    if (!known)
        parseError("filter", text);
    // is values are lower-cased and limited to null, not_null, true, false and unknown, so
    // 'is.NULL' stores 'null'.
    if (filter.op == FilterOp::In) {
        filter.list = parseInList(value, text);
    } else if (filter.op == FilterOp::Is) {
        std::string lowered;
        for (char c : value)
            lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lowered != "null" && lowered != "not_null" && lowered != "true" && lowered != "false"
            && lowered != "unknown")
            parseError("filter", text);
        filter.value = lowered;
    } else {
        filter.value = value;
    }
    return filter;
}

// Reads comma-separated terms of the form column, then an optional asc or desc, then nullsfirst or
// nullslast; an empty text or an empty part, such as one left by a trailing comma, fails.
std::vector<OrderTerm> parseOrder(const std::string &text)
{
    std::vector<OrderTerm> terms;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        auto part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (part.empty())
            parseError("order", text);
        OrderTerm term;
        std::size_t partStart = 0;
        int index = 0;
        while (partStart <= part.size()) {
            auto dot = part.find('.', partStart);
            auto piece = part.substr(partStart, dot == std::string::npos ? std::string::npos : dot - partStart);
            if (index == 0) {
                for (char c : piece) {
                    if (!isIdentifierChar(c))
                        parseError("order", text);
                }
                if (piece.empty())
                    parseError("order", text);
                term.column = piece;
            } else if (piece == "asc" && index == 1) {
                term.descending = false;
            } else if (piece == "desc" && index == 1) {
                term.descending = true;
            } else if (piece == "nullsfirst" && !term.nullsFirst) {
                term.nullsFirst = true;
            } else if (piece == "nullslast" && !term.nullsFirst) {
                term.nullsFirst = false;
            } else {
                parseError("order", text);
            }
            ++index;
            if (dot == std::string::npos)
                break;
            partStart = dot + 1;
        }
        terms.push_back(term);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return terms;
}

// A quoted name keeps everything up to the next quote with no escapes, and an unquoted one keeps
// its spaces; empty names, a trailing comma or a character after a closing quote other than a
// comma all fail, while an empty text gives no names.
std::vector<std::string> parseColumnList(const std::string &text)
{
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string name;
        if (text[pos] == '"') {
            ++pos;
            while (pos < text.size() && text[pos] != '"')
                name += text[pos++];
            if (pos >= text.size())
                parseError("columns", text);
            ++pos;
        } else {
            while (pos < text.size() && text[pos] != ',')
                name += text[pos++];
        }
        if (name.empty())
            parseError("columns", text);
        names.push_back(name);
        if (pos < text.size()) {
            if (text[pos] != ',')
                parseError("columns", text);
            ++pos;
            if (pos == text.size())
                parseError("columns", text);
        }
    }
    return names;
}

// Each known key fills its field, and a repeated key replaces the earlier value, but filters
// accumulate; apikey is skipped, and or, and, empty or dotted keys are rejected.
RestQuery parseRestQuery(const QueryParams &params)
{
    RestQuery query;
    for (const auto &[key, value] : params.items()) {
        if (key == "select")
            query.select = parseSelectList(value);
        else if (key == "order")
            query.order = parseOrder(value);
        else if (key == "limit")
            query.limit = parseCount("limit parameter", value);
        else if (key == "offset")
            query.offset = parseCount("offset parameter", value);
        else if (key == "columns")
            query.columns = parseColumnList(value);
        else if (key == "on_conflict")
            query.onConflict = parseColumnList(value);
        else if (key == "apikey")
            continue;
        else if (key == "or" || key == "and" || key.find('.') != std::string::npos || key.empty())
            parseError("logic tree or embedded filter", key + "=" + value);
        else
            query.filters.push_back(parseFilter(key, value));
    }
    return query;
}

} // namespace qmc::server
