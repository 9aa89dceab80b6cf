#pragma once

#include "core/ui/text_field.h"

class QLabel;

namespace qmc {

// A text field for a ten-digit mobile number: the country prefix is drawn before the entry
// (and is not part of the text) and a counter under it shows the characters used.
class PhoneNumberField : public TextField
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PhoneNumberField)

public:
    PhoneNumberField(const QString &label, const QString &prefix, int maxLength, QWidget *parent = nullptr);

    QString prefix() const;
    QString counterText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePrefix();
    void refreshCounter();

    QLabel *m_prefix = nullptr;
    QLabel *m_counter = nullptr;
    int m_maxLength = 10;
};

} // namespace qmc
