/*
 * Fans committed row changes out to listeners, which are keyed by increasing ids. publish copies
 * the listener map under the lock and calls every listener outside it, so listeners may subscribe
 * or unsubscribe during delivery.
 */
#include "db/change_feed.h"

#include <iostream>

namespace qmc::server {

const char *changeTypeName(ChangeType type)
{
    switch (type) {
    case ChangeType::Insert:
        return "INSERT";
    case ChangeType::Update:
        return "UPDATE";
    case ChangeType::Delete:
        return "DELETE";
    }
    return "";
}

std::uint64_t ChangeFeed::subscribe(Listener listener)
{
    std::lock_guard lock(m_mutex);
    auto id = m_nextId++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ChangeFeed::unsubscribe(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    m_listeners.erase(id);
}

void ChangeFeed::publish(const std::vector<RowChange> &changes)
{
    if (changes.empty())
        return;
    // Because delivery works on this copy, a listener unsubscribed mid-publish still receives the
    // rest of this batch.
    std::map<std::uint64_t, Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners = m_listeners;
    }
    for (const auto &change : changes) {
        for (const auto &[id, listener] : listeners) {
            try {
                // Every listener sees one change before any listener sees the next. A listener
                // that throws is logged and skipped for that change only.
                listener(change);
            } catch (const std::exception &error) {
                std::cerr << "change listener " << id << " failed: " << error.what() << std::endl;
            }
        }
    }
}

} // namespace qmc::server
