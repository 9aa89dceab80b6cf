#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace qmc {

class TextField;

// The fields of one form, validated together: every field shows its own message, and the first
// invalid one gets the keyboard focus.
class Form : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form)

public:
    explicit Form(QObject *parent = nullptr);

    void addField(TextField *field);
    bool validate();
    void clearErrors();

private:
    QList<QPointer<TextField>> m_fields;
};

} // namespace qmc
