/*
 * Turns icon names into ligature text and provides the icon font. It renders a name either to a
 * transparent pixmap or to a QIcon with normal and disabled forms.
 */
#include "core/ui/icons.h"

#include "core/theme/app_fonts.h"

#include <QPainter>

namespace qmc {

QString Icons::glyph(const QString &name)
{
    // Names are lower-case words joined by underscores; anything else would render as letters.
    QString cleaned = name.trimmed().toLower();
    // Example: "  Wifi Off " becomes "wifi_off".
    cleaned.replace(QLatin1Char(' '), QLatin1Char('_'));
    return cleaned;
}

QFont Icons::font(int pixelSize)
{
    AppFonts::load();
    return AppFonts::icons(pixelSize);
}

QPixmap Icons::pixmap(const QString &name, const QColor &colour, int pixelSize, qreal devicePixelRatio)
{
    // The pixmap has pixelSize × ratio device pixels but a logical size of pixelSize. For example,
    // 24 at ratio 2 is 48 by 48 pixels drawn as 24 by 24.
    QPixmap pm(qRound(pixelSize * devicePixelRatio), qRound(pixelSize * devicePixelRatio));
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(pixelSize));
    p.setPen(colour);
    p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(name));
    return pm;
}

QIcon Icons::icon(const QString &name, const QColor &colour, int pixelSize)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, colour, pixelSize), QIcon::Normal);
    QColor disabled = colour;
    disabled.setAlphaF(0.38f);
    // The disabled form is the same glyph drawn at 38 % alpha.
    icon.addPixmap(pixmap(name, disabled, pixelSize), QIcon::Disabled);
    return icon;
}

} // namespace qmc
