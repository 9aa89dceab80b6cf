#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPointF>

class QAbstractAnimation;
class QWidget;

namespace qmc {

// Entrance animations for page parts: a fade, a slide from an offset and a scale-up, alone or
// together, after a delay. Widgets are hidden (fully transparent) until their delay has passed,
// and their picture is released to normal drawing once they are in place.
class EntranceAnimation
{
public:
    struct Options
    {
        int delayMs = 0;
        int durationMs = 400;
        bool fade = true;
        QPointF offset; // where the picture starts, relative to its place
        qreal startScale = 1; // e.g. 0.8 for a scale-up
        QEasingCurve easing = QEasingCurve::OutCubic;
    };

    static Options fadeIn(int delayMs, int durationMs = 400);
    static Options slideFrom(QPointF offset, int delayMs, int durationMs = 400);
    static Options scaleIn(
        qreal startScale, int delayMs, int durationMs = 400, QEasingCurve easing = QEasingCurve::OutBack);

    // Starts at once; the animation belongs to the widget and ends with it.
    static QAbstractAnimation *play(QWidget *widget, const Options &options);
    // One animation per widget, delays[i] for widgets[i] (the last delay repeats).
    static QList<QAbstractAnimation *> stagger(
        const QList<QWidget *> &widgets, const QList<int> &delaysMs, Options options);
};

} // namespace qmc
