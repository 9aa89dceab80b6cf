/*
 * Builds the student sign-in page: a centred column holding the logo, the headings, the email and
 * password fields, the links and a footer, all inside a scroll area, with staggered entrance
 * animations. The two fields join one Form, which is handed with the login button to a
 * SignInSubmitter; this file connects no click of its own to the login button. The link buttons
 * push other routes through the Router. The code sign-in link awaits the result of the page it
 * pushes so it can report a rejected code.
 */
#include "features/auth/presentation/screens/login_screen.h"

#include "core/backend/backend.h"
#include "core/common/widgets/developer_footer.h"
#include "core/router/router.h"
#include "core/state/fire_and_forget.h"
#include "core/theme/app_theme.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/entrance_animation.h"
#include "core/ui/form.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/widgets/auth_page_parts.h"
#include "features/auth/presentation/widgets/logo_badge.h"
#include "features/auth/presentation/widgets/notice_colours.h"
#include "features/auth/presentation/widgets/sign_in_submitter.h"
#include "features/auth/presentation/widgets/sign_in_validators.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qmc {

LoginScreen::LoginScreen(ProviderContainer &container, QWidget *parent) : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("loginScreen"));
    setProperty("page", true);
    setAttribute(Qt::WA_StyledBackground);
    build();
}

LoginScreen::~LoginScreen() = default;

