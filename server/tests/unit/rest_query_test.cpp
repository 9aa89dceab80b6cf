/*
 * Table-driven tests for parseRestQuery, fed through QueryParams::parse so that percent and plus
 * decoding is part of every case. Accepted queries are rendered by describe into a compact string
 * and compared with the expected one. Rejected queries must throw ApiError with code PGRST100 and
 * status 400.
 */
#include "http/api_error.h"
#include "http/query_params.h"
#include "rest/rest_query.h"

#include <gtest/gtest.h>

namespace qmc::server {
namespace {

struct AcceptedCase
{
    const char *query;
    const char *describes; // a compact rendering of what was parsed
};

// Lets gtest print a case as its query string in failure messages.
void PrintTo(const AcceptedCase &c, std::ostream *out)
{
    *out << c.query;
}

// Renders select items as alias:name!hint(children) joined by commas, then each filter as
// column[op][value], then order terms, limit, offset, columns and on_conflict; an empty select
// still yields "select=" followed by the next part's leading space.
std::string describe(const RestQuery &query)
{
    std::string out;
    // Held in std::function so the lambda can call itself for embedded children.
    std::function<void(const std::vector<SelectItem> &)> items = [&](const std::vector<SelectItem> &list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto &item = list[i];
            out += i ? "," : "";
            if (item.star) {
                out += "*";
                continue;
            }
            if (!item.alias.empty())
                out += item.alias + ":";
            out += item.name;
            if (!item.hint.empty())
                out += "!" + item.hint;
            if (item.embed) {
                out += "(";
                items(item.children);
                out += ")";
            }
        }
    };
    out += "select=";
    items(query.select);
    // Indexed by the FilterOp value, so the names must follow the enum's order.
    static const char *ops[] = {"eq", "neq", "gt", "gte", "lt", "lte", "like", "ilike", "in", "is"};
    for (const auto &filter : query.filters) {
        out += " " + filter.column + "[" + (filter.negated ? "!" : "") + ops[static_cast<int>(filter.op)] + "][";
        // In filters keep their items in list, joined here with "|"; every other operator uses
        // value.
        if (filter.op == FilterOp::In) {
            for (std::size_t i = 0; i < filter.list.size(); ++i)
                out += (i ? "|" : "") + filter.list[i];
        } else {
            out += filter.value;
        }
        out += "]";
    }
    for (const auto &term : query.order) {
        out += " order=" + term.column + (term.descending ? ".desc" : ".asc");
        // nullsFirst is optional; when unset nothing follows the direction.
        if (term.nullsFirst)
            out += *term.nullsFirst ? ".nf" : ".nl";
    }
    if (query.limit)
        out += " limit=" + std::to_string(*query.limit);
    if (query.offset)
        out += " offset=" + std::to_string(*query.offset);
    if (query.columns) {
        out += " columns=";
        for (const auto &c : *query.columns)
            out += c + ";";
    }
    if (!query.onConflict.empty()) {
        out += " on_conflict=";
        for (const auto &c : query.onConflict)
            out += c + ";";
    }
    return out;
}

class AcceptedQueries : public ::testing::TestWithParam<AcceptedCase>
{
};

TEST_P(AcceptedQueries, ParseAsPostgrestDoes)
{
    auto query = parseRestQuery(QueryParams::parse(GetParam().query));
    EXPECT_EQ(describe(query), GetParam().describes);
}

// Among the cases: "+" after a comma decodes to a space that select tolerates, eq keeps commas,
// parentheses and quotes in its value, quoted in-list items may hold escaped quotes and
// backslashes, NULL becomes null, and of two order parameters only the last counts.
INSTANTIATE_TEST_SUITE_P(Table, AcceptedQueries,
    ::testing::Values(AcceptedCase {"select=%2A%2Cstudents%3Astudent_id%28%2A%29%2Cexams%3Aexam_id%28%2A%29",
                          "select=*,students:student_id(*),exams:exam_id(*)"},
        AcceptedCase {"select=*,students:students!student_id(id,full_name)",
            "select=*,students:students!student_id(id,full_name)"},
        AcceptedCase {"select=*%2C+students%3Astudent_id(*)", "select=*,students:student_id(*)"},
        AcceptedCase {"select=exam_id&student_id=eq.abc", "select=exam_id student_id[eq][abc]"},
        AcceptedCase {"title=eq.a,b(c)%22d", "select= title[eq][a,b(c)\"d]"},
        AcceptedCase {"id=in.(%22a%22,%22b%22)", "select= id[in][a|b]"},
        AcceptedCase {"id=in.(%22a%2Cb%22,%22c%5C%22d%22,%22e%5C%5Cf%22)", "select= id[in][a,b|c\"d|e\\f]"},
        AcceptedCase {"id=in.(1,2,3)", "select= id[in][1|2|3]"}, AcceptedCase {"id=in.()", "select= id[in][]"},
        AcceptedCase {"deleted_at=is.null&x=not.is.NULL", "select= deleted_at[is][null] x[!is][null]"},
        AcceptedCase {"is_active=eq.true&title=like.*abc*", "select= is_active[eq][true] title[like][*abc*]"},
        AcceptedCase {"a=eq.1&a=neq.2", "select= a[eq][1] a[neq][2]"},
        AcceptedCase {"order=created_at.desc.nullslast", "select= order=created_at.desc.nl"},
        AcceptedCase {"order=name.asc.nullslast,score.desc", "select= order=name.asc.nl order=score.desc"},
        AcceptedCase {"order=x&order=y.nullsfirst", "select= order=y.asc.nf"},
        AcceptedCase {"limit=10&offset=20", "select= limit=10 offset=20"},
        AcceptedCase {"columns=%22exam_id%22%2C%22student_id%22", "select= columns=exam_id;student_id;"},
        AcceptedCase {"on_conflict=user_id%2Cfcm_token", "select= on_conflict=user_id;fcm_token;"},
        AcceptedCase {"title=eq.a+b", "select= title[eq][a b]"}));

class RejectedQueries : public ::testing::TestWithParam<const char *>
{
};

TEST_P(RejectedQueries, AnswerPgrst100)
{
    // FAIL() returns from the test body, so only the catch below sees ApiError; any other
    // exception escapes and fails the test.
    try {
        parseRestQuery(QueryParams::parse(GetParam()));
        FAIL() << "accepted " << GetParam();
    } catch (const ApiError &error) {
        EXPECT_EQ(error.code, "PGRST100") << GetParam();
        EXPECT_EQ(error.status, 400);
    }
}

// "x!hint" is refused while "students!student_id(...)" is accepted, so a hint needs an embed;
// limit and offset must be non-negative integers.
INSTANTIATE_TEST_SUITE_P(Table, RejectedQueries,
    ::testing::Values("select=*,students(", "select=id::text", "select=a,,b", "select=a:", "select=data->x",
        "select=x!hint", "id=eqq.5", "id=5", "id=in.(a", "id=in.(%22a%22b)", "id=in.a,b", "id=is.maybe",
        "order=a.sideways", "order=a;drop", "order=", "order=a.asc.desc", "limit=-1", "limit=ten", "offset=1.5",
        "or=(a.eq.1,b.eq.2)", "students.full_name=eq.x", "columns=%22a%22b", "columns=a,"));

} // namespace
} // namespace qmc::server
