/*
 * Collects a REST table query through chained calls (one operation kind, a body, selected columns,
 * filters, ordering and a limit) and turns it into an HttpRequest through toRequest,
 * toSingleRequest or toCountRequest. Each public result method hands a copy of the builder to a
 * static coroutine. That coroutine rejects unfiltered updates and deletes, sends through
 * Client::sendAuthorized, and turns error statuses and malformed answers into PostgrestException.
 * Rows come back as a JSON array, which the single, maybe-single and count variants narrow to one
 * object, an optional one or a number.
 */
#include <supabase/client.h>
#include <supabase/exception.h>
#include <supabase/postgrest_exception.h>
#include <supabase/query_builder.h>
#include <supabase/stream_query.h>

#include "http_transport.h"
#include "query_encoding.h"
#include "response_errors.h"

#include <QJsonDocument>

namespace supabase {

namespace {

// An empty or whitespace-only body, as from a write that did not ask for rows back, yields no
// rows.
QJsonArray parseRows(const detail::HttpResponse &response, const QByteArray &method)
{
    if (response.body.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || document.isEmpty())
        throw PostgrestException(QString::fromUtf8(response.body), QString::number(response.status),
            response.reason.isEmpty() ? QString::fromUtf8("Invalid JSON") : response.reason, QString::fromUtf8("null"));
    Q_UNUSED(method)
    if (document.isObject())
        return QJsonArray {document.object()};
    return document.array();
}

} // namespace

QueryBuilder::QueryBuilder(Client *client, QString table) : m_client(client), m_table(std::move(table))
{ }

QueryBuilder &QueryBuilder::select(const QString &columns)
{
    // The columns pass through detail::cleanSelect before being stored.
    m_columns = detail::cleanSelect(columns);
    // Once a write has been chosen, select also asks for the written rows back. write clears both
    // the columns and this flag, so select must come after insert, upsert, update or remove to
    // take effect.
    if (m_kind != Kind::Select)
        m_returnRows = true;
    return *this;
}

// Each write call replaces the previous kind and body, so the last one wins.
QueryBuilder &QueryBuilder::write(Kind kind, const QJsonValue &body, const QString &onConflict)
{
    m_kind = kind;
    m_body = body;
    m_onConflict = onConflict;
    m_columns.clear();
    m_returnRows = false;
    return *this;
}

QueryBuilder &QueryBuilder::insert(const QJsonObject &row)
{
    return write(Kind::Insert, row, {});
}
QueryBuilder &QueryBuilder::insert(const QJsonArray &rows)
{
    return write(Kind::Insert, rows, {});
}
QueryBuilder &QueryBuilder::upsert(const QJsonObject &row, const QString &onConflict)
{
    return write(Kind::Upsert, row, onConflict);
}
QueryBuilder &QueryBuilder::upsert(const QJsonArray &rows, const QString &onConflict)
{
    return write(Kind::Upsert, rows, onConflict);
}
QueryBuilder &QueryBuilder::update(const QJsonObject &values)
{
    return write(Kind::Update, values, {});
}
QueryBuilder &QueryBuilder::remove()
{
    // A delete carries no body, which a null value marks.
    return write(Kind::Delete, QJsonValue(), {});
}

QueryBuilder &QueryBuilder::filter(const QString &column, const QString &expression)
{
    // Filters are kept in call order and never merged, so two filters on one column add two query
    // items that both apply.
    m_filters.append({column, expression});
    return *this;
}

QueryBuilder &QueryBuilder::eq(const QString &column, const QJsonValue &value)
{
    return filter(column, QString::fromUtf8("eq.") + detail::filterValue(value));
}

QueryBuilder &QueryBuilder::neq(const QString &column, const QJsonValue &value)
{
    return filter(column, QString::fromUtf8("neq.") + detail::filterValue(value));
}

QueryBuilder &QueryBuilder::inFilter(const QString &column, const QStringList &values)
{
    // Each string becomes a JSON string so that both overloads share one list encoding.
    QJsonArray array;
    for (const auto &value : values)
        array.append(value);
    return inFilter(column, array);
}

QueryBuilder &QueryBuilder::inFilter(const QString &column, const QJsonArray &values)
{
    return filter(column, QString::fromUtf8("in.") + detail::inList(values));
}

QueryBuilder &QueryBuilder::isFilter(const QString &column, const QJsonValue &value)
{
    return filter(column, QString::fromUtf8("is.") + detail::filterValue(value));
}

QueryBuilder &QueryBuilder::order(const QString &column, SortDirection direction, NullsOrder nulls)
{
    // Each call adds one term: order("name", Descending, NullsFirst) followed by order("id",
    // Ascending, NullsLast) sends order=name.desc.nullsfirst,id.asc.nullslast.
    m_order.append(QString::fromUtf8("%1.%2.%3")
                       .arg(column, direction == Descending ? QString::fromUtf8("desc") : QString::fromUtf8("asc"),
                           nulls == NullsFirst ? QString::fromUtf8("nullsfirst") : QString::fromUtf8("nullslast")));
    return *this;
}

QueryBuilder &QueryBuilder::limit(int count)
{
    // The value is stored as an optional, so a limit is sent only after this call, and any value,
    // zero included, is passed on.
    m_limit = count;
    return *this;
}

detail::HttpRequest QueryBuilder::toRequest() const
{
    QList<QPair<QString, QString>> query;
    detail::HttpRequest request;
    const bool hasBody = m_kind == Kind::Insert || m_kind == Kind::Upsert || m_kind == Kind::Update;
    QStringList prefer;

    // Query items go out in a fixed order: on_conflict, columns, select, the filters, order, then
    // limit.
    if (m_kind == Kind::Upsert && !m_onConflict.isEmpty())
        query.append({QString::fromUtf8("on_conflict"), m_onConflict});
    // For a batch of rows, the columns item is built from the array through detail::columnList.
    if ((m_kind == Kind::Insert || m_kind == Kind::Upsert) && m_body.isArray())
        query.append({QString::fromUtf8("columns"), detail::columnList(m_body.toArray())});

    switch (m_kind) {
    case Kind::Select:
        request.method = "GET";
        query.append({QString::fromUtf8("select"), m_columns.isEmpty() ? QString::fromUtf8("*") : m_columns});
        break;
    case Kind::Insert:
        request.method = "POST";
        break;
    case Kind::Upsert:
        request.method = "POST";
        // An upsert posts like an insert; this preference asks the server to merge clashing rows
        // instead of failing.
        prefer.append(QString::fromUtf8("resolution=merge-duplicates"));
        break;
    case Kind::Update:
        request.method = "PATCH";
        break;
    case Kind::Delete:
        request.method = "DELETE";
        break;
    }
    // An upsert that returns rows therefore sends Prefer
    // "resolution=merge-duplicates,return=representation".
    if (m_kind != Kind::Select && m_returnRows) {
        query.append({QString::fromUtf8("select"), m_columns.isEmpty() ? QString::fromUtf8("*") : m_columns});
        prefer.append(QString::fromUtf8("return=representation"));
    }
    query.append(m_filters);
    if (!m_order.isEmpty())
        query.append({QString::fromUtf8("order"), m_order.join(QLatin1Char(','))});
    if (m_limit)
        query.append({QString::fromUtf8("limit"), QString::number(*m_limit)});

    // Without a client, the base URL is empty.
    request.url = detail::restUrl(m_client ? m_client->url() : QUrl(), m_table, query);
    // Reads name the schema in Accept-Profile; every other method, DELETE included, names it in
    // Content-Profile and declares a JSON body.
    if (request.method == "GET") {
        request.setHeader("Accept-Profile", "public");
    } else {
        request.setHeader("Content-Profile", "public");
        request.setHeader("Content-Type", "application/json");
    }
    if (!prefer.isEmpty())
        request.setHeader("Prefer", prefer.join(QLatin1Char(',')).toUtf8());
    if (hasBody) {
        // Arrays and objects are serialized separately, since QJsonDocument is built from one or
        // the other.
        request.body = m_body.isArray() ? QJsonDocument(m_body.toArray()).toJson(QJsonDocument::Compact)
                                        : QJsonDocument(m_body.toObject()).toJson(QJsonDocument::Compact);
    }
    return request;
}

detail::HttpRequest QueryBuilder::toSingleRequest() const
{
    auto request = toRequest();
    // Asks the server for a single object instead of an array; parseRows then wraps that object as
    // one row.
    request.setHeader("Accept", "application/vnd.pgrst.object+json");
    return request;
}

detail::HttpRequest QueryBuilder::toCountRequest() const
{
    // Only the filters are sent; the columns, order and limit are left out, and the HEAD request
    // carries no body.
    QList<QPair<QString, QString>> query = m_filters;
    detail::HttpRequest request;
    request.method = "HEAD";
    request.url = detail::restUrl(m_client ? m_client->url() : QUrl(), m_table, query);
    request.setHeader("Accept-Profile", "public");
    // The total comes back in the Content-Range header, not in the body.
    request.setHeader("Prefer", "count=exact");
    return request;
}

// Takes both conditions from the caller so that it can run before any request is built.
static void requireFilterForWrite(const QueryBuilder &query, bool unfiltered, bool isUpdateOrDelete)
{
    // An unfiltered update or delete would touch the whole table; hosted projects refuse it too.
    if (isUpdateOrDelete && unfiltered)
        throw Exception(
            QString::fromUtf8("Refusing to update or delete every row of \"%1\": add a filter").arg(query.table()));
}

QCoro::Task<QJsonArray> QueryBuilder::execute() const
{
    // The builder is copied into the coroutine, so it may be changed or destroyed once the task is
    // returned.
    return run(*this);
}
QCoro::Task<QJsonObject> QueryBuilder::single() const
{
    return runSingle(*this);
}
QCoro::Task<std::optional<QJsonObject>> QueryBuilder::maybeSingle() const
{
    return runMaybeSingle(*this);
}
QCoro::Task<int> QueryBuilder::count() const
{
    return runCount(*this);
}

StreamQuery QueryBuilder::stream(const QStringList &primaryKey) const
{
    // The stream is built from the client, the table and the given primary key columns.
    return StreamQuery(m_client, m_table, primaryKey);
}

QCoro::Task<QJsonArray> QueryBuilder::run(QueryBuilder query)
{
    requireFilterForWrite(
        query, query.m_filters.isEmpty(), query.m_kind == Kind::Update || query.m_kind == Kind::Delete);
    auto request = query.toRequest();
    // The method is kept separately because the request is moved into sendAuthorized.
    const QByteArray method = request.method;
    const auto response = co_await query.m_client->sendAuthorized(std::move(request));
    if (!response.ok())
        throw detail::postgrestError(response, method);
    co_return parseRows(response, method);
}

QCoro::Task<QJsonObject> QueryBuilder::runSingle(QueryBuilder query)
{
    requireFilterForWrite(
        query, query.m_filters.isEmpty(), query.m_kind == Kind::Update || query.m_kind == Kind::Delete);
    auto request = query.toSingleRequest();
    const QByteArray method = request.method;
    const auto response = co_await query.m_client->sendAuthorized(std::move(request));
    if (!response.ok())
        throw detail::postgrestError(response, method);
    const auto rows = parseRows(response, method);
    // Anything but exactly one row, zero included, throws with code PGRST116 and the row count in
    // the details.
    if (rows.size() != 1)
        throw PostgrestException(QString::fromUtf8("JSON object requested, multiple (or no) rows returned"),
            QString::fromUtf8("PGRST116"), QString::fromUtf8("The result contains %1 rows").arg(rows.size()),
            QString::fromUtf8("null"));
    co_return rows.first().toObject();
}

QCoro::Task<std::optional<QJsonObject>> QueryBuilder::runMaybeSingle(QueryBuilder query)
{
    // Goes through run, which sends no object Accept header, so zero rows give nullopt instead of
    // an error; more than one row still throws.
    const auto rows = co_await run(std::move(query));
    if (rows.isEmpty())
        co_return std::nullopt;
    if (rows.size() > 1)
        throw PostgrestException(QString::fromUtf8("JSON object requested, multiple (or no) rows returned"),
            QString::fromUtf8("PGRST116"), QString::fromUtf8("The result contains %1 rows").arg(rows.size()),
            QString::fromUtf8("null"));
    co_return rows.first().toObject();
}

QCoro::Task<int> QueryBuilder::runCount(QueryBuilder query)
{
    // Count requests skip the write-filter check, since they are always HEAD reads.
    const auto response = co_await query.m_client->sendAuthorized(query.toCountRequest());
    if (!response.ok())
        throw detail::postgrestError(response, QByteArrayLiteral("HEAD"));
    const QByteArray range = response.header("content-range");
    bool ok = false;
    const int total = range.mid(range.lastIndexOf('/') + 1).toInt(&ok);
    if (!ok)
        throw PostgrestException(QString::fromUtf8("The server sent no exact count"), QString::number(response.status),
            QString::fromUtf8("Content-Range: %1").arg(QString::fromLatin1(range)), QString::fromUtf8("null"));
    co_return total;
}

} // namespace supabase
