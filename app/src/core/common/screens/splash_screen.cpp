/*
 * Draws the splash page: a fixed-size empty logo area and an indeterminate spinner, centred by
 * stretches, with the logo painted by hand over that area. One animation takes its value from 0 to
 * 1 over animationMs and asks for a repaint at every step. paintEvent maps that value through two
 * curves: an elastic scale from half to full size, and an ease-in opacity that reaches full at the
 * halfway point.
 */
#include "core/common/screens/splash_screen.h"

#include "core/ui/circular_progress.h"

#include <QEasingCurve>
#include <QImageReader>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace qmc {

namespace {

QEasingCurve elasticOut()
{
    QEasingCurve curve(QEasingCurve::OutElastic);
    curve.setAmplitude(1.0);
    curve.setPeriod(0.4);
    return curve;
}

// The logo is a PNG, which Qt reads itself. Named as such, the reader goes straight to that
// decoder; left to guess from the file, it would first load and ask every image format plugin
// installed (and the libraries they bring) before the first frame.
QPixmap loadLogo()
{
    QImageReader reader(QStringLiteral(":/assets/images/IMG.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// The standard "ease in" cubic (0.42, 0) (1, 1).
QEasingCurve easeIn()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent), m_logo(loadLogo())
{
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_logoArea = new QWidget(this);
    m_logoArea->setObjectName(QStringLiteral("splashLogo"));
    // Only reserves room in the layout; paintEvent draws the logo at this widget's geometry.
    m_logoArea->setFixedSize(logoSize, logoSize);
    m_logoArea->setAccessibleName(QStringLiteral("Quillmoor Classes"));

    m_progress = new CircularProgress(this);
    m_progress->setObjectName(QStringLiteral("splashProgress"));
    m_progress->setDiameter(24);
    m_progress->setStrokeWidth(2);
    m_progress->setIndeterminate();

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_logoArea, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(animationMs);
    // The logo is not a child widget, so without this repaint nothing would redraw it as the
    // animation runs.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_animation->start();
}

SplashScreen::~SplashScreen() = default;

qreal SplashScreen::progress() const
{
    return m_animation->currentValue().toReal();
}

qreal SplashScreen::logoScaleAt(qreal progress)
{
    static const QEasingCurve curve = elasticOut();
    // Progress 0 gives scale 0.5 and progress 1 gives 1.0. The elastic curve overshoots 1 on the
    // way, so the logo briefly grows past the area before it settles.
    return 0.5 + 0.5 * curve.valueForProgress(std::clamp(progress, 0.0, 1.0));
}

qreal SplashScreen::logoOpacityAt(qreal progress)
{
    static const QEasingCurve curve = easeIn();
    // Progress is doubled before the curve, so at 0.25 the curve gets 0.5, and from 0.5 on the
    // opacity stays 1.
    return curve.valueForProgress(std::clamp(progress / 0.5, 0.0, 1.0));
}

void SplashScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // A logo that failed to load leaves only the background and spinner.
    if (m_logo.isNull())
        return;
    const qreal t = progress();
    const qreal scale = logoScaleAt(t);
    const QRectF area = m_logoArea->geometry();
    // Keeps the image's aspect ratio inside the scaled area; for example, a 200×100 image in a
    // 120×120 area at scale 0.5 becomes 60×30.
    const QSizeF size = QSizeF(m_logo.size()).scaled(area.size() * scale, Qt::KeepAspectRatio);
    QRectF target(QPointF(), size);
    // Centred on the area, so the logo grows and shrinks around its middle.
    target.moveCenter(area.center());

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(logoOpacityAt(t));
    painter.drawPixmap(target, m_logo, QRectF(m_logo.rect()));
}

} // namespace qmc
