/*
 * Builds the student registration page and submits it. The text fields go into one Form, while the
 * date of birth is picked in a dialog opened by an event filter on a read-only field and is stored
 * apart from the form. Submitting validates the form, demands a date, and then runs
 * registerStudent through fireAndForget. That coroutine sends a Registration to the auth
 * controller and, on success, shows a notice and routes to "/login". A watch on the controller
 * marks the submit button busy while an operation is loading, which submit uses to ignore repeated
 * presses.
 */
#include "features/auth/presentation/screens/register_screen.h"

#include "core/router/router.h"
#include "core/state/exception_text.h"
#include "core/state/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/entrance_animation.h"
#include "core/ui/form.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/widgets/auth_error_text.h"
#include "features/auth/presentation/widgets/auth_page_parts.h"
#include "features/auth/presentation/widgets/date_of_birth_picker.h"
#include "features/auth/presentation/widgets/notice_colours.h"
#include "features/auth/presentation/widgets/phone_number_field.h"
#include "features/auth/presentation/widgets/registration_validators.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace qmc {

RegisterScreen::RegisterScreen(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("registerScreen"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    build();
    m_container.watch(this, authControllerProvider,
        [this](const AsyncValue<AuthOperationDone> &state) { m_submit->setBusy(state.isLoading()); });
}

RegisterScreen::~RegisterScreen() = default;

void RegisterScreen::build()
{
    // withBackBar takes over the page's layout, so the scroll area goes onto the returned body and
    // not onto the page.
    QWidget *body = AuthPageParts::withBackBar(this, QStringLiteral("Register Portal"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto *headings = new QWidget(content);
    auto *headingColumn = new QVBoxLayout(headings);
    headingColumn->setContentsMargins(0, 0, 0, 8);
    headingColumn->addWidget(AuthPageParts::heading(
        QStringLiteral("Create Account"), 24, true, QColor::fromRgba(AppTheme::brandBlue), headings));
    headingColumn->addWidget(AuthPageParts::mutedLine(QStringLiteral("Please fill in the details below"), headings));

    // Each field made by this lambda is parented to the scroll content, so it is removed along
    // with the content.
    const auto field = [content](const QString &label, const QString &icon, const QString &objectName) {
        auto *created = new TextField(label, content);
        created->setIconName(icon);
        created->setObjectName(objectName);
        return created;
    };
    m_name = field(QStringLiteral("Student Name"), QStringLiteral("person"), QStringLiteral("nameField"));
    m_name->setValidator(RegistrationValidators::required);
    m_email = field(QStringLiteral("Email"), QStringLiteral("email"), QStringLiteral("emailField"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setValidator(RegistrationValidators::email);

    // A PhoneNumberField is also a TextField, since it is added to the Form through a static_cast
    // below.
    m_mobile = new PhoneNumberField(QStringLiteral("Mobile Number"), QStringLiteral("+91 "), 10, content);
    m_mobile->setObjectName(QStringLiteral("mobileField"));
    m_mobile->setIconName(QStringLiteral("phone"));
    m_mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_mobile->setValidator(RegistrationValidators::mobileNumber);

    m_address = field(QStringLiteral("Address"), QStringLiteral("home"), QStringLiteral("addressField"));
    m_address->setValidator(RegistrationValidators::required);
    m_pinCode = field(QStringLiteral("Pin Code"), QStringLiteral("pin_drop"), QStringLiteral("pinCodeField"));
    m_pinCode->setInputMethodHints(Qt::ImhDigitsOnly);
    m_pinCode->setValidator(RegistrationValidators::pinCode);

    m_dateField
        = field(QStringLiteral("Date of Birth"), QStringLiteral("calendar_today"), QStringLiteral("dateOfBirthField"));
    // The date field is read-only and is not added to the Form; whether a date was chosen is
    // checked in submit through m_dateOfBirth.
    m_dateField->setReadOnly(true);
    m_dateField->setHint(QStringLiteral("Select Date"));
    m_dateField->lineEdit()->setCursor(Qt::PointingHandCursor);
    // The filter sits on the inner line edit because that widget receives the mouse and key
    // events.
    m_dateField->lineEdit()->installEventFilter(this);

    m_password = field(QStringLiteral("Password"), QStringLiteral("lock"), QStringLiteral("passwordField"));
    m_password->setObscured(true);
    m_password->setEyeIcons(QStringLiteral("visibility_off"), QStringLiteral("visibility"));
    m_password->setValidator(RegistrationValidators::password);

    m_form = new Form(this);
    for (TextField *each : {m_name, m_email, static_cast<TextField *>(m_mobile), m_address, m_pinCode, m_password})
        m_form->addField(each);

    m_submit = new AppButton(QStringLiteral("Submit"), AppButton::Kind::Filled, content);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    connect(m_submit, &AppButton::clicked, this, &RegisterScreen::submit);

    // The list sets both the layout order and the animation order. Its nine entries pair by
    // position with the nine delays, 100 to 900 ms, so the two lists must change together.
    const QList<QWidget *> parts {
        headings, m_name, m_email, m_mobile, m_address, m_pinCode, m_dateField, m_password, m_submit};
    for (QWidget *part : parts)
        column->addWidget(part);
    column->addStretch();
    AuthPageParts::putInScrollArea(body, content);
    EntranceAnimation::stagger(
        parts, {100, 200, 300, 400, 500, 600, 700, 800, 900}, EntranceAnimation::slideFrom({0, 20}, 0));
}

bool RegisterScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dateField->lineEdit()) {
        // Release is matched rather than press, so one click opens the dialog once.
        const bool clicked = event->type() == QEvent::MouseButtonRelease;
        bool keyed = false;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            keyed = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
        }
        if (clicked || keyed) {
            pickDateOfBirth();
            // Returning true consumes the event, so the line edit never handles the click or the
            // key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterScreen::pickDateOfBirth()
{
    const std::optional<QDate> picked = DateOfBirthPicker::pick(this, m_dateOfBirth);
    // Both a dismissed dialog and the same date leave the field text untouched.
    if (!picked || picked == m_dateOfBirth)
        return;
    m_dateOfBirth = picked;
    // The fixed English (US) locale makes the text the same on every system; for example,
    // 2005-01-01 shows as "01 Jan 2005".
    m_dateField->setText(
        QLocale(QLocale::English, QLocale::UnitedStates).toString(*picked, QStringLiteral("dd MMM yyyy")));
}

void RegisterScreen::submit()
{
    // Form errors are shown first; the missing-date notice appears only once every text field is
    // valid.
    if (m_submit->isBusy() || !m_form->validate())
        return;
    if (!m_dateOfBirth) {
        BottomNotice::show(this, QStringLiteral("Please select Date of Birth"));
        return;
    }
    fireAndForget(registerStudent(), "registration");
}

// Every field value is read into the Registration before the first suspension, so later edits or
// the destruction of widgets cannot affect what is sent.
QCoro::Task<> RegisterScreen::registerStudent()
{
    const QPointer<RegisterScreen> self(this);
    // When the auth service signs the new account in at once, the route guard may replace this
    // page before the profile row exists; the outcome is then still shown in the same window.
    const QPointer<Router> router(Router::of(this));
    // The window is kept separately from self, so the success notice still has a widget to attach
    // to if this page has been replaced.
    const QPointer<QWidget> window(this->window());

    AuthController::Registration registration;
    registration.address = m_address->text().trimmed();
    registration.dateOfBirth = *m_dateOfBirth;
    registration.email = m_email->text().trimmed();
    registration.fullName = m_name->text().trimmed();
    // The password is trimmed like the other fields, so spaces at either end are never part of the
    // stored password.
    registration.password = m_password->text().trimmed();
    // The prefix is added here: a field text of "9876543210" becomes "+919876543210".
    registration.phone = QStringLiteral("+91") + m_mobile->text().trimmed();
    registration.pincode = m_pinCode->text().trimmed();

    const auto controller = m_container.notifier(authControllerProvider);
    try {
        co_await controller->signUp(registration);
    } catch (...) {
        const QString message = AuthErrorText::withoutExceptionPrefix(exceptionText(std::current_exception()));
        if (self)
            BottomNotice::show(self, message, NoticeColours::error());
        co_return;
    }
    // self is preferred, and the window is used only when the page is gone; if both are gone or
    // the router is gone, no notice appears and no navigation happens.
    QWidget *context = self ? static_cast<QWidget *>(self) : window.data();
    if (!context || !router)
        co_return;
    BottomNotice::show(
        context, QStringLiteral("Registration submitted. Please wait for verification."), NoticeColours::success());
    router->go(QStringLiteral("/login"));
}

} // namespace qmc
