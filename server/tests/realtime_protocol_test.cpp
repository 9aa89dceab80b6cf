/*
 * Unit tests for the realtime wire layer: PhoenixMessage decoding and encoding in both framings,
 * the vsn-to-version mapping, ChangeBinding parsing, identity and row matching, and the payload a
 * ChangeEvent builds for subscribers. Each piece is tested directly, with no socket, so a failure
 * points at one type. Malformed inputs go through parameterised suites that need both a refusal
 * and a non-empty error string.
 */
#include "realtime/change_binding.h"
#include "realtime/change_event.h"
#include "realtime/phoenix_message.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <gtest/gtest.h>

using namespace qmc::server;
namespace json = boost::json;

namespace {

TEST(PhoenixMessage, DecodesBothFramingsToTheSameMessage)
{
    // The V1 object and the V2 array carry the same fields, and the loop below checks that both
    // decode to identical members.
    const auto v1 = PhoenixMessage::decode(
        R"({"topic":"realtime:public:notifications:0","event":"phx_join","payload":{"a":1},"ref":"1","join_ref":"1"})",
        PhoenixVersion::V1);
    // V2 is a positional array. Both refs are "1" here, so the reply test below, where they
    // differ, is what fixes their order.
    const auto v2 = PhoenixMessage::decode(
        R"(["1","1","realtime:public:notifications:0","phx_join",{"a":1}])", PhoenixVersion::V2);
    ASSERT_TRUE(v1 && v2);
    for (const auto *m : {&*v1, &*v2}) {
        EXPECT_EQ(m->topic, "realtime:public:notifications:0");
        EXPECT_EQ(m->event, "phx_join");
        EXPECT_EQ(m->ref.value_or(""), "1");
        EXPECT_EQ(m->joinRef.value_or(""), "1");
        EXPECT_EQ(json::serialize(m->payload), R"({"a":1})");
    }
}

TEST(PhoenixMessage, ReplyEncodingFollowsTheVersion)
{
    PhoenixMessage request;
    request.topic = "phoenix";
    request.event = "heartbeat";
    request.ref = "7";
    request.joinRef = "3";
    // reply() takes topic, ref and joinRef from the request, sets the event to phx_reply, and
    // wraps status and response into the payload.
    const auto reply = PhoenixMessage::reply(request, "ok", json::object());
    // V1 is compared as parsed JSON, so key order does not matter. The expected object has no
    // join_ref, so V1 replies leave it out.
    EXPECT_EQ(json::parse(reply.encode(PhoenixVersion::V1)),
        json::parse(R"({"topic":"phoenix","event":"phx_reply","payload":{"status":"ok","response":{}},"ref":"7"})"));
    // V2 is compared as exact text. With joinRef 3 and ref 7 the array begins "3","7", so join_ref
    // comes before ref.
    EXPECT_EQ(reply.encode(PhoenixVersion::V2), R"(["3","7","phoenix","phx_reply",{"status":"ok","response":{}}])");

    PhoenixMessage push;
    push.topic = "t";
    push.event = "postgres_changes";
    // A push with neither ref set encodes both slots as null, and an unset payload as an empty
    // object.
    EXPECT_EQ(push.encode(PhoenixVersion::V2), R"([null,null,"t","postgres_changes",{}])");
}

TEST(PhoenixMessage, AcceptsMissingRefsAndNumericRefs)
{
    // A numeric ref is accepted and turned into its decimal string, 12 becoming "12". A missing
    // join_ref stays unset.
    const auto m = PhoenixMessage::decode(
        R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":12})", PhoenixVersion::V1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ref.value_or(""), "12");
    EXPECT_FALSE(m->joinRef);
}

class MalformedFrameTest : public testing::TestWithParam<std::pair<PhoenixVersion, const char *>>
{
};

TEST_P(MalformedFrameTest, IsRefusedWithAReason)
{
    std::string error;
    EXPECT_FALSE(PhoenixMessage::decode(GetParam().second, GetParam().first, &error));
    EXPECT_FALSE(error.empty());
}

// In order: not JSON, an array under V1, a non-string topic, an array payload, an object ref, an
// object under V2, and a V2 array one element short.
INSTANTIATE_TEST_SUITE_P(Frames, MalformedFrameTest,
    testing::Values(std::pair {PhoenixVersion::V1, "{not json"}, std::pair {PhoenixVersion::V1, "[1,2]"},
        std::pair {PhoenixVersion::V1, R"({"topic":1,"event":"x","payload":{},"ref":null})"},
        std::pair {PhoenixVersion::V1, R"({"topic":"t","event":"x","payload":[],"ref":null})"},
        std::pair {PhoenixVersion::V1, R"({"topic":"t","event":"x","payload":{},"ref":{}})"},
        std::pair {PhoenixVersion::V2, R"({"topic":"t","event":"x","payload":{}})"},
        std::pair {PhoenixVersion::V2, R"([null,null,"t","x"])"}));

TEST(PhoenixVersion, FollowsVsn)
{
    // An empty vsn falls back to V1. An unknown major version yields an empty result rather than a
    // guess.
    EXPECT_EQ(phoenixVersionFromVsn(""), PhoenixVersion::V1);
    EXPECT_EQ(phoenixVersionFromVsn("1.0.0"), PhoenixVersion::V1);
    EXPECT_EQ(phoenixVersionFromVsn("2.0.0"), PhoenixVersion::V2);
    EXPECT_FALSE(phoenixVersionFromVsn("3.0.0"));
}

// Parses binding params and records a non-fatal failure with the parser's reason. On failure it
// returns a binding parsed from a schema-only object, so the calling test keeps running and
// reports its own mismatches.
ChangeBinding binding(const char *params)
{
    std::string error;
    auto parsed = ChangeBinding::parse(json::parse(params), &error);
    EXPECT_TRUE(parsed) << params << ": " << error;
    return parsed.value_or(*ChangeBinding::parse(json::parse(R"({"schema":"none"})")));
}

TEST(ChangeBinding, EchoesParamsWithAStableIntegerId)
{
    const char *params = R"({"event":"*","schema":"public","table":"notifications","filter":"id=eq.5"})";
    const auto a = binding(params);
    const auto b = binding(params);
    const auto other = binding(R"({"event":"*","schema":"public","table":"notifications"})");
    // The id comes from the params alone: equal params give equal ids, and dropping the filter
    // changes the id.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a.id(), other.id());
    EXPECT_GT(a.id(), 0);
    // echo() returns the params with an integer id added, so removing id must give back exactly
    // the input.
    auto echoed = a.echo();
    EXPECT_TRUE(echoed.at("id").is_int64());
    echoed.erase("id");
    EXPECT_EQ(json::value(echoed), json::parse(params));
}

struct MatchCase
{
    const char *params;
    const char *table;
    const char *type;
    const char *row;
    bool expected;
};

void PrintTo(const MatchCase &c, std::ostream *out)
{
    *out << c.type << " " << c.table << " " << c.row << " against " << c.params;
}

class ChangeBindingMatchTest : public testing::TestWithParam<MatchCase>
{
};

TEST_P(ChangeBindingMatchTest, Matches)
{
    const auto &c = GetParam();
    // Every case passes schema "public", so the private-schema case shows that the binding's
    // schema is checked.
    EXPECT_EQ(binding(c.params).matches("public", c.table, c.type, json::parse(c.row).as_object()), c.expected)
        << c.params << " " << c.type << " " << c.row;
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeBindingMatchTest,
    testing::Values(
        MatchCase {R"({"event":"*","schema":"public","table":"notifications"})", "notifications", "INSERT", "{}", true},
        MatchCase {R"({"event":"*","schema":"public","table":"notifications"})", "exams", "INSERT", "{}", false},
        MatchCase {R"({"event":"*","schema":"public"})", "exams", "UPDATE", "{}", true},
        MatchCase {
            R"({"event":"INSERT","schema":"public","table":"notifications"})", "notifications", "DELETE", "{}", false},
        MatchCase {
            R"({"event":"*","schema":"private","table":"notifications"})", "notifications", "INSERT", "{}", false},
        MatchCase {R"({"event":"*","schema":"public","filter":"title=eq.Hello, world"})", "n", "INSERT",
            R"({"title":"Hello, world"})", true},
        MatchCase {R"({"event":"*","schema":"public","filter":"n=gt.9"})", "n", "INSERT", R"({"n":10})", true},
        MatchCase {R"({"event":"*","schema":"public","filter":"n=lte.9"})", "n", "INSERT", R"({"n":10})", false},
        MatchCase {R"({"event":"*","schema":"public","filter":"n=neq.3"})", "n", "UPDATE", R"({"n":null})", false},
        MatchCase {R"({"event":"*","schema":"public","filter":"ok=eq.true"})", "n", "INSERT", R"({"ok":true})", true},
        MatchCase {R"j({"event":"*","schema":"public","filter":"id=in.(\"a,b\",c)"})j", "n", "INSERT",
            R"({"id":"a,b"})", true},
        MatchCase {
            R"j({"event":"*","schema":"public","filter":"id=in.(a,c)"})j", "n", "INSERT", R"({"id":"b"})", false},
        MatchCase {R"({"event":"*","schema":"public","filter":"id=eq.x"})", "n", "DELETE", R"({"id":"y"})", true}));

