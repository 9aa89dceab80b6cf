/*
 * Builds the application's one Qt style sheet from a ThemeData by filling a fixed template: each
 * @name placeholder in the text is swapped, by plain string replacement, for a value taken from
 * the theme. css() turns a colour into a sheet literal, and withAlpha() makes the translucent
 * variants used for hover, disabled and scroll-bar colours. The template and the value list must
 * agree, because a placeholder with no entry stays in the sheet as literal text.
 */
#include "core/theme/app_style_sheet.h"

#include "core/theme/theme_data.h"

#include <QColor>

namespace qmc {

namespace {

// Fully opaque colours become "#rrggbb"; any other alpha gives "rgba(r, g, b, a)" with a to two
// decimals, so a 12% hover tint comes out as "rgba(..., 0.12)".
QString css(const QColor &c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb)
                            : QStringLiteral("rgba(%1, %2, %3, %4)")
                                  .arg(c.red())
                                  .arg(c.green())
                                  .arg(c.blue())
                                  .arg(QString::number(c.alphaF(), 'f', 2));
}

// Works on a copy, so the theme's colour is untouched; the alpha is replaced, not multiplied, so a
// colour that is already translucent gets exactly the given alpha.
QColor withAlpha(QColor c, float alpha)
{
    c.setAlphaF(alpha);
    return c;
}

} // namespace

