/*
 * Builds a text field with a fixed prefix label laid over the start of its line edit and a
 * character counter beneath it. The constructor reserves room for the prefix and hooks the edit's
 * resize and show events, which reposition the label. Text changes refresh the counter.
 */
#include "features/auth/presentation/widgets/phone_number_field.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

namespace qmc {

PhoneNumberField::PhoneNumberField(const QString &label, const QString &prefix, int maxLength, QWidget *parent)
    : TextField(label, parent), m_maxLength(maxLength)
{
    setMaxLength(maxLength);
    // The label is a child of the line edit and ignores the mouse, so clicks on it still reach the
    // edit. The left text margin keeps typed text clear of it.
    m_prefix = new QLabel(prefix, lineEdit());
    m_prefix->setObjectName(QStringLiteral("phonePrefix"));
    m_prefix->setAttribute(Qt::WA_TransparentForMouseEvents);
    lineEdit()->setTextMargins(m_prefix->fontMetrics().horizontalAdvance(prefix), 0, 0, 0);
    // The prefix is placed only once the edit has a real size, on resize or show.
    lineEdit()->installEventFilter(this);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("phoneCounter"));
    m_counter->setProperty("role", QStringLiteral("muted"));
    m_counter->setAlignment(Qt::AlignRight);
    layout()->addWidget(m_counter);
    connect(this, &TextField::textChanged, this, &PhoneNumberField::refreshCounter);
    // The first call fills the counter before any typing, e.g. "0/10".
    refreshCounter();
}

QString PhoneNumberField::prefix() const
{
    return m_prefix->text();
}

QString PhoneNumberField::counterText() const
{
    return m_counter->text();
}

bool PhoneNumberField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placePrefix();
    return TextField::eventFilter(watched, event);
}

void PhoneNumberField::placePrefix()
{
    // Where character 0 is drawn: after the leading icon and the margin kept free for the prefix.
    QLineEdit *edit = lineEdit();
    // The cursor rectangle's centre minus the width of the text before the cursor gives the x of
    // character 0. With the centre at 60 and "98" typed 16 wide, textStart is 44.
    const int typedWidth = edit->fontMetrics().horizontalAdvance(edit->text().left(edit->cursorPosition()));
    const int textStart = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() - typedWidth;
    const int width = m_prefix->fontMetrics().horizontalAdvance(m_prefix->text());
    // With a prefix 24 wide, the label starts at 20. It is clamped at 0, and the 2 extra pixels
    // keep the last glyph from being cut.
    m_prefix->setGeometry(qMax(0, textStart - width), 0, width + 2, edit->height());
    m_prefix->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
}

void PhoneNumberField::refreshCounter()
{
    // Counts only the field's own text, so "98765" with a maximum of 10 reads "5/10".
    m_counter->setText(QStringLiteral("%1/%2").arg(text().size()).arg(m_maxLength));
}

} // namespace qmc
