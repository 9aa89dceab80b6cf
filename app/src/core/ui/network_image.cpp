/*
 * Fetches one image per URL through a network manager shared by all instances and paints according
 * to status. setUrl aborts any pending reply, clears the image and starts a GET. Download progress
 * updates the received fraction, and onFinished decodes the body or marks failure. Every status
 * change goes through setStatus, which sets the accessible description, repaints and emits
 * statusChanged; that signal also starts and stops the spinner timer.
 */
#include "core/ui/network_image.h"

#include "core/theme/theme_applier.h"
#include "core/ui/circular_progress.h"
#include "core/ui/icons.h"

#include <QCoreApplication>
#include <QDebug>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTime>
#include <QTimer>

namespace qmc {

namespace {

QPointer<QNetworkAccessManager> &sharedManager()
{
    // A QPointer, so a manager deleted elsewhere reads as null and manager() creates a new one.
    static QPointer<QNetworkAccessManager> manager;
    return manager;
}

QNetworkAccessManager *manager()
{
    // The lazily made manager is parented to the application object.
    if (!sharedManager())
        sharedManager() = new QNetworkAccessManager(QCoreApplication::instance());
    return sharedManager();
}

} // namespace

NetworkImage::NetworkImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Only the spinner moves, so repaint on a timer while loading without a known size.
    auto *spin = new QTimer(this);
    spin->setInterval(16);
    connect(spin, &QTimer::timeout, this, [this] { update(); });
    // The timer repaints about 60 times a second only while Loading, since the spinner's phase
    // comes from the clock.
    connect(this, &NetworkImage::statusChanged, spin, [spin](Status status) {
        if (status == Status::Loading)
            spin->start();
        else
            spin->stop();
    });
}

NetworkImage::~NetworkImage()
{
    abortReply();
}

void NetworkImage::setNetworkAccessManager(QNetworkAccessManager *manager)
{
    // Only requests made after this call use the new manager.
    sharedManager() = manager;
}

void NetworkImage::setUrl(const QUrl &url)
{
    // The same URL is ignored unless the last attempt failed, so setting it again retries a failed
    // load.
    if (url == m_url && m_status != Status::Failed)
        return;
    abortReply();
    m_url = url;
    m_image = QImage();
    m_progress = -1;
    if (!url.isValid() || url.isEmpty()) {
        // An empty URL gives Empty and a non-empty invalid one gives Failed; neither sends a
        // request.
        setStatus(url.isEmpty() ? Status::Empty : Status::Failed);
        return;
    }
    QNetworkRequest request(url);
    // Redirects are followed only where they are no less safe (https to http is refused), and a
    // transfer that stalls for 30 s is aborted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    m_reply = manager()->get(request);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Example: 30 KB of 120 KB gives 0.25. Without a known total, progress goes back to -1 and
        // the spinner turns indeterminate.
        m_progress = total > 0 ? qreal(received) / qreal(total) : -1;
        update();
    });
    connect(m_reply, &QNetworkReply::finished, this, &NetworkImage::onFinished);
    setStatus(Status::Loading);
}

void NetworkImage::setFit(Fit fit)
{
    m_fit = fit;
    update();
}

void NetworkImage::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

QSize NetworkImage::sizeHint() const
{
    return m_image.isNull() ? QSize(160, 120) : m_image.size().scaled(320, 320, Qt::KeepAspectRatio);
}

void NetworkImage::abortReply()
{
    if (m_reply) {
        // Disconnecting first keeps abort's finished signal from reaching onFinished and reporting
        // Failed for a request that is being replaced.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
}

void NetworkImage::onFinished()
{
    // The reply is taken out of m_reply before any work, so a late or repeated call finds null and
    // returns.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->deleteLater();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP status of 400 or above counts as failure even when the network layer reports no
    // error. A missing status reads as 0 and passes.
    if (reply->error() != QNetworkReply::NoError || httpStatus >= 400) {
        qWarning().noquote() << "Image could not be loaded:" << reply->url().toDisplayString(QUrl::RemoveQuery)
                             << reply->errorString();
        setStatus(Status::Failed);
        return;
    }
    QImageReader reader(reply);
    // Applies the image's own orientation metadata, such as an EXIF rotation.
    reader.setAutoTransform(true);
    m_image = reader.read();
    if (m_image.isNull()) {
        qWarning().noquote() << "Image could not be decoded:" << reply->url().toDisplayString(QUrl::RemoveQuery)
                             << reader.errorString();
        setStatus(Status::Failed);
        return;
    }
    // sizeHint depends on the image, so the layout is told the hint changed.
    updateGeometry();
    setStatus(Status::Loaded);
}

void NetworkImage::setStatus(Status status)
{
    m_status = status;
    setAccessibleDescription(status == Status::Failed ? tr("Image could not be loaded") : QString());
    update();
    Q_EMIT statusChanged(status);
}

void NetworkImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(area, m_radius, m_radius);
        p.setClipPath(clip);
    }
    const ThemeData &theme = ThemeApplier::instance().current();
    switch (m_status) {
    case Status::Loaded: {
        // Example: a 400 by 200 image in a 100 by 100 area becomes 200 by 100 under Cover, with
        // the overflow cut by the clip, or 100 by 50 under Contain. It is centred either way.
        const QSizeF scaled
            = QSizeF(m_image.size())
                  .scaled(area.size(), m_fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        const QRectF target(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2,
            scaled.width(), scaled.height());
        p.drawImage(target, m_image);
        break;
    }
    case Status::Loading: {
        const qreal side = qMin<qreal>(36, qMin(area.width(), area.height()));
        const QRectF spinner(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // The spinner phase comes from the time of day on a 2800 ms cycle, so all loading images
        // turn in step.
        const qreal phase = (QTime::currentTime().msecsSinceStartOfDay() % 2800) / 2800.0;
        CircularProgress::paintIndicator(p, spinner, m_progress, phase, theme.primary, 3);
        break;
    }
    case Status::Failed: {
        p.fillRect(area, theme.dark ? QColor(0x37, 0x41, 0x51) : QColor(0xF3, 0xF4, 0xF6));
        // The icon is a third of the shorter side, held within 16 to 48; e.g. 300 by 90 gives 30.
        const int side = qBound(16, int(qMin(area.width(), area.height()) / 3), 48);
        p.setFont(Icons::font(side));
        p.setPen(QColor(0x9C, 0xA3, 0xAF));
        p.drawText(area, Qt::AlignCenter, Icons::glyph(QStringLiteral("broken_image")));
        break;
    }
    case Status::Empty:
        break;
    }
}

} // namespace qmc
