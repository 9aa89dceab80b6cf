/*
 * Describes the public tables to REST code as a fixed in-memory catalog. Each TableDef lists typed
 * columns with defaults, single-column foreign keys and unique keys beyond id; lookups are linear
 * scans by exact name. The catalog is built once and shared read-only. It has no auth tables, so
 * table() returns nullptr for them. Its column types are finer than SQLite's storage: booleans are
 * Boolean and dob is LocalTimestamp, while the migration stores them as INTEGER and TEXT.
 */
#include "db/schema_catalog.h"

#include <algorithm>

namespace qmc::server {
namespace {

ColumnDef id()
{
    // Every table's key: a required text column with the Uuid default.
    return {"id", ColumnType::Text, true, ColumnDefault::Uuid};
}

ColumnDef createdAt()
{
    // Required timestamptz with the Now default; notifications declares its own created_at as a
    // local timestamp instead.
    return {"created_at", ColumnType::Timestamptz, true, ColumnDefault::Now};
}

ColumnDef text(std::string name, bool notNull = false)
{
    // Optional unless notNull is passed; either way the column gets no default.
    return {std::move(name), ColumnType::Text, notNull, ColumnDefault::None};
}

// Levenshtein distance kept in a single row of b.size()+1 cells, where `previous` carries the
// diagonal cell from the row above. Example: "exam" to "exams" is 1, and "questons" to "questions"
// is 1.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t previous = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t current = row[j];
            // The minimum of deletion, insertion and substitution, where substitution costs
            // nothing if the characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, previous + (a[i - 1] == b[j - 1] ? 0 : 1)});
            previous = current;
        }
    }
    return row[b.size()];
}

} // namespace

// Returns a pointer into the table's own column vector, or nullptr if no column has that exact
// name; the catalog is static, so the pointer stays valid.
const ColumnDef *TableDef::column(std::string_view name) const
{
    for (const auto &column : columns) {
        if (column.name == name)
            return &column;
    }
    return nullptr;
}

// Returns the first foreign key declared on that column, or nullptr if there is none.
const ForeignKey *TableDef::foreignKeyOn(std::string_view name) const
{
    for (const auto &key : foreignKeys) {
        if (key.column == name)
            return &key;
    }
    return nullptr;
}

// The match ignores column order: both the wanted list and each declared key are sorted before
// comparing, so {"student_id", "exam_id"} matches exam_results' key. "id" alone always counts,
// being the primary key. Duplicates in the wanted list, such as {"id", "id"}, match nothing.
bool TableDef::isUniqueKey(const std::vector<std::string> &wanted) const
{
    auto sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    if (sorted == std::vector<std::string> {"id"})
        return true;
    // Taken by value, so sorting leaves the stored key order untouched.
    for (auto key : uniqueKeys) {
        std::sort(key.begin(), key.end());
        if (key == sorted)
            return true;
    }
    return false;
}

