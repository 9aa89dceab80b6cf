/*
 * Covers the host widget with a dimming scrim and a side panel that slides in from the left edge.
 * open() and close() animate the openness property from its current value, so reversing mid-slide
 * continues from where the panel is. setOpenness moves the panel and repaints the scrim. When a
 * closing slide finishes, the overlay hides itself, and it follows the host's resizes through an
 * event filter.
 */
#include "core/ui/drawer.h"

#include "core/theme/theme_applier.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace qmc {

Drawer::Drawer(QWidget *host) : QWidget(host)
{
    setObjectName(QStringLiteral("drawer"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    m_panel->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    m_slide = new QPropertyAnimation(this, "openness", this);
    m_slide->setDuration(slideMs);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // One animation serves both directions, so m_open decides which signal fires when it ends.
    connect(m_slide, &QPropertyAnimation::finished, this, [this] {
        if (!m_open) {
            hide();
            Q_EMIT closed();
        } else {
            Q_EMIT opened();
        }
    });
    host->installEventFilter(this);
    hide();
}

void Drawer::setContent(QWidget *content)
{
    // The previous content is deleted, not handed back to the caller.
    delete m_content;
    m_content = content;
    m_panel->layout()->addWidget(content);
}

void Drawer::open()
{
    if (m_open)
        return;
    m_open = true;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    m_slide->stop();
    m_slide->setStartValue(m_openness);
    m_slide->setEndValue(1.0);
    m_slide->start();
}

void Drawer::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_slide->stop();
    m_slide->setStartValue(m_openness);
    m_slide->setEndValue(0.0);
    m_slide->start();
}

void Drawer::setOpenness(qreal openness)
{
    m_openness = openness;
    placePanel();
    update();
}

void Drawer::placePanel()
{
    const int width = qMin(panelWidth, this->width());
    // The panel is panelWidth wide, or narrower on a small host. At openness 0 it sits fully left
    // of the edge, and at 0.5 half of it shows (x = -150 for a 300-wide panel).
    m_panel->setGeometry(qRound(-width * (1 - m_openness)), 0, width, height());
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, ThemeApplier::instance().current().surface);
    m_panel->setPalette(palette);
}

void Drawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scrim's alpha scales with openness, up to 138 when fully open.
    p.fillRect(rect(), QColor(0, 0, 0, qRound(138 * m_openness)));
}

void Drawer::mousePressEvent(QMouseEvent *event)
{
    // A press on the scrim outside the panel closes the drawer.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

void Drawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Drawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qmc