TEST(ChangeBinding, RefusesMalformedParams)
{
    // Refused in order: no schema, TRUNCATE as the event, a filter without an operator, an
    // unsupported operator, an in. list without parentheses, and a non-object.
    for (const char *params : {R"({"event":"*"})", R"({"event":"TRUNCATE","schema":"public"})",
             R"({"event":"*","schema":"public","filter":"id"})",
             R"({"event":"*","schema":"public","filter":"id=like.x"})",
             R"({"event":"*","schema":"public","filter":"id=in.a,b"})", "[]"}) {
        std::string error;
        EXPECT_FALSE(ChangeBinding::parse(json::parse(params), &error)) << params;
        EXPECT_FALSE(error.empty());
    }
}

TEST(ChangeEvent, PayloadCarriesKeyOnlyOldRecordAndMillisecondTimestamp)
{
    ChangeEvent event;
    event.table = "notifications";
    event.type = "UPDATE";
    event.record = json::parse(R"({"id":"n1","title":"T","created_at":"2024-04-30T08:00:00.5"})").as_object();
    event.columns = json::parse(R"([{"name":"id","type":"uuid"},{"name":"title","type":"text"}])").as_array();
    // The 999 extra microseconds are dropped, not rounded: commit_timestamp keeps .123 and ends in
    // Z.
    event.commitTime = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714550400123))
        + std::chrono::microseconds(999);
    // payloadFor takes the ids of the bindings that matched and echoes them under ids in the given
    // order.
    const auto payload = event.payloadFor({42, 7});
    EXPECT_EQ(payload.at("ids"), json::parse("[42,7]"));
    const auto &data = payload.at("data").as_object();
    EXPECT_EQ(data.at("commit_timestamp"), "2024-05-01T08:00:00.123Z");
    // For an UPDATE, old_record holds only the id column of the record and leaves out title.
    EXPECT_EQ(data.at("old_record"), json::parse(R"({"id":"n1"})"));
    EXPECT_EQ(data.at("record"), event.record.value());
    EXPECT_TRUE(data.at("errors").is_null());

    event.type = "INSERT";
    // An INSERT has no old_record key at all.
    EXPECT_FALSE(event.payloadFor({1}).at("data").as_object().contains("old_record"));

    // A DELETE has no record key, and oldRecord is cut down to its id, so title does not reach
    // subscribers.
    event.type = "DELETE";
    event.oldRecord = json::parse(R"({"id":"n2","title":"gone"})").as_object();
    event.record.reset();
    const auto deleted = event.payloadFor({1}).at("data").as_object();
    EXPECT_FALSE(deleted.contains("record"));
    EXPECT_EQ(deleted.at("old_record"), json::parse(R"({"id":"n2"})"));
}

} // namespace
