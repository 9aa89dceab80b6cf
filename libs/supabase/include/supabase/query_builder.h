#pragma once

#include <supabase/task_awaiter.h>

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace supabase {

class Client;
class StreamQuery;
namespace detail {
struct HttpRequest;
}

enum SortDirection { Ascending, Descending };
enum NullsOrder { NullsLast, NullsFirst };

// A request to one table of the REST interface, built in one chained expression and awaited:
//
//   QJsonArray rows = co_await client.from("exam_results").select("*, students:student_id(*)")
//                         .eq("exam_id", id).order("score_percentage", supabase::Descending).limit(10);
//   QJsonObject exam = co_await client.from("exams").select().eq("id", id).single();
//   std::optional<QJsonObject> row = co_await client.from("students").select().eq("id", uid).maybeSingle();
//   int total = co_await client.from("students").count();
//   co_await client.from("exam_students").insert(rows);                    // bulk insert, nothing back
//   QJsonObject created = co_await client.from("exams").insert(row).select().single();
//   co_await client.from("user_devices").upsert(row, "user_id,fcm_token");
//   QJsonArray updated = co_await client.from("students").update({{"is_banned", true}}).eq("id", id).select();
//   co_await client.from("exams").remove().eq("id", id);
//
// Awaiting the builder itself gives the rows as a QJsonArray (empty for a write without select()).
// Failures are thrown as PostgrestException, NetworkException or, for a refresh that failed before
// the request, AuthException.
class QueryBuilder
{
public:
    QueryBuilder(Client *client, QString table);

    // Reads the given columns; after a write, asks for the written rows back.
    QueryBuilder &select(const QString &columns = QStringLiteral("*"));
    QueryBuilder &insert(const QJsonObject &row);
    QueryBuilder &insert(const QJsonArray &rows);
    // Merges with an existing row on a conflict of `onConflict` (comma-separated columns).
    QueryBuilder &upsert(const QJsonObject &row, const QString &onConflict = {});
    QueryBuilder &upsert(const QJsonArray &rows, const QString &onConflict = {});
    QueryBuilder &update(const QJsonObject &values);
    // Deletes the rows the filters match ("delete" is a keyword in C++).
    QueryBuilder &remove();

    QueryBuilder &eq(const QString &column, const QJsonValue &value);
    QueryBuilder &neq(const QString &column, const QJsonValue &value);
    // Every text element is double-quoted with `\` and `"` escaped; an empty list matches nothing.
    QueryBuilder &inFilter(const QString &column, const QStringList &values);
    QueryBuilder &inFilter(const QString &column, const QJsonArray &values);
    // `value` is null, true or false.
    QueryBuilder &isFilter(const QString &column, const QJsonValue &value = QJsonValue::Null);
    // Several calls sort by several columns, in call order.
    QueryBuilder &order(const QString &column, SortDirection direction, NullsOrder nulls = NullsLast);
    QueryBuilder &limit(int count);

    QCoro::Task<QJsonArray> execute() const;
    // Exactly one row (the server decides); anything else is a PGRST116 PostgrestException.
    QCoro::Task<QJsonObject> single() const;
    // Zero or one row, decided here from the plain array.
    QCoro::Task<std::optional<QJsonObject>> maybeSingle() const;
    // The exact number of matching rows (a HEAD request, no rows transferred).
    QCoro::Task<int> count() const;

    // A live, sorted copy of the table: see StreamQuery.
    StreamQuery stream(const QStringList &primaryKey) const;

    auto operator co_await() const { return detail::TaskAwaiter<QJsonArray>(execute()); }

    // The request that execute() sends, without the headers every request carries (for tests).
    detail::HttpRequest toRequest() const;
    detail::HttpRequest toSingleRequest() const;
    detail::HttpRequest toCountRequest() const;

    QString table() const { return m_table; }

private:
    enum class Kind { Select, Insert, Upsert, Update, Delete };

    QueryBuilder &write(Kind kind, const QJsonValue &body, const QString &onConflict);
    QueryBuilder &filter(const QString &column, const QString &expression);

    static QCoro::Task<QJsonArray> run(QueryBuilder query);
    static QCoro::Task<QJsonObject> runSingle(QueryBuilder query);
    static QCoro::Task<std::optional<QJsonObject>> runMaybeSingle(QueryBuilder query);
    static QCoro::Task<int> runCount(QueryBuilder query);

    Client *m_client = nullptr;
    QString m_table;
    Kind m_kind = Kind::Select;
    QString m_columns;
    bool m_returnRows = false;
    QJsonValue m_body;
    QString m_onConflict;
    QList<QPair<QString, QString>> m_filters;
    QStringList m_order;
    std::optional<int> m_limit;
};

} // namespace supabase
