/*
 * Applies a ThemeData to the whole application through one instance owned by qApp. It remembers
 * the current theme, puts its palette on at once, loads the fonts and sets the style sheet unless
 * text styling is held, and cross-fades the shown windows when the change is animated.
 * themeChanged() lets widgets that paint theme-coloured icons redraw them.
 */
#include "core/theme/theme_applier.h"

#include "core/theme/app_fonts.h"
#include "core/theme/app_style_sheet.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>

namespace qmc {

ThemeApplier::ThemeApplier(QObject *parent) : QObject(parent)
{ }

ThemeApplier &ThemeApplier::instance()
{
    // Made once, on the first call, and owned by qApp, so the application object must exist before
    // anyone asks for it.
    static auto *applier = new ThemeApplier(qApp);
    return *applier;
}

const ThemeData &ThemeApplier::current() const
{
    // Before the first apply() this reports the light theme, although nothing has been put on yet.
    return m_current ? *m_current : AppTheme::lightTheme();
}

void ThemeApplier::apply(const ThemeData &theme, bool animate)
{
    // An equal theme, compared member by member, does nothing and emits nothing; the first call
    // always goes through.
    if (m_current && *m_current == theme)
        return;
    AppTheme::systemPalette(); // remember the platform's look before it is replaced
    if (!m_textStylingHeld)
        AppFonts::load();
    // There is no old look to fade from on the first apply; the windows are grabbed here, before
    // the palette changes, so the pictures show the old look.
    if (animate && m_current)
        crossFadeTopLevels();
    m_current = theme;
    QApplication::setPalette(theme.palette());
    if (!m_textStylingHeld)
        applyTextStyling();
    Q_EMIT themeChanged();
}

void ThemeApplier::holdTextStyling()
{
    m_textStylingHeld = true;
}

void ThemeApplier::releaseTextStyling()
{
    // Releasing when not held does nothing; when no theme has been applied yet, the next apply()
    // does the styling instead.
    if (!m_textStylingHeld)
        return;
    m_textStylingHeld = false;
    if (m_current)
        applyTextStyling();
}

// Needs m_current to be set, which both callers ensure before calling.
void ThemeApplier::applyTextStyling()
{
    QApplication::setFont(AppFonts::text(14));
    qApp->setStyleSheet(AppStyleSheet::build(*m_current));
}

void ThemeApplier::crossFadeTopLevels()
{
    // Each shown window gets a picture of its old look on top, which then fades away; the new
    // look is underneath from the first frame, so input is never held up by the animation.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // Hidden or zero-size windows would give an empty picture, so they are skipped.
        if (!window->isVisible() || window->size().isEmpty())
            continue;
        auto *cover = new QLabel(window);
        cover->setObjectName(QStringLiteral("themeCrossFade"));
        cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        cover->setPixmap(window->grab());
        cover->setGeometry(window->rect());
        auto *effect = new QGraphicsOpacityEffect(cover);
        cover->setGraphicsEffect(effect);
        cover->show();
        cover->raise();
        auto *fade = new QPropertyAnimation(effect, "opacity", cover);
        fade->setDuration(AppTheme::changeDurationMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::Linear);
        // The effect and the animation are children of the cover, so deleting the cover when the
        // fade ends removes all three.
        connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
        fade->start();
    }
}

} // namespace qmc
