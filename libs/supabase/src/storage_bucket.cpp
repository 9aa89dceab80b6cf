/*
 * Works on the objects of one bucket through the client's authorised requests: building public
 * URLs, multipart uploads, and bulk removal. The public methods copy the bucket and their
 * arguments into coroutines that take everything by value, so each task's frame holds its own
 * copies across `co_await`. A response that is not ok is turned into a `StorageException` by
 * `storageError`.
 */
#include <supabase/client.h>
#include <supabase/storage_bucket.h>
#include <supabase/storage_exception.h>

#include "http_transport.h"
#include "query_encoding.h"
#include "response_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QRandomGenerator>

namespace supabase {

namespace {

// Each path segment encoded on its own, so "/" keeps separating folders.
QString encodePath(const QString &path)
{
    // For example, `my files/a b.png` becomes `my%20files/a%20b.png`.
    QStringList segments = path.split(QLatin1Char('/'));
    for (auto &segment : segments)
        segment = detail::encodeComponent(segment);
    return segments.join(QLatin1Char('/'));
}

QByteArray quoted(QString text)
{
    // These three characters would end or break a quoted header parameter: `a"b` becomes
    // `"a%22b"`.
    text.replace(QLatin1Char('"'), QLatin1String("%22"));
    text.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    text.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return '"' + text.toUtf8() + '"';
}

} // namespace

StorageBucket::StorageBucket(Client *client, QString bucket) : m_client(client), m_bucket(std::move(bucket))
{ }

QString StorageBucket::getPublicUrl(const QString &path) const
{
    return m_client->url().toString(QUrl::FullyEncoded) + QString::fromUtf8("/storage/v1/object/public/")
        + detail::encodeComponent(m_bucket) + QLatin1Char('/') + encodePath(path);
}

QCoro::Task<QString> StorageBucket::upload(const QString &path, const QString &localFile) const
{
    QFile file(localFile);
    // An unreadable file throws before any request is made, with `400` as its status text.
    if (!file.open(QIODevice::ReadOnly))
        throw StorageException(QString::fromUtf8("Cannot read %1: %2").arg(localFile, file.errorString()),
            QString::fromUtf8("400"), QString::fromUtf8("FileNotReadable"));
    // The type is judged from the file's name and contents. The local file name becomes the part's
    // `filename`.
    const QString contentType = QMimeDatabase().mimeTypeForFile(localFile).name();
    return runUpload(*this, path, file.readAll(), contentType, QFileInfo(localFile).fileName());
}

QCoro::Task<QString> StorageBucket::uploadBinary(
    const QString &path, const QByteArray &data, const QString &contentType) const
{
    // Only the extension is used here, since there is no file to inspect. An unknown extension
    // gives QMimeDatabase's default type.
    const QString type = contentType.isEmpty()
        ? QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name()
        : contentType;
    return runUpload(*this, path, data, type, QString());
}

QCoro::Task<QString> StorageBucket::runUpload(
    StorageBucket bucket, QString path, QByteArray data, QString contentType, QString fileName)
{
    // A random 64-bit number in base 36 makes it unlikely that the boundary occurs inside the
    // data.
    const QByteArray boundary = "qmc-boundary-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "content-disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n";
    body += "--" + boundary + "\r\n";
    // An empty type is sent as `application/octet-stream`.
    body += "content-type: " + (contentType.isEmpty() ? QByteArray("application/octet-stream") : contentType.toUtf8())
        + "\r\n";
    // The file part's field name is empty, and `uploadBinary` also sends an empty file name.
    body += "content-disposition: form-data; name=\"\"; filename=" + quoted(fileName) + "\r\n\r\n";
    body += data;
    // The CRLF before the closing delimiter ends the data part.
    body += "\r\n--" + boundary + "--\r\n";

    detail::HttpRequest request;
    request.method = "POST";
    request.url = QUrl::fromEncoded(
        (bucket.m_client->url().toString(QUrl::FullyEncoded) + QString::fromUtf8("/storage/v1/object/")
            + detail::encodeComponent(bucket.m_bucket) + QLatin1Char('/') + encodePath(path))
            .toLatin1());
    request.setHeader("x-upsert", "false");
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = body;
    const auto response = co_await bucket.m_client->sendAuthorized(std::move(request));
    if (!response.ok())
        throw detail::storageError(response);
    const auto json = QJsonDocument::fromJson(response.body).object();
    const QString key = json.value(QLatin1String("Key")).toString();
    // Without a `Key` in the reply, `bucket/path` is returned instead.
    co_return key.isEmpty() ? bucket.m_bucket + QLatin1Char('/') + path : key;
}

QCoro::Task<QJsonArray> StorageBucket::remove(const QStringList &paths) const
{
    return runRemove(*this, paths);
}

QCoro::Task<QJsonArray> StorageBucket::runRemove(StorageBucket bucket, QStringList paths)
{
    detail::HttpRequest request;
    request.method = "DELETE";
    request.url = QUrl::fromEncoded((bucket.m_client->url().toString(QUrl::FullyEncoded)
        + QString::fromUtf8("/storage/v1/object/") + detail::encodeComponent(bucket.m_bucket))
                                        .toLatin1());
    request.setHeader("Content-Type", "application/json");
    // The paths are sent as `{"prefixes":[…]}` to the bucket URL itself.
    request.body = QJsonDocument(QJsonObject {{QString::fromUtf8("prefixes"), QJsonArray::fromStringList(paths)}})
                       .toJson(QJsonDocument::Compact);
    const auto response = co_await bucket.m_client->sendAuthorized(std::move(request));
    if (!response.ok())
        throw detail::storageError(response);
    // A reply that is not a JSON array gives an empty array.
    co_return QJsonDocument::fromJson(response.body).array();
}

} // namespace supabase
