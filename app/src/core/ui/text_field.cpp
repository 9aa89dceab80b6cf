/*
 * Stacks a label, a QLineEdit and a hidden error label in a column. A validator function turns the
 * text into an error message; setErrorText shows it and sets an "invalid" property on the edit,
 * then re-polishes the edit so style sheets keyed on that property apply. An optional leading icon
 * and an optional eye button for passwords use theme colours and are redrawn on theme changes. The
 * eye button sits inside the edit, and an event filter moves it whenever the edit resizes.
 */
#include "core/ui/text_field.h"

#include "core/theme/theme_applier.h"
#include "core/ui/icons.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace qmc {

namespace {
constexpr int eyeSize = 36;

// Style sheets read dynamic properties at polish time, so after a property change the widget is
// unpolished and polished again to pick up the matching rules.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
} // namespace

TextField::TextField(const QString &label, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_label = new QLabel(label, this);
    m_label->setProperty("role", QStringLiteral("fieldLabel"));
    m_label->setVisible(!label.isEmpty());
    column->addWidget(m_label);

    m_edit = new QLineEdit(this);
    // The label text also names the edit for accessibility, and the buddy link lets the label's
    // shortcut focus the edit.
    m_edit->setAccessibleName(label);
    m_label->setBuddy(m_edit);
    // Resize events of the edit are watched so the eye button stays in place.
    m_edit->installEventFilter(this);
    column->addWidget(m_edit);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setProperty("role", QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Once a message shows, it follows the entry so the user sees when the value is fixed.
        if (!m_error->isHidden())
            validate();
        Q_EMIT textChanged(text);
    });
    connect(m_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
    connect(&ThemeApplier::instance(), &ThemeApplier::themeChanged, this, &TextField::refreshIcons);
}

QString TextField::label() const
{
    return m_label->text();
}

QString TextField::text() const
{
    return m_edit->text();
}

void TextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void TextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void TextField::setIconName(const QString &name)
{
    m_iconName = name;
    // The leading action is created once and reused; later calls only change the name and redraw
    // the icon.
    if (!m_leadingAction)
        m_leadingAction = m_edit->addAction(QIcon(), QLineEdit::LeadingPosition);
    refreshIcons();
}

void TextField::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void TextField::setMaxLength(int length)
{
    m_edit->setMaxLength(length);
}

void TextField::setInputMethodHints(Qt::InputMethodHints hints)
{
    m_edit->setInputMethodHints(hints);
}

void TextField::setObscured(bool obscured)
{
    // The eye button is built once, on the first call with either value; after that only the echo
    // mode changes.
    if (!m_eye) {
        m_eye = new QToolButton(m_edit);
        m_eye->setObjectName(QStringLiteral("eyeButton"));
        m_eye->setCursor(Qt::PointingHandCursor);
        m_eye->setFocusPolicy(Qt::StrongFocus);
        m_eye->setAutoRaise(true);
        m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        m_eye->setIconSize(QSize(22, 22));
        m_eye->setFixedSize(eyeSize, eyeSize);
        connect(m_eye, &QToolButton::clicked, this, &TextField::toggleObscured);
        // The right text margin reserves the button's width so typed text does not run under it.
        m_edit->setTextMargins(0, 0, eyeSize, 0);
        // Positioned at once, since the edit may already have its final size and no resize would
        // follow.
        placeEyeButton();
        m_eye->show();
    }
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    refreshIcons();
}

void TextField::setEyeIcons(const QString &whileHidden, const QString &whileShown)
{
    m_eyeWhileHidden = whileHidden;
    m_eyeWhileShown = whileShown;
    refreshIcons();
}

bool TextField::isObscured() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

void TextField::toggleObscured()
{
    setObscured(!isObscured());
}

void TextField::setValidator(Validator validator)
{
    m_validator = std::move(validator);
}

bool TextField::validate()
{
    // Without a validator there is no message, so the field counts as valid.
    setErrorText(m_validator ? m_validator(m_edit->text()) : QString());
    return m_error->text().isEmpty();
}

QString TextField::errorText() const
{
    return m_error->text();
}

void TextField::setErrorText(const QString &message)
{
    const bool invalid = !message.isEmpty();
    m_error->setText(message);
    m_error->setVisible(invalid);
    m_edit->setAccessibleDescription(message);
    // Re-polishing happens only when the state flips, so revalidation on each keystroke does not
    // restyle every time.
    if (m_edit->property("invalid").toBool() != invalid) {
        m_edit->setProperty("invalid", invalid);
        repolish(m_edit);
    }
}

void TextField::refreshIcons()
{
    const ThemeData &theme = ThemeApplier::instance().current();
    if (m_leadingAction)
        m_leadingAction->setIcon(Icons::icon(m_iconName, theme.inputLabel, 22));
    if (m_eye) {
        const bool hidden = isObscured();
        m_eye->setIcon(Icons::icon(hidden ? m_eyeWhileHidden : m_eyeWhileShown, theme.inputLabel, 22));
        // The text names what a click will do: obscured text offers to show the password.
        const QString name = hidden ? tr("Show password") : tr("Hide password");
        m_eye->setAccessibleName(name);
        m_eye->setToolTip(name);
    }
}

void TextField::placeEyeButton()
{
    if (m_eye)
        m_eye->move(m_edit->width() - eyeSize - 8, (m_edit->height() - eyeSize) / 2);
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && event->type() == QEvent::Resize)
        placeEyeButton();
    // The event is not consumed, so the edit still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace qmc
