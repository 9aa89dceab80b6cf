/*
 * Serves table requests in PostgREST style. It resolves the caller, rejects schema profiles other
 * than public, finds the table and parses the query string and the Prefer header. It then runs
 * either a read or a write on the database. Reads go through RowReader::select. Writes go through
 * RowWriter and, when return=representation is asked, are projected back through a RowReader on
 * the same transaction connection. Status, Content-Range and body are then set, and SQLite errors
 * from the database calls become ApiErrors through fromSqlite.
 */
#include "rest/rest_controller.h"

#include "auth/caller_resolver.h"
#include "core/json_writer.h"
#include "core/server_context.h"
#include "db/database.h"
#include "db/schema_catalog.h"
#include "db/sqlite_error.h"
#include "http/api_error.h"
#include "rest/prefer_header.h"
#include "rest/rest_query.h"
#include "rest/row_reader.h"
#include "rest/row_writer.h"

#include <boost/json/parse.hpp>

#include <sqlite3.h>

namespace qmc::server {
namespace {

constexpr std::string_view kObjectMediaType = "application/vnd.pgrst.object+json";

// Looks the name up in the schema catalog; on a miss it throws a not-found error whose hint names
// the catalog's suggested table, or carries no hint when the suggestion is empty.
const TableDef &requireTable(const std::string &name)
{
    const auto &catalog = SchemaCatalog::instance();
    if (const auto *table = catalog.table(name))
        return *table;
    auto suggestion = catalog.suggestTable(name);
    throw ApiError(ApiErrorKind::RestTableNotFound,
        "Could not find the table 'public." + name + "' in the schema cache", std::nullopt,
        suggestion.empty() ? std::nullopt
                           : std::optional<std::string>("Perhaps you meant the table 'public." + suggestion + "'"));
}

// Each profile header may be absent or 'public'; any other value throws a 406 error with code
// PGRST106.
void checkProfile(const HttpRequest &request)
{
    for (auto header : {"Accept-Profile", "Content-Profile"}) {
        auto profile = request[header];
        if (!profile.empty() && profile != "public") {
            ApiError error(ApiErrorKind::RestParse, "Invalid schema: " + std::string(profile), std::nullopt,
                "Only the following schemas are exposed: public");
            error.status = 406;
            error.code = "PGRST106";
            throw error;
        }
    }
}

ApiError singularError(std::size_t rows)
{
    return ApiError(ApiErrorKind::RestSingular, "Cannot coerce the result to a single JSON object",
        "The result contains " + std::to_string(rows) + " rows");
}

std::string contentRange(std::int64_t first, std::size_t rows, std::optional<std::int64_t> total)
{
    std::string totalText = total ? std::to_string(*total) : "*";
    if (rows == 0)
        return "*/" + totalText;
    return std::to_string(first) + "-" + std::to_string(first + static_cast<std::int64_t>(rows) - 1) + "/" + totalText;
}

// Constraint failures that slipped past our own checks still get PostgreSQL's codes.
ApiError fromSqlite(const SqliteError &error)
{
    // The specific unique, primary-key, foreign-key and not-null codes are checked first; any
    // other constraint error becomes a check violation, and a non-constraint error is rethrown as
    // it is.
    switch (error.extendedCode()) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return ApiError(ApiErrorKind::RestUniqueViolation, "duplicate key value violates unique constraint");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return ApiError(ApiErrorKind::RestForeignKeyViolation, "insert or update violates foreign key constraint");
    case SQLITE_CONSTRAINT_NOTNULL:
        return ApiError(ApiErrorKind::RestNotNullViolation, "null value violates not-null constraint");
    default:
        break;
    }
    if (error.code() == SQLITE_CONSTRAINT)
        return ApiError(ApiErrorKind::RestCheckViolation, "new row violates a check constraint");
    throw error;
}

// Accepts a JSON object, or also an array when allowArray is set, and returns an array either way
// so that one row and many are handled alike; a parse failure or any other shape throws an
// invalid-body error.
boost::json::array parseBody(const std::string &body, bool allowArray)
{
    boost::system::error_code ec;
    auto value = boost::json::parse(body, ec);
    if (ec || !(value.is_object() || (allowArray && value.is_array())))
        throw ApiError(ApiErrorKind::RestInvalidBody, "Empty or invalid json", std::nullopt, std::nullopt);
    if (value.is_object())
        return boost::json::array {value};
    return value.as_array();
}

} // namespace

RestController::RestController(ServerContext &context) : m_context(context)
{ }

