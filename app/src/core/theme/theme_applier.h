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

Q_SIGNALS:
    void themeChanged();

private:
    explicit ThemeApplier(QObject *parent = nullptr);
    void crossFadeTopLevels();

    std::optional<ThemeData> m_current;
};

} // namespace qmc
