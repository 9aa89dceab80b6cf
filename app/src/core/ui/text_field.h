#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace qmc {

// A labelled one-line text field: optional leading icon, hint, obscured entry with an eye button
// that toggles it, and a validator whose message appears under the field. The field's accessible
// name is its label; the eye button is reachable with Tab and toggles with Space.
class TextField : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextField)

public:
    // Returns the message to show, or an empty text when the value is acceptable.
    using Validator = std::function<QString(const QString &)>;

    explicit TextField(const QString &label, QWidget *parent = nullptr);

    QString label() const;
    QString text() const;
    void setText(const QString &text);
    void setHint(const QString &hint);
    void setIconName(const QString &name);
    void setReadOnly(bool readOnly);
    void setMaxLength(int length);
    void setInputMethodHints(Qt::InputMethodHints hints);

    // Obscures the entry and shows the eye button; the icons are "visibility" while hidden and
    // "visibility_off" while shown unless a page asks for another pairing.
    void setObscured(bool obscured);
    void setEyeIcons(const QString &whileHidden, const QString &whileShown);
    bool isObscured() const;
    void toggleObscured();

    void setValidator(Validator validator);
    // Runs the validator, shows or clears its message and returns whether the value passed.
    bool validate();
    QString errorText() const;
    void setErrorText(const QString &message);

    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshIcons();
    void placeEyeButton();

    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    QToolButton *m_eye = nullptr;
    QAction *m_leadingAction = nullptr;
    QString m_iconName;
    QString m_eyeWhileHidden = QStringLiteral("visibility");
    QString m_eyeWhileShown = QStringLiteral("visibility_off");
    Validator m_validator;
};

} // namespace qmc