// All widgets are created here in one pass, so the member pointers are set once the constructor
// has finished.
void LoginScreen::build()
{
    auto *content = new QWidget;
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    // Stretches on both sides keep the column centred. The stretch factor of 1 on the column makes
    // it share the free width with them rather than keep its minimum size.
    outer->addStretch();
    outer->addLayout(column, 1);
    outer->addStretch();
    content->setMaximumWidth(QWIDGETSIZE_MAX);

    const QColor brandBlue = QColor::fromRgba(AppTheme::brandBlue);
    QColor tint = brandBlue;
    // The badge uses the brand blue at 10% opacity as its tint.
    tint.setAlphaF(0.1);
    auto *logo = new LogoBadge(tint, 100, 60, content);
    logo->setObjectName(QStringLiteral("app_logo"));

    auto *headings = new QWidget(content);
    auto *headingColumn = new QVBoxLayout(headings);
    headingColumn->setContentsMargins(0, 0, 0, 0);
    headingColumn->addWidget(AuthPageParts::heading(QStringLiteral("Quillmoor"), 32, true, brandBlue, headings));
    headingColumn->addWidget(AuthPageParts::heading(
        QStringLiteral("Class Exam Portal"), 16, false, QColor::fromRgba(AppTheme::greyText), headings));
    auto *portal = AuthPageParts::heading(QStringLiteral("Login Portal"), 20, false, {}, content);

    m_email = new TextField(QStringLiteral("Username / Email"), content);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setIconName(QStringLiteral("person"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setValidator(SignInValidators::studentEmail);

    m_password = new TextField(QStringLiteral("Password"), content);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setIconName(QStringLiteral("lock"));
    m_password->setObscured(true);
    m_password->setValidator(SignInValidators::password);

    m_form = new Form(this);
    m_form->addField(m_email);
    m_form->addField(m_password);

    auto *forgot = new AppButton(QStringLiteral("Forgot Password?"), AppButton::Kind::Text, content);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    auto *forgotRow = new QWidget(content);
    auto *forgotLayout = new QHBoxLayout(forgotRow);
    forgotLayout->setContentsMargins(0, 0, 0, 0);
    forgotLayout->addStretch();
    forgotLayout->addWidget(forgot);
    connect(forgot, &AppButton::clicked, this, &LoginScreen::openForgotPassword);

    m_login = new AppButton(QStringLiteral("Login"), AppButton::Kind::Filled, content);
    m_login->setObjectName(QStringLiteral("loginButton"));
    // The submitter gets the form, both fields and the login button. m_login is never connected in
    // this file, so its click behaviour comes only from that object.
    m_submitter = new SignInSubmitter(m_container, m_form, m_email, m_password, m_login, this);

    auto *registerRow = new QWidget(content);
    auto *registerLayout = new QHBoxLayout(registerRow);
    registerLayout->setContentsMargins(0, 0, 0, 0);
    registerLayout->addStretch();
    registerLayout->addWidget(new QLabel(QStringLiteral("Register | "), registerRow));
    auto *registerLink = new AppButton(QStringLiteral("Register"), AppButton::Kind::Text, registerRow);
    registerLink->setObjectName(QStringLiteral("registerLink"));
    registerLink->setForegroundColour(brandBlue);
    QFont bold = registerLink->font();
    bold.setBold(true);
    registerLink->setFont(bold);
    registerLayout->addWidget(registerLink);
    registerLayout->addStretch();
    // When the page is not under a Router, the link does nothing.
    connect(registerLink, &AppButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            fireAndForget(router->push(QStringLiteral("/register")), "opening registration");
    });

    auto *adminPortal = new AppButton(QStringLiteral("Admin Portal Login"), AppButton::Kind::Text, content);
    adminPortal->setObjectName(QStringLiteral("adminPortalButton"));
    adminPortal->setIconName(QStringLiteral("admin_panel_settings"));
    adminPortal->setForegroundColour(QColor::fromRgba(AppTheme::greyText));
    connect(adminPortal, &AppButton::clicked, this, [this] {
        if (Router *router = Router::of(this))
            fireAndForget(router->push(QStringLiteral("/admin-login")), "opening the admin sign-in");
    });

    // Backend::isInitialized guards the call, so the page can be built before the backend is set
    // up; the footer then gets an empty name.
    const QString developer = Backend::isInitialized() ? Backend::settings().developer.name : QString();
    auto *footer = new DeveloperFooter(developer, content);

    column->addStretch();
    column->addWidget(logo, 0, Qt::AlignHCenter);
    // The casts give the braced list a single element type, QWidget*, so it can become an
    // initializer_list; the order here is the top-to-bottom order of the page.
    for (QWidget *part : {headings, static_cast<QWidget *>(portal), static_cast<QWidget *>(m_email),
             static_cast<QWidget *>(m_password), forgotRow, static_cast<QWidget *>(m_login), registerRow,
             static_cast<QWidget *>(adminPortal), static_cast<QWidget *>(footer)})
        column->addWidget(part);
    column->addStretch();
    // The page has no back bar, so the scroll area is put straight onto the screen's own layout.
    AuthPageParts::putInScrollArea(this, content);

    // The logo scales up from 0 over 600 ms with an overshooting curve, while later parts follow
    // at 200, 300, 350 and 400 ms. The email field slides in from the left and the password field
    // from the right.
    EntranceAnimation::play(logo, EntranceAnimation::scaleIn(0.0, 0, 600, QEasingCurve::OutBack));
    EntranceAnimation::play(headings, EntranceAnimation::slideFrom({0, 20}, 200));
    EntranceAnimation::play(portal, EntranceAnimation::slideFrom({0, 20}, 300));
    EntranceAnimation::play(m_email, EntranceAnimation::slideFrom({-40, 0}, 350));
    EntranceAnimation::play(m_password, EntranceAnimation::slideFrom({40, 0}, 400));
    // The delays pair with the widgets by position: forgotRow at 500 ms and so on up to
    // adminPortal at 800 ms. The two lists must stay the same length.
    EntranceAnimation::stagger(
        {forgotRow, m_login, registerRow, adminPortal}, {500, 600, 700, 800}, EntranceAnimation::fadeIn(0));
}

void LoginScreen::openForgotPassword()
{
    // A coroutine is needed because the result of the pushed page arrives only when that page is
    // popped.
    fireAndForget(awaitCodeSignIn(), "code sign-in");
}

QCoro::Task<> LoginScreen::awaitCodeSignIn()
{
    const QPointer<LoginScreen> self(this);
    Router *router = Router::of(this);
    if (!router)
        co_return;
    // This await lasts until the forgot-password page pops, and the router pointer is not used
    // after it. Only that page's refusal path passes a value; a plain back press leaves the result
    // empty.
    const QVariant result = co_await router->push(QStringLiteral("/forgot-password"));
    // The literal must equal ForgotPasswordScreen::incorrectOtpResult; if the two differ, the
    // notice silently stops appearing.
    if (self && result.toString() == QLatin1String("incorrect_otp"))
        BottomNotice::show(self, QStringLiteral("Incorrect OTP"), NoticeColours::error());
}

} // namespace qmc