HttpResponse RestController::handle(const RequestContext &context)
{
    const auto &request = context.request;
    // Caller resolution, the profile check and the table lookup run before the try block, so their
    // errors never pass through fromSqlite.
    auto caller = m_context.callers().resolve(context);
    checkProfile(request);
    const auto &table = requireTable(context.param("table"));
    auto query = parseRestQuery(context.query);
    auto prefer = PreferHeader::parse(request["Prefer"]);
    // Singular mode is chosen when the object media type appears anywhere in Accept; it then
    // demands exactly one row from reads and writes.
    bool single = request[http::field::accept].find(kObjectMediaType) != std::string_view::npos;
    // One timestamp is taken here and handed to every reader and writer of this request.
    auto now = nowUtc();
    const auto &policy = m_context.policy();
    auto method = request.method();

    HttpResponse response {http::status::ok, request.version()};
    std::optional<boost::json::value> body;

    try {
        if (method == http::verb::get || method == http::verb::head) {
            auto result = m_context.database().read([&](SqliteConnection &connection) {
                RowReader reader(connection, caller, policy, now);
                return reader.select(table, query, prefer.count);
            });
            auto offset = query.offset.value_or(0);
            auto rows = result.rows.size();
            if (single && rows != 1)
                throw singularError(rows);
            if (result.total) {
                // An offset past the end is an error only when rows exist: offset 50 with total 42
                // throws, while any offset with total 0 passes.
                if (offset > *result.total && *result.total > 0) {
                    ApiError error(ApiErrorKind::RestRangeNotSatisfiable, "Requested range not satisfiable",
                        "An offset of " + std::to_string(offset) + " was requested, but there are only "
                            + std::to_string(*result.total) + " rows.");
                    throw error;
                }
                // 1 + upper - offset equals the number of rows returned: with offset 0, 10 rows
                // and total 42 the status becomes 206, while 42 rows of 42 stays 200.
                auto upper = offset + static_cast<std::int64_t>(rows) - 1;
                if (1 + upper - offset < *result.total)
                    response.result(http::status::partial_content);
            }
            response.set(http::field::content_range, contentRange(offset, rows, result.total));
            // result.rows holds exactly one row here, since the singular check above threw
            // otherwise.
            if (single)
                body = result.rows.front();
            else
                body = std::move(result.rows);
        } else if (method == http::verb::post || method == http::verb::patch || method == http::verb::delete_) {
            bool representation = prefer.returnMode == "representation";
            // The write, the singular check and the projection all run inside the transaction
            // lambda, so the rows are projected through the same connection that wrote them.
            auto outcome = m_context.database().write([&](WriteTransaction &transaction) {
                RowWriter writer(transaction, caller, policy, now);
                RowWriter::Result written;
                if (method == http::verb::post) {
                    InsertOptions options;
                    options.columns = query.columns;
                    options.missingAsDefault = prefer.missingDefault;
                    options.onConflict = query.onConflict;
                    if (prefer.resolution == "merge-duplicates")
                        options.resolution = ConflictResolution::MergeDuplicates;
                    else if (prefer.resolution == "ignore-duplicates")
                        options.resolution = ConflictResolution::IgnoreDuplicates;
                    // POST takes one object or an array of rows; PATCH takes only an object and
                    // uses it as the new values for the rows matching the filters; DELETE reads no
                    // body.
                    written = writer.insert(table, parseBody(request.body(), true), options);
                } else if (method == http::verb::patch) {
                    written = writer.update(table, parseBody(request.body(), false).at(0).as_object(), query.filters);
                } else {
                    written = writer.remove(table, query.filters);
                }
                if (single && written.rows.size() != 1)
                    throw singularError(written.rows.size());
                boost::json::array rows;
                if (representation) {
                    RowReader reader(transaction.connection(), caller, policy, now);
                    reader.validateSelect(table, query.select);
                    rows = reader.project(table, written.rows, query.select);
                }
                // Returns the projected rows (empty unless representation), the number of affected
                // rows and the number actually inserted, which decides POST's status.
                return std::tuple {std::move(rows), written.rows.size(), written.inserted};
            });
            auto &[rows, count, inserted] = outcome;
            std::optional<std::int64_t> total;
            // With count requested, the total is the number of affected rows, not a count of the
            // table.
            if (prefer.count)
                total = static_cast<std::int64_t>(count);
            if (method == http::verb::post) {
                // An upsert in which every row conflicted inserts nothing and answers 200 instead
                // of 201; a plain insert always answers 201.
                bool allConflicts = !prefer.resolution.empty() && inserted == 0;
                response.result(allConflicts ? http::status::ok : http::status::created);
                response.set(http::field::content_range, "*/" + (total ? std::to_string(*total) : std::string("*")));
            } else if (method == http::verb::patch) {
                response.result(representation ? http::status::ok : http::status::no_content);
                response.set(http::field::content_range, contentRange(0, count, total));
            } else {
                response.result(representation ? http::status::ok : http::status::no_content);
                response.set(http::field::content_range, "*/" + (total ? std::to_string(*total) : std::string("*")));
            }
            // Without return=representation no body is set, so only the status and headers go out.
            if (representation) {
                if (single)
                    body = rows.front();
                else
                    body = std::move(rows);
                response.set("Preference-Applied", "return=representation");
            }
        } else {
            throw ApiError(ApiErrorKind::MethodNotAllowed, "Method Not Allowed");
        }
    } catch (const SqliteError &error) {
        throw fromSqlite(error);
    }

    if (body) {
        response.set(http::field::content_type,
            single ? "application/vnd.pgrst.object+json; charset=utf-8" : "application/json; charset=utf-8");
        response.body() = toJsonText(*body);
    }
    // prepare_payload runs before a HEAD body is cleared, so Content-Length still gives the size
    // the GET body would have.
    response.prepare_payload();
    if (method == http::verb::head)
        response.body().clear();
    return response;
}

} // namespace qmc::server