SchemaCatalog::SchemaCatalog()
{
    const auto B = ColumnType::Boolean;
    const auto I = ColumnType::Integer;
    // Each entry gives the name, the columns, the foreign keys as (column, referenced table)
    // pairs, and the unique keys beyond id; exam_answers has one three-column key. This order is
    // also the order in which suggestTable scans.
    m_tables = {
        {"students",
            {id(), text("auth_user_id"), text("full_name", true), text("email", true), text("phone"), text("address"),
                text("pincode"), {"dob", ColumnType::LocalTimestamp}, {"is_verified", B, true, ColumnDefault::False},
                {"is_banned", B, true, ColumnDefault::False},
                {"role", ColumnType::Text, false, ColumnDefault::StudentRole}, createdAt()},
            {}, {}},
        {"exams",
            {id(), text("title", true), {"start_datetime", ColumnType::Timestamptz, true},
                {"end_datetime", ColumnType::Timestamptz, true}, text("created_by"), text("security_level"),
                createdAt()},
            {}, {}},
        {"questions",
            {id(), text("exam_id", true), text("question_text", true), text("option_a"), text("option_b"),
                text("option_c"), text("option_d"), text("correct_option", true), text("image_url"), createdAt()},
            {{"exam_id", "exams"}}, {}},
        {"exam_students", {id(), text("exam_id", true), text("student_id", true), createdAt()},
            {{"exam_id", "exams"}, {"student_id", "students"}}, {{"exam_id", "student_id"}}},
        {"exam_results",
            {id(), text("exam_id", true), text("student_id", true), {"score_percentage", ColumnType::Float},
                createdAt()},
            {{"exam_id", "exams"}, {"student_id", "students"}}, {{"exam_id", "student_id"}}},
        {"exam_answers",
            {id(), text("exam_id", true), text("student_id", true), text("question_id", true), text("selected_option"),
                {"is_correct", B, true, ColumnDefault::False}, createdAt()},
            {{"exam_id", "exams"}, {"student_id", "students"}, {"question_id", "questions"}},
            {{"exam_id", "student_id", "question_id"}}},
        {"notifications",
            {id(), text("title", true), text("message"),
                {"created_at", ColumnType::LocalTimestamp, true, ColumnDefault::Now}},
            {}, {}},
        {"user_devices",
            {id(), text("user_id", true), text("fcm_token", true), {"last_active_at", ColumnType::LocalTimestamp},
                createdAt()},
            {}, {{"user_id", "fcm_token"}}},
        {"banners",
            {id(), text("title"), text("image_url", true), {"is_active", B, false, ColumnDefault::True}, createdAt()},
            {}, {}},
        {"useful_links",
            {id(), text("title", true), text("primary_url", true), text("secondary_url"), text("created_by"),
                createdAt()},
            {}, {}},
        {"study_materials",
            {id(), text("title", true), text("file_path", true), text("file_url", true),
                {"is_active", B, false, ColumnDefault::True}, createdAt()},
            {}, {}},
        {"test_series", {id(), text("title", true), {"duration_minutes", I}, text("security_mode"), createdAt()}, {},
            {}},
        {"test_series_questions",
            {id(), text("test_series_id", true), text("question_text", true), text("image_url"), text("option_a"),
                text("option_b"), text("option_c"), text("option_d"), text("correct_option", true), createdAt()},
            {{"test_series_id", "test_series"}}, {}},
        {"student_test_attempts",
            {id(), text("test_series_id", true), text("student_id", true), {"score", I}, {"total_questions", I},
                {"correct_answers", I}, {"wrong_answers", I}, {"time_taken_seconds", I},
                {"submitted_at", ColumnType::Timestamptz, true, ColumnDefault::Now}},
            {{"test_series_id", "test_series"}, {"student_id", "students"}}, {}},
        {"student_test_answers",
            {id(), text("attempt_id", true), text("question_id", true), text("selected_option"),
                {"is_correct", B, true, ColumnDefault::False}, createdAt()},
            {{"attempt_id", "student_test_attempts"}, {"question_id", "test_series_questions"}}, {}},
    };
}

const SchemaCatalog &SchemaCatalog::instance()
{
    // A function-local static is built on the first call, and C++ runs its initialization once
    // even when first calls race.
    static const SchemaCatalog catalog;
    return catalog;
}

const TableDef *SchemaCatalog::table(std::string_view name) const
{
    for (const auto &table : m_tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

std::string SchemaCatalog::suggestTable(std::string_view name) const
{
    std::string best;
    // Starting at 4 means only names within three edits are suggested. The strict comparison keeps
    // the earlier table on ties. Example: "exam" yields "exams" at distance 1, while "xyz" is at
    // least 4 edits from every table, so it yields an empty string.
    std::size_t bestDistance = 4;
    for (const auto &table : m_tables) {
        auto distance = editDistance(name, table.name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = table.name;
        }
    }
    // Empty when no table name is close enough.
    return best;
}

} // namespace qmc::server
