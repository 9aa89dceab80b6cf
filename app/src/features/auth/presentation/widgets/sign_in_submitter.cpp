/*
 * Turns the sign-in button click, or Enter in the password field, into an asynchronous sign-in
 * through the auth controller. The button's busy state follows the controller's loading state, and
 * that state also blocks repeat submits. A failure is reported on the page as an error notice.
 */
#include "features/auth/presentation/widgets/sign_in_submitter.h"

#include "core/state/exception_text.h"
#include "core/state/fire_and_forget.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/form.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/auth/presentation/widgets/auth_error_text.h"
#include "features/auth/presentation/widgets/notice_colours.h"

namespace qmc {

SignInSubmitter::SignInSubmitter(
    ProviderContainer &container, Form *form, TextField *email, TextField *password, AppButton *button, QWidget *page)
    : QObject(page), m_container(container), m_form(form), m_email(email), m_password(password), m_button(button),
      m_page(page)
{
    // Runs on each controller state change, so the button shows busy exactly while a request is
    // loading.
    m_container.watch(this, authControllerProvider,
        [this](const AsyncValue<AuthOperationDone> &state) { m_button->setBusy(state.isLoading()); });
    connect(m_button, &AppButton::clicked, this, &SignInSubmitter::submit);
    connect(m_password, &TextField::submitted, this, &SignInSubmitter::submit);
}

void SignInSubmitter::submit()
{
    // A second press while the controller works starts nothing.
    if (m_button->isBusy() || !m_form->validate())
        return;
    // Entries are trimmed before use. The coroutine is not awaited here, so submit returns at
    // once.
    fireAndForget(run(m_email->text().trimmed(), m_password->text().trimmed()), "sign-in");
}

QCoro::Task<> SignInSubmitter::run(QString email, QString password)
{
    // The submitter or its page may be destroyed while the sign-in is pending. The guard lets the
    // catch branch tell whether either is gone.
    const QPointer<SignInSubmitter> self(this);
    const auto controller = m_container.notifier(authControllerProvider);
    try {
        co_await controller->signIn(email, password);
    } catch (...) {
        if (!self || !self->m_page)
            co_return;
        // The raw exception text is mapped to the message shown on the page.
        const QString message = AuthErrorText::signInMessage(exceptionText(std::current_exception()));
        BottomNotice::show(self->m_page, message, NoticeColours::error());
    }
}

} // namespace qmc
