#pragma once

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;

namespace qmc {

// A picture loaded from a URL: a progress circle (with the received fraction when the size is
// known) while it loads, a grey broken-image icon when it cannot be loaded, and the picture
// itself, cropped to fill (cover) or fitted whole (contain), with optional rounded corners.
class NetworkImage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkImage)

public:
    enum class Fit { Cover, Contain };
    enum class Status { Empty, Loading, Loaded, Failed };

    explicit NetworkImage(QWidget *parent = nullptr);
    ~NetworkImage() override;

    // The manager all images share unless one is set; created on first use.
    static void setNetworkAccessManager(QNetworkAccessManager *manager);

    void setUrl(const QUrl &url);
    QUrl url() const { return m_url; }
    void setFit(Fit fit);
    void setCornerRadius(int radius);

    Status status() const { return m_status; }
    qreal progress() const { return m_progress; } // -1 while the size is unknown
    QImage image() const { return m_image; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void statusChanged(qmc::NetworkImage::Status status);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void abortReply();
    void onFinished();
    void setStatus(Status status);

    QUrl m_url;
    Fit m_fit = Fit::Cover;
    int m_radius = 0;
    Status m_status = Status::Empty;
    qreal m_progress = -1;
    QImage m_image;
    QPointer<QNetworkReply> m_reply;
};

} // namespace qmc
