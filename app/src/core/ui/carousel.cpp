/*
 * Places every page as a full-size child, shifted horizontally by its distance from m_position, a
 * fractional page index. setCurrentIndex normalises the index, updates m_current at once and
 * either jumps m_position or animates it with m_move, and layoutPages re-places the pages on each
 * step, resize and drag. Drags move m_position directly and are settled on release. The
 * auto-advance timer calls next() and is restarted after each move, so a manual move resets the
 * interval.
 */
#include "core/ui/carousel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariantAnimation>

namespace qmc {

namespace {
// A drag further than this part of the width turns the page.
constexpr qreal swipeThreshold = 0.2;
} // namespace

Carousel::Carousel(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_move = new QVariantAnimation(this);
    m_move->setDuration(800);
    m_move->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_position = value.toReal();
        layoutPages();
    });
    // A wrapping move ends one turn away (at -1 or count()); settle on the real index.
    connect(m_move, &QVariantAnimation::finished, this, [this] {
        m_position = m_moveTarget;
        layoutPages();
    });
    connect(&m_advance, &QTimer::timeout, this, &Carousel::next);
}

void Carousel::addPage(QWidget *page)
{
    page->setParent(this);
    m_pages.append(page);
    page->show();
    layoutPages();
    restartTimer();
}

void Carousel::clear()
{
    m_move->stop();
    qDeleteAll(m_pages);
    m_pages.clear();
    m_current = 0;
    m_position = 0;
    restartTimer();
}

void Carousel::setCurrentIndex(int index, bool animate)
{
    if (m_pages.isEmpty())
        return;
    const int n = count();
    // The index wraps in both directions: with four pages, 5 gives 1 and -1 gives 3.
    const int target = ((index % n) + n) % n;
    m_move->stop();
    if (animate && isVisible() && target != m_current) {
        // Wrapping from the last page to the first continues forward instead of sliding back.
        qreal end = target;
        // Only a wrap asked for by an out-of-range index, as next() and previous() give, takes the
        // forward route. From page 3 of 4, index 4 animates 3 to 4 and the finished handler
        // settles on 0.
        if (target == 0 && m_current == n - 1 && index >= n)
            end = n;
        else if (target == n - 1 && m_current == 0 && index < 0)
            end = -1;
        m_move->setStartValue(m_position);
        m_move->setEndValue(end);
        m_moveTarget = target;
        m_move->start();
    } else {
        m_position = target;
        layoutPages();
    }
    // The signal fires when the move starts, not when the animation ends.
    if (target != m_current) {
        m_current = target;
        Q_EMIT currentChanged(target);
    }
    restartTimer();
}

void Carousel::next()
{
    setCurrentIndex(m_current + 1);
}

void Carousel::previous()
{
    setCurrentIndex(m_current - 1);
}

void Carousel::setAutoAdvance(int intervalMs)
{
    m_intervalMs = intervalMs;
    restartTimer();
}

void Carousel::setTransitionDuration(int ms)
{
    m_move->setDuration(ms);
}

void Carousel::restartTimer()
{
    if (m_intervalMs > 0 && count() > 1)
        m_advance.start(m_intervalMs);
    else
        m_advance.stop();
}

void Carousel::layoutPages()
{
    const int n = count();
    for (int i = 0; i < n; ++i) {
        // Each page sits at its index, or one turn further when that is nearer (wrap-around).
        qreal offset = i - m_position;
        // This keeps each page within half a turn of the position. With four pages at 3.5, page 0
        // has offset -3.5, which becomes 0.5, so it slides in from the right.
        if (offset < -n / 2.0)
            offset += n;
        else if (offset > n / 2.0)
            offset -= n;
        m_pages[i]->setGeometry(qRound(offset * width()), 0, width(), height());
    }
}

void Carousel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void Carousel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || count() < 2)
        return QWidget::mousePressEvent(event);
    m_move->stop();
    // The timer is stopped so it cannot turn the page during a drag, and release restarts it
    // through setCurrentIndex.
    m_advance.stop();
    m_dragging = true;
    m_dragStartX = event->position().x();
    m_dragStartPosition = m_position;
}

void Carousel::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || width() == 0)
        return QWidget::mouseMoveEvent(event);
    // Dragging left by 30% of the width from page 1 makes the position 1.3.
    m_position = m_dragStartPosition - (event->position().x() - m_dragStartX) / width();
    layoutPages();
}

void Carousel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    const qreal moved = m_position - m_dragStartPosition;
    // That drag moved 0.3 pages, beyond the threshold, so next() animates on from 1.3 to 2. A
    // shorter drag jumps back without animation.
    if (moved > swipeThreshold)
        next();
    else if (moved < -swipeThreshold)
        previous();
    else
        setCurrentIndex(m_current, false);
}

void Carousel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        next();
    else if (event->key() == Qt::Key_Left)
        previous();
    else
        QWidget::keyPressEvent(event);
}

} // namespace qmc
