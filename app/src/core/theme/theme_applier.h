#pragma once

#include "core/theme/theme_data.h"

#include <QObject>
#include <optional>

namespace qmc {

// Puts a theme on the whole application: palette, style sheet and text font. A change while
// windows are shown cross-fades from a picture of the old look over AppTheme::changeDurationMs.
class ThemeApplier : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemeApplier)

public:
    static ThemeApplier &instance();

    void apply(const ThemeData &theme, bool animate = true);
    const ThemeData &current() const;
    bool isDark() const { return current().dark; }

    // Start-up: a page that draws no text and no styled control (the splash page) needs only the
    // palette. While held, apply() puts the palette on at once and leaves the text font and the
    // style sheet (registering the fonts and parsing the sheet are a good part of the cost of a
    // theme) until releaseTextStyling(), which applies them for the current theme.
    void holdTextStyling();
    void releaseTextStyling();
    bool isTextStylingHeld() const { return m_textStylingHeld; }

Q_SIGNALS:
    void themeChanged();

private:
    explicit ThemeApplier(QObject *parent = nullptr);
    void crossFadeTopLevels();
    void applyTextStyling();

    std::optional<ThemeData> m_current;
    bool m_textStylingHeld = false;
};

} // namespace qmc
