#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace qmc {

// Material Icons by name ("error_outline", "wifi_off", ...). The icon font maps each name to its
// glyph through a ligature, so a name is drawn simply as text in that font.
class Icons
{
public:
    // The text that draws the named icon when set in font(). Empty for an empty name.
    static QString glyph(const QString &name);
    static QFont font(int pixelSize);
    static QPixmap pixmap(const QString &name, const QColor &colour, int pixelSize, qreal devicePixelRatio = 2.0);
    static QIcon icon(const QString &name, const QColor &colour, int pixelSize = 24);
};

} // namespace qmc
