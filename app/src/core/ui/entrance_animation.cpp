/*
 * Builds option sets for entrance animations and plays them. play attaches an EntranceEffect to
 * the widget at progress 0, so the widget is drawn in its start state right away. It then drives
 * the effect's progress property from 0 to 1 inside a sequential group that first pauses for the
 * delay. When the group finishes, the effect is removed so the widget draws normally again.
 * stagger repeats play with a delay for each widget.
 */
#include "core/ui/entrance_animation.h"

#include "core/ui/entrance_effect.h"

#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QWidget>

namespace qmc {

EntranceAnimation::Options EntranceAnimation::fadeIn(int delayMs, int durationMs)
{
    Options options;
    options.delayMs = delayMs;
    options.durationMs = durationMs;
    return options;
}

EntranceAnimation::Options EntranceAnimation::slideFrom(QPointF offset, int delayMs, int durationMs)
{
    // slideFrom and scaleIn start from fadeIn, so fading stays on (Options.fade defaults to true)
    // and only the motion part is added.
    Options options = fadeIn(delayMs, durationMs);
    options.offset = offset;
    return options;
}

EntranceAnimation::Options EntranceAnimation::scaleIn(
    qreal startScale, int delayMs, int durationMs, QEasingCurve easing)
{
    Options options = fadeIn(delayMs, durationMs);
    options.startScale = startScale;
    options.easing = easing;
    return options;
}

QAbstractAnimation *EntranceAnimation::play(QWidget *widget, const Options &options)
{
    auto *effect = new EntranceEffect(widget);
    effect->setFade(options.fade);
    effect->setStartOffset(options.offset);
    effect->setStartScale(options.startScale);
    // Progress is 0 before the effect is installed. Nothing drives the effect during the pause, so
    // the widget stays in its start state (transparent when fading) until the motion begins.
    effect->setProgress(0);
    widget->setGraphicsEffect(effect);

    auto *group = new QSequentialAnimationGroup(widget);
    // A zero or negative delay adds no pause, so the motion starts at once.
    if (options.delayMs > 0)
        group->addPause(options.delayMs);
    auto *motion = new QPropertyAnimation(effect, "progress");
    motion->setStartValue(0.0);
    motion->setEndValue(1.0);
    motion->setDuration(options.durationMs);
    motion->setEasingCurve(options.easing);
    group->addAnimation(motion);
    // Removal is checked against this effect, so an effect that replaced it in the meantime is
    // left in place. The widget is the context, so the connection ends with the widget.
    QObject::connect(group, &QAbstractAnimation::finished, widget, [widget, effect] {
        // Drawing through an effect costs a picture per frame; not needed once in place.
        if (widget->graphicsEffect() == effect)
            widget->setGraphicsEffect(nullptr);
    });
    // With DeleteWhenStopped the group deletes itself once done, so the returned pointer is only
    // usable while the animation runs.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return group;
}

QList<QAbstractAnimation *> EntranceAnimation::stagger(
    const QList<QWidget *> &widgets, const QList<int> &delaysMs, Options options)
{
    QList<QAbstractAnimation *> animations;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // Example: delays {0, 80, 160} for five widgets give 0, 80, 160, 160, 160, and an empty
        // list gives 0 for all. options is a copy, so setting delayMs here leaves the caller's
        // value alone.
        options.delayMs = delaysMs.isEmpty() ? 0 : delaysMs.value(i, delaysMs.last());
        animations.append(play(widgets[i], options));
    }
    return animations;
}

} // namespace qmc
