#pragma once

#include "auth/caller.h"
#include "db/database.h"
#include "policy/access_policy.h"
#include "server_process.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <string>

namespace qmc::server::testing {

// A migrated database with a small institute in it, and REST-level helpers that run the same
// reader and writer the server runs, without sockets:
//   students alice, bob (verified) and kabir (banned); exam "open" (running, assigned to alice
//   and bob, questions q1 "A" and q2 "B"), exam "future" (assigned to alice), exam "other"
//   (running, assigned to bob only, question q3); bob has a result and answers for "open";
//   test series "ts" with question tq1 "C"; bob has attempt "att" with one answer.
class PolicyFixture
{
public:
    PolicyFixture();

    static Caller anonymous() { return {}; }
    static Caller admin() { return {Caller::Role::Admin, "admin-id", "admin@test.local", {}}; }
    static Caller user(const std::string &id) { return {Caller::Role::User, id, id + "@test.local", {}}; }
    static Caller byName(const std::string &name);

    struct Outcome
    {
        int status = 200; // 200 ok, else the ApiError's status
        std::string code;
        boost::json::array rows;
    };

    boost::json::array select(const Caller &caller, const std::string &table, const std::string &query = {});
    Outcome insert(const Caller &caller, const std::string &table, const std::string &json,
        const std::string &query = {}, const std::string &resolution = {});
    Outcome update(const Caller &caller, const std::string &table, const std::string &json, const std::string &query);
    Outcome remove(const Caller &caller, const std::string &table, const std::string &query);
    std::int64_t count(const std::string &sql);
    void exec(const std::string &sql);

    Database &database() { return *m_database; }

private:
    TempDir m_dir;
    std::unique_ptr<Database> m_database;
    AccessPolicy m_policy;
};

} // namespace qmc::server::testing
