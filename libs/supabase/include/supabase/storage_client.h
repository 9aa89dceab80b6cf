/*
 * Hands out StorageBucket objects that share this client pointer; it keeps no other state and
 * sends no request itself.
 */
#pragma once

#include <supabase/storage_bucket.h>

namespace supabase {

class Client;

class StorageClient
{
public:
    explicit StorageClient(Client *client) : m_client(client) { }

    StorageBucket from(const QString &bucket) const { return StorageBucket(m_client, bucket); }

private:
    Client *m_client = nullptr;
};

} // namespace supabase
