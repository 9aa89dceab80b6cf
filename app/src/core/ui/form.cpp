/*
 * Collects text fields and validates them as a group. QPointer entries let a field be deleted
 * without being removed from the list, and such fields are skipped.
 */
#include "core/ui/form.h"

#include "core/ui/text_field.h"

#include <QLineEdit>

namespace qmc {

Form::Form(QObject *parent) : QObject(parent)
{ }

void Form::addField(TextField *field)
{
    m_fields.append(field);
}

bool Form::validate()
{
    TextField *firstInvalid = nullptr;
    for (const QPointer<TextField> &field : std::as_const(m_fields)) {
        // Every field is validated, not just those up to the first failure, so each one shows its
        // message. Only the first invalid field is remembered for focus.
        if (field && !field->validate() && !firstInvalid)
            firstInvalid = field;
    }
    if (firstInvalid)
        firstInvalid->lineEdit()->setFocus(Qt::OtherFocusReason);
    return firstInvalid == nullptr;
}

void Form::clearErrors()
{
    for (const QPointer<TextField> &field : std::as_const(m_fields)) {
        if (field)
            field->setErrorText(QString());
    }
}

} // namespace qmc
