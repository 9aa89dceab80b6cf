/*
 * Shows a QMovie that the widget owns, which caches all frames and repaints on each frame change.
 * paintEvent scales the current frame into the whole widget rect, optionally clipped to rounded
 * corners and multiplied over the window colour. The fixed size comes from sizeHint, derived from
 * the chosen width or height and the frame's aspect. Playback starts or resumes on show and pauses
 * on hide.
 */
#include "core/ui/gif_view.h"

#include <QMovie>
#include <QPainter>
#include <QPainterPath>

namespace qmc {

GifView::GifView(const QString &fileName, QWidget *parent) : QWidget(parent), m_movie(new QMovie(fileName, {}, this))
{
    m_movie->setCacheMode(QMovie::CacheAll);
    connect(m_movie, &QMovie::frameChanged, this, qOverload<>(&QWidget::update));
    // Loads the first frame so currentImage has a size before playback, which sizeHint needs.
    m_movie->jumpToFrame(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool GifView::isValid() const
{
    return m_movie->isValid();
}

void GifView::setDisplayWidth(int width)
{
    m_width = width;
    // Width and height exclude each other: setting one clears the other, so sizeHint scales from
    // the one that is set.
    m_height = 0;
    setFixedSize(sizeHint());
}

void GifView::setDisplayHeight(int height)
{
    m_height = height;
    m_width = 0;
    setFixedSize(sizeHint());
}

void GifView::setBlendWithBackground(bool blend)
{
    m_blend = blend;
    update();
}

void GifView::setCornerRadius(int radius)
{
    m_radius = radius;
    update();
}

QSize GifView::frameSize() const
{
    const QSize size = m_movie->currentImage().size();
    // Falls back to 1 by 1 when no frame is available, which keeps the divisions in sizeHint away
    // from zero.
    return size.isEmpty() ? QSize(1, 1) : size;
}

QSize GifView::sizeHint() const
{
    const QSize frame = frameSize();
    if (m_width > 0)
        return {m_width, qRound(qreal(m_width) * frame.height() / frame.width())};
    if (m_height > 0)
        return {qRound(qreal(m_height) * frame.width() / frame.height()), m_height};
    return frame;
}

void GifView::paintEvent(QPaintEvent *)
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
    if (m_blend) {
        // Multiply: white becomes the page colour and dark strokes stay dark.
        p.fillRect(area, palette().color(QPalette::Window));
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
    }
    p.drawImage(area, m_movie->currentImage());
}

void GifView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A paused movie resumes where it stopped; otherwise a valid movie is started.
    if (m_movie->state() == QMovie::Paused)
        m_movie->setPaused(false);
    else if (m_movie->isValid())
        m_movie->start();
}

void GifView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a running movie is paused, so a stopped or never-started one is left as it is.
    if (m_movie->state() == QMovie::Running)
        m_movie->setPaused(true);
}

} // namespace qmc
