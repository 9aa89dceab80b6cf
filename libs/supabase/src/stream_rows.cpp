#include <supabase/stream_rows.h>

#include <algorithm>

namespace supabase {

namespace {

bool isNullish(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

// Numbers by value and texts lexicographically (timestamps of one format sort correctly as
// text); values of different kinds by kind, so the order stays a strict weak one.
int compareValues(const QJsonValue &a, const QJsonValue &b)
{
    if (a.type() != b.type())
        return a.type() < b.type() ? -1 : 1;
    if (a.isDouble())
        return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    if (a.isString())
        return a.toString().compare(b.toString());
    if (a.isBool())
        return int(a.toBool()) - int(b.toBool());
    return 0;
}

} // namespace

StreamRows::StreamRows(QStringList primaryKey) : m_primaryKey(std::move(primaryKey))
{ }

void StreamRows::setOrder(const QString &column, SortDirection direction)
{
    m_orderColumn = column;
    m_direction = direction;
    sort();
}

void StreamRows::setLimit(int limit)
{
    m_limit = limit;
}

void StreamRows::replaceAll(const QJsonArray &rows)
{
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (const auto &row : rows)
        m_rows.append(row.toObject());
    sort();
}

void StreamRows::applyInsert(const QJsonObject &record)
{
    m_rows.append(record);
    sort();
}

void StreamRows::applyUpdate(const QJsonObject &record)
{
    const auto it
        = std::find_if(m_rows.begin(), m_rows.end(), [&](const QJsonObject &row) { return sameKey(row, record); });
    if (it == m_rows.end())
        m_rows.append(record);
    else
        *it = record;
    sort();
}

bool StreamRows::applyDelete(const QJsonObject &oldRecord)
{
    const auto it
        = std::find_if(m_rows.begin(), m_rows.end(), [&](const QJsonObject &row) { return sameKey(row, oldRecord); });
    if (it == m_rows.end())
        return false;
    m_rows.erase(it);
    return true;
}

QJsonArray StreamRows::rows() const
{
    QJsonArray result;
    const qsizetype count = m_limit ? std::min<qsizetype>(*m_limit, m_rows.size()) : m_rows.size();
    for (qsizetype i = 0; i < count; ++i)
        result.append(m_rows.at(i));
    return result;
}

bool StreamRows::sameKey(const QJsonObject &a, const QJsonObject &b) const
{
    if (m_primaryKey.isEmpty())
        return false;
    for (const auto &column : m_primaryKey) {
        const auto value = b.value(column);
        if (value.isUndefined() || a.value(column) != value)
            return false;
    }
    return true;
}

void StreamRows::sort()
{
    if (m_orderColumn.isEmpty())
        return;
    // Stable, so rows that compare equal keep the order the server gave them.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const QJsonObject &a, const QJsonObject &b) {
        const auto left = a.value(m_orderColumn);
        const auto right = b.value(m_orderColumn);
        // Rows without a value go last in either direction, as the REST order's "nullslast" does.
        if (isNullish(left) || isNullish(right))
            return !isNullish(left) && isNullish(right);
        const int order = compareValues(left, right);
        return m_direction == Descending ? order > 0 : order < 0;
    });
}

} // namespace supabase
