#pragma once

#include "db/schema_catalog.h"
#include "db/sql_value.h"

#include <boost/json/value.hpp>

#include <string>

namespace qmc::server {

// Conversions between JSON, query-string text and stored values, by column type. Bad input
// throws ApiError 22P02 with PostgreSQL's message ("invalid input syntax for type integer: …").
boost::json::value renderValue(const ColumnDef &column, const SqlValue &stored);
SqlValue storedFromJson(const ColumnDef &column, const boost::json::value &value);
SqlValue storedFromText(const ColumnDef &column, const std::string &text);

} // namespace qmc::server
