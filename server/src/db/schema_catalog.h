#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qmc::server {

enum class ColumnType {
    Text,
    Boolean,
    Integer,
    Float,
    Timestamptz, // stored normalised to UTC, rendered "…+00:00"
    LocalTimestamp, // kept exactly as written
};

enum class ColumnDefault { None, Uuid, Now, False, True, StudentRole };

struct ColumnDef
{
    std::string name;
    ColumnType type = ColumnType::Text;
    bool notNull = false;
    ColumnDefault defaultValue = ColumnDefault::None;
};

struct ForeignKey
{
    std::string column;
    std::string targetTable;
    std::string targetColumn = "id";
};

struct TableDef
{
    std::string name;
    std::vector<ColumnDef> columns;
    std::vector<ForeignKey> foreignKeys;
    std::vector<std::vector<std::string>> uniqueKeys; // besides the primary key "id"

    const ColumnDef *column(std::string_view name) const;
    const ForeignKey *foreignKeyOn(std::string_view column) const;
    bool isUniqueKey(const std::vector<std::string> &columns) const;
};

// The public tables REST may touch. Every identifier of a request is looked up here before it
// reaches SQL; names that are not found never become part of a statement.
class SchemaCatalog
{
public:
    static const SchemaCatalog &instance();

    const TableDef *table(std::string_view name) const;
    const std::vector<TableDef> &tables() const { return m_tables; }
    // A table whose name is close to `name`, for PostgREST's "Perhaps you meant" hint.
    std::string suggestTable(std::string_view name) const;

private:
    SchemaCatalog();
    std::vector<TableDef> m_tables;
};

} // namespace qmc::server
