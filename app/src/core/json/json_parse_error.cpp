/*
 * Builds the logged text as FormatException: "key" problem, and keeps the key for callers.
 */
#include "core/json/json_parse_error.h"

namespace qmc {

JsonParseError::JsonParseError(const QString &key, const QString &problem)
    : std::runtime_error(QStringLiteral("FormatException: \"%1\" %2").arg(key, problem).toStdString()), m_key(key)
{ }

} // namespace qmc