// Returns the sheet text for the caller to set on the application. Each call rebuilds the template
// and the value list from scratch.
QString AppStyleSheet::build(const ThemeData &t)
{
    // Buttons and text fields: a focused control gets a 2-unit ring; padding shrinks by the ring's
    // extra width so that focus never makes the control jump.
    const QColor link = t.dark ? QColor(0x93, 0xC5, 0xFD) : t.primary;
    // The padding placeholders carry the fixed-size rule: fields go from a 1px to a 2px border on
    // focus and use padding minus 1 then (fieldPaddingV 16 gives 16px, focused 15px); filled
    // buttons always have a 2px border, transparent until focused, so their padding is
    // buttonPaddingV minus 2 (16 gives 14px).
    QString s = QStringLiteral(R"(
QWidget[page="true"], QDialog, QMainWindow { background-color: @page; }
QToolTip { background-color: @surface; color: @text; border: 1px solid @border; padding: 4px 8px; }
QLabel[role="muted"] { color: @muted; }
QLabel[role="title"] { font-size: @titlepx; font-weight: bold; color: @appbar; }
QLabel[role="fieldLabel"] { color: @label; }
QLabel[role="fieldError"] { color: @errorText; font-size: 12px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateTimeEdit, QDateEdit, QTimeEdit, QComboBox {
    background-color: @fill; color: @text; border: 1px solid @border; border-radius: @radiuspx;
    padding: @fvpx @fhpx; selection-background-color: @primary; selection-color: white;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateTimeEdit:focus, QDateEdit:focus, QTimeEdit:focus, QComboBox:focus {
    border: 2px solid @focus; padding: @fvfpx @fhfpx;
}
QLineEdit[invalid="true"], QPlainTextEdit[invalid="true"], QTextEdit[invalid="true"] { border: 1px solid @errorBorder; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @muted; }
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView { background-color: @surface; color: @text; selection-background-color: @primary; }

QPushButton { font-size: 14px; }
QPushButton[kind="filled"] {
    background-color: @button; color: @buttonText; border: 2px solid transparent; border-radius: @radiuspx;
    padding: @bvpx @bhpx; font-size: @btnpx; font-weight: bold;
}
QPushButton[kind="filled"]:hover { background-color: @buttonHover; }
QPushButton[kind="filled"]:pressed { background-color: @buttonPressed; }
QPushButton[kind="filled"]:focus { border: 2px solid @focusRing; }
QPushButton[kind="filled"]:disabled { background-color: @buttonDisabled; }
QPushButton[kind="outlined"] {
    background-color: transparent; color: @link; border: 1px solid @link; border-radius: @radiuspx;
    padding: @bvpx @bhpx; font-size: @btnpx; font-weight: bold;
}
QPushButton[kind="outlined"]:hover { background-color: @linkHover; }
QPushButton[kind="outlined"]:focus { border: 2px solid @link; }
QPushButton[kind="outlined"]:disabled { color: @muted; border-color: @muted; }
QPushButton[kind="text"] {
    background-color: transparent; color: @link; border: 2px solid transparent; border-radius: 8px;
    padding: 6px 10px; font-weight: 600;
}
QPushButton[kind="text"]:hover { background-color: @linkHover; }
QPushButton[kind="text"]:focus { border: 2px solid @linkHover; }
QPushButton[kind="text"]:disabled { color: @muted; }

QFrame[card="true"] { background-color: @card; border-radius: @radiuspx; }
QWidget[appBar="true"] { background-color: transparent; }
QToolButton[appBarAction="true"] { background: transparent; border: none; border-radius: 20px; padding: 6px; }
QToolButton[appBarAction="true"]:hover, QToolButton[appBarAction="true"]:focus { background-color: @linkHover; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: @scroll; border-radius: 5px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: @scroll; border-radius: 5px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QTabWidget::pane { border: none; }
QTabBar::tab { background: transparent; color: @muted; padding: 10px 18px; border: none; border-bottom: 3px solid transparent; font-weight: 600; }
QTabBar::tab:selected { color: @link; border-bottom: 3px solid @link; }
QTabBar::tab:hover { color: @text; }
QTabBar::tab:focus { background-color: @linkHover; }

QMenu { background-color: @surface; color: @text; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 6px 18px; border-radius: 6px; }
QMenu::item:selected { background-color: @primary; color: white; }
QCheckBox, QRadioButton { color: @text; spacing: 8px; }
QListView, QTreeView, QTableView { background-color: @page; color: @text; border: none; }
)");
    // The focus ring sits around the orange filled button: white on the dark page, brand blue on
    // the light one.
    const QColor focusRing = t.dark ? QColor(Qt::white) : t.primary;
    // Derived colours: hover and pressed use QColor::darker with 108 and 120, which divides the
    // HSV value by 1.08 and 1.2 (orange's value 249 becomes about 230 and 207); disabled buttons
    // use the button colour at 55% alpha.
    const QList<std::pair<QString, QString>> values {
        {QStringLiteral("@page"), css(t.pageBackground)},
        {QStringLiteral("@surface"), css(t.surface)},
        {QStringLiteral("@text"), css(t.text)},
        {QStringLiteral("@muted"), css(t.mutedText)},
        {QStringLiteral("@appbar"), css(t.appBarText)},
        {QStringLiteral("@label"), css(t.inputLabel)},
        {QStringLiteral("@errorText"), css(t.error)},
        {QStringLiteral("@errorBorder"), css(t.errorBorder)},
        {QStringLiteral("@fill"), css(t.inputFill)},
        {QStringLiteral("@border"), css(t.inputBorder)},
        {QStringLiteral("@focusRing"), css(focusRing)},
        {QStringLiteral("@focus"), css(t.focusBorder)},
        {QStringLiteral("@primary"), css(t.primary)},
        {QStringLiteral("@buttonText"), css(t.buttonText)},
        {QStringLiteral("@buttonHover"), css(t.buttonBackground.darker(108))},
        {QStringLiteral("@buttonPressed"), css(t.buttonBackground.darker(120))},
        {QStringLiteral("@buttonDisabled"), css(withAlpha(t.buttonBackground, 0.55f))},
        {QStringLiteral("@button"), css(t.buttonBackground)},
        {QStringLiteral("@linkHover"), css(withAlpha(link, 0.12f))},
        {QStringLiteral("@link"), css(link)},
        {QStringLiteral("@card"), css(t.cardBackground)},
        {QStringLiteral("@scroll"), css(withAlpha(t.mutedText, 0.5f))},
        {QStringLiteral("@radiuspx"), QStringLiteral("%1px").arg(t.radius)},
        {QStringLiteral("@titlepx"), QStringLiteral("%1px").arg(t.appBarTitleSize)},
        {QStringLiteral("@btnpx"), QStringLiteral("%1px").arg(t.buttonTextSize)},
        {QStringLiteral("@fvfpx"), QStringLiteral("%1px").arg(t.fieldPaddingV - 1)},
        {QStringLiteral("@fhfpx"), QStringLiteral("%1px").arg(t.fieldPaddingH - 1)},
        {QStringLiteral("@fvpx"), QStringLiteral("%1px").arg(t.fieldPaddingV)},
        {QStringLiteral("@fhpx"), QStringLiteral("%1px").arg(t.fieldPaddingH)},
        {QStringLiteral("@bvpx"), QStringLiteral("%1px").arg(t.buttonPaddingV - 2)},
        {QStringLiteral("@bhpx"), QStringLiteral("%1px").arg(t.buttonPaddingH - 2)},
    };
    // Order matters because replace() swaps every occurrence, including a match at the start of a
    // longer name: @focusRing, the @button… names and @linkHover are listed before @focus, @button
    // and @link, or the shorter key would eat their beginnings.
    for (const auto &[key, value] : values)
        s.replace(key, value);
    return s;
}

} // namespace qmc
