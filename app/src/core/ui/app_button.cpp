/*
 * Wraps QPushButton in three looks chosen by a "kind" property that the application style sheet
 * matches. Optional background and foreground colours go into a style sheet on the button itself,
 * and the icon is repainted in the content colour after each themeChanged(). While busy, a 16 ms
 * timer keeps repainting, and paintEvent() draws the frame with a spinner whose phase comes from
 * an elapsed clock.
 */
#include "core/ui/app_button.h"

#include "core/theme/theme_applier.h"
#include "core/ui/circular_progress.h"
#include "core/ui/icons.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace qmc {

namespace {

// These strings must match the kind values in the application style sheet; any other value falls
// back to "filled".
const char *kindName(AppButton::Kind kind)
{
    switch (kind) {
    case AppButton::Kind::Outlined:
        return "outlined";
    case AppButton::Kind::Text:
        return "text";
    case AppButton::Kind::Filled:
        break;
    }
    return "filled";
}

// The spinner's phase repeats every 2 × 1400 = 2800 ms.
constexpr int spinnerSize = 20;
constexpr int spinTurnMs = 1400;

} // namespace

AppButton::AppButton(const QString &label, Kind kind, QWidget *parent) : QPushButton(label, parent), m_kind(kind)
{
    setProperty("kind", QString::fromLatin1(kindName(kind)));
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps the button from becoming a dialog's default button when it gets focus.
    setAutoDefault(false);
    // About 60 repaints a second, but only while busy; setBusy() starts and stops the timer.
    m_spinTimer.setInterval(16);
    connect(&m_spinTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, &AppButton::refreshIcon);
}

void AppButton::setLabel(const QString &label)
{
    setText(label);
    setAccessibleName(label);
}

void AppButton::setIconName(const QString &name)
{
    m_iconName = name;
    refreshIcon();
}

void AppButton::setBackgroundColour(const QColor &colour)
{
    m_background = colour;
    refreshLocalStyle();
}

void AppButton::setForegroundColour(const QColor &colour)
{
    m_foreground = colour;
    refreshLocalStyle();
    refreshIcon();
}

void AppButton::refreshLocalStyle()
{
    QString sheet;
    if (m_background.isValid()) {
        // A sheet on the widget overrides the application rules for this button; hover and pressed
        // darken by the same 108 and 120 as the application sheet's filled buttons. name() drops
        // any alpha.
        sheet += QStringLiteral("QPushButton { background-color: %1; } QPushButton:hover { background-color: %2; }"
                                " QPushButton:pressed { background-color: %3; }")
                     .arg(m_background.name(), m_background.darker(108).name(), m_background.darker(120).name());
    }
    if (m_foreground.isValid())
        sheet += QStringLiteral(" QPushButton { color: %1; border-color: %1; }").arg(m_foreground.name());
    // With neither colour set the sheet is empty, which clears any earlier local override.
    setStyleSheet(sheet);
}

QColor AppButton::contentColour() const
{
    if (m_foreground.isValid())
        return m_foreground;
    const ThemeData &theme = ThemeApplier::instance().current();
    if (m_kind == Kind::Filled)
        return theme.buttonText;
    // The same link colour the style sheet gives outlined and text buttons.
    return theme.dark ? QColor(0x93, 0xC5, 0xFD) : theme.primary;
}

void AppButton::refreshIcon()
{
    if (m_iconName.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    setIcon(Icons::icon(m_iconName, contentColour(), 20));
    setIconSize(QSize(20, 20));
}

void AppButton::setBusy(bool busy)
{
    // Ignoring a repeat keeps a second setBusy(true) from overwriting the saved state with the
    // disabled state it set itself.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // Saved so that leaving busy restores it: a button disabled before it went busy stays
        // disabled afterwards.
        m_enabledBeforeBusy = isEnabled();
        setEnabled(false);
        m_clock.start();
        m_spinTimer.start();
    } else {
        m_spinTimer.stop();
        setEnabled(m_enabledBeforeBusy);
    }
    update();
}

void AppButton::paintEvent(QPaintEvent *event)
{
    if (!m_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    // The frame is drawn as usual but without label or icon; the spinner takes their place.
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, option);
    // Centred 20 by 20: on a 120 by 48 button the top-left corner is at (50, 14).
    const QRectF spinner(QPointF(width() / 2.0 - spinnerSize / 2.0, height() / 2.0 - spinnerSize / 2.0),
        QSizeF(spinnerSize, spinnerSize));
    // Filled buttons always spin in white, even when a custom foreground is set.
    const QColor colour = m_kind == Kind::Filled ? QColor(Qt::white) : contentColour();
    // A fraction in [0, 1): 3000 ms elapsed gives 3000 % 2800 = 200, so 200 / 2800 ≈ 0.071.
    const qreal phase = qreal(m_clock.elapsed() % (2 * spinTurnMs)) / (2 * spinTurnMs);
    CircularProgress::paintIndicator(p, spinner, -1, phase, colour, 2);
}

} // namespace qmc
