/*
 * Registers the application's fonts with QFontDatabase once per process and builds QFont objects
 * for text and icons. load() caches the outcome of a single loading pass; textFamily() triggers
 * that pass before reading the family name, which registration may have replaced.
 */
#include "core/theme/app_fonts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace qmc {

namespace {

QString &registeredTextFamily()
{
    // Default name, replaced by the first family reported when the 400 file registers.
    static QString family = QStringLiteral("Outfit");
    return family;
}

bool addFont(const QString &path, QString *family = nullptr)
{
    if (!QFile::exists(path))
        return false;
    const int id = QFontDatabase::addApplicationFont(path);
    // A negative id means Qt rejected the file.
    if (id < 0)
        return false;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (family && !families.isEmpty())
        *family = families.first();
    return true;
}

bool loadOnce()
{
    bool ok = true;
    for (const char *weight : {"300", "500", "600", "700"})
        ok = addFont(QStringLiteral(":/assets/fonts/Outfit-%1.ttf").arg(QLatin1String(weight))) && ok;
    ok = addFont(QStringLiteral(":/assets/fonts/Outfit-400.ttf"), &registeredTextFamily()) && ok;
    // The icon font is bundled; the Debian package's copy serves a build that left it out.
    if (!addFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"))
        && !addFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"))) {
        ok = false;
    }
    if (!ok)
        qWarning().noquote() << "Warning: some of the app's fonts could not be loaded";
    return ok;
}

} // namespace

bool AppFonts::load()
{
    // A function-local static runs loadOnce a single time; later calls return its first result.
    static const bool loaded = loadOnce();
    return loaded;
}

QString AppFonts::textFamily()
{
    load();
    return registeredTextFamily();
}

QFont AppFonts::text(int pixelSize, QFont::Weight weight)
{
    QFont font(textFamily());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont AppFonts::icons(int pixelSize)
{
    QFont font(QString::fromLatin1(iconFamily));
    font.setPixelSize(pixelSize);
    // Stops Qt from drawing glyphs missing from the icon font with some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace qmc
