/*
 * Turns a ThemeData into the QPalette that ThemeApplier puts on the application, so widgets that
 * read the palette match the style sheet.
 */
#include "core/theme/theme_data.h"

namespace qmc {

QPalette ThemeData::palette() const
{
    QPalette p;
    // The same colours go into all three groups first; the disabled group is then partly
    // overridden below.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, pageBackground);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, inputFill);
        p.setColor(group, QPalette::AlternateBase, surface);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, inputHint);
        p.setColor(group, QPalette::Button, buttonBackground);
        p.setColor(group, QPalette::ButtonText, buttonText);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        // Light blue on dark, primary on light, the same link colour that the style sheet and
        // AppButton use.
        p.setColor(group, QPalette::Link, dark ? QColor(0x93C5FD) : primary);
        p.setColor(group, QPalette::ToolTipBase, surface);
        p.setColor(group, QPalette::ToolTipText, text);
        // 20% lighter than the surface; a white surface stays white.
        p.setColor(group, QPalette::Light, surface.lighter(120));
        p.setColor(group, QPalette::Mid, mutedText);
        p.setColor(group, QPalette::Dark, inputBorder);
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
    }
    // Disabled text is the normal text colour at 38% alpha; disabled button text is white at 180
    // of 255, about 71%.
    QColor disabledText = text;
    disabledText.setAlphaF(0.38f);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 180));
    return p;
}

} // namespace qmc
