#pragma once

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QString>
#include <QStringList>

namespace supabase {

class Client;

// One storage bucket. Failures are StorageException or NetworkException.
class StorageBucket
{
public:
    StorageBucket(Client *client, QString bucket);

    // Uploads a local file to `path` (multipart, never overwriting; content type from the file
    // name). Returns the object's key, "<bucket>/<path>".
    QCoro::Task<QString> upload(const QString &path, const QString &localFile) const;
    // Uploads bytes; an empty `contentType` is guessed from `path`.
    QCoro::Task<QString> uploadBinary(
        const QString &path, const QByteArray &data, const QString &contentType = {}) const;
    // Built locally, no request: <url>/storage/v1/object/public/<bucket>/<percent-encoded path>.
    QString getPublicUrl(const QString &path) const;
    // Removes the objects with exactly these paths; returns the removed objects.
    QCoro::Task<QJsonArray> remove(const QStringList &paths) const;

private:
    static QCoro::Task<QString> runUpload(
        StorageBucket bucket, QString path, QByteArray data, QString contentType, QString fileName);
    static QCoro::Task<QJsonArray> runRemove(StorageBucket bucket, QStringList paths);

    Client *m_client = nullptr;
    QString m_bucket;
};

} // namespace supabase
