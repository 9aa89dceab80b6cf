#pragma once

#include <supabase/query_builder.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace supabase {

// The local copy of a streamed table: changes are applied by primary key, the list is kept
// sorted by the stream's order column and truncated to its limit when shown.
class StreamRows
{
public:
    explicit StreamRows(QStringList primaryKey);

    void setOrder(const QString &column, SortDirection direction);
    void setLimit(int limit);

    void replaceAll(const QJsonArray &rows);
    void applyInsert(const QJsonObject &record);
    // Replaces the row with the same key, or appends it when it was not there.
    void applyUpdate(const QJsonObject &record);
    // Returns false when no row had that key (then nothing changed).
    bool applyDelete(const QJsonObject &oldRecord);

    // The sorted list as subscribers see it.
    QJsonArray rows() const;

private:
    bool sameKey(const QJsonObject &a, const QJsonObject &b) const;
    void sort();

    QStringList m_primaryKey;
    QList<QJsonObject> m_rows;
    QString m_orderColumn;
    SortDirection m_direction = Descending;
    std::optional<int> m_limit;
};

} // namespace supabase
