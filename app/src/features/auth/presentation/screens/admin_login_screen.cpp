/*
 * Builds the administrators' sign-in page. A header with a logo and titles sits at the top of a
 * brand-blue background. A rounded white sheet below holds the username and password fields, the
 * login button, a back link and the developer footer. A property animation drives sheetProgress
 * from 0 to 1 over 600 ms, and each step re-runs placeParts, which slides the sheet up from below
 * into place. A resize runs the same layout. Submission is handed to SignInSubmitter, together
 * with the form, both fields and the button.
 */
#include "features/auth/presentation/screens/admin_login_screen.h"

#include "core/backend/backend.h"
#include "core/common/widgets/developer_footer.h"
#include "core/router/router.h"
#include "core/theme/app_theme.h"
#include "core/ui/app_button.h"
#include "core/ui/form.h"
#include "core/ui/text_field.h"
#include "features/auth/presentation/widgets/auth_page_parts.h"
#include "features/auth/presentation/widgets/logo_badge.h"
#include "features/auth/presentation/widgets/rounded_sheet.h"
#include "features/auth/presentation/widgets/sign_in_submitter.h"
#include "features/auth/presentation/widgets/sign_in_validators.h"

#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace qmc {

namespace {
// The header takes the top 40% of the height and the sheet starts at 35%, so the sheet overlaps
// the bottom 5% of the header.
constexpr qreal headerShare = 0.40;
constexpr qreal sheetTopShare = 0.35;
} // namespace

AdminLoginScreen::AdminLoginScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("adminLoginScreen"));
    m_header = buildHeader();
    m_sheet = buildSheet();

    // The animation drives the Q_PROPERTY by name, so this string must match the declared property
    // name.
    auto *slide = new QPropertyAnimation(this, "sheetProgress", this);
    slide->setDuration(600);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setEasingCurve(QEasingCurve::OutQuart);
    // The animation deletes itself once it finishes. Its parent is also the screen, so it goes
    // with the page.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

AdminLoginScreen::~AdminLoginScreen() = default;

QWidget *AdminLoginScreen::buildHeader()
{
    auto *header = new QWidget(this);
    auto *column = new QVBoxLayout(header);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    auto *logo = new LogoBadge(QColor(255, 255, 255, 51), 92, 60, header);
    logo->setObjectName(QStringLiteral("app_logo_admin"));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addWidget(AuthPageParts::heading(QStringLiteral("Quillmoor"), 32, true, Qt::white, header));
    column->addWidget(
        AuthPageParts::heading(QStringLiteral("Class Exam Portal"), 16, false, QColor(255, 255, 255, 179), header));
    return header;
}

QWidget *AdminLoginScreen::buildSheet()
{
    auto *sheet = new RoundedSheet(32, this);
    // Has no parent until it is handed to putInScrollArea at the end of this method.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(16);

    column->addWidget(AuthPageParts::heading(
        QStringLiteral("Admin Portal Login"), 24, true, QColor::fromRgba(AppTheme::darkText), content));

    m_email = new TextField(QStringLiteral("Username"), content);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setIconName(QStringLiteral("person"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setValidator(SignInValidators::adminUserName);
    column->addWidget(m_email);

    m_password = new TextField(QStringLiteral("Password"), content);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setIconName(QStringLiteral("lock"));
    m_password->setObscured(true);
    // Reverses the TextField default pairing: here "visibility_off" shows while the text is
    // hidden.
    m_password->setEyeIcons(QStringLiteral("visibility_off"), QStringLiteral("visibility"));
    m_password->setValidator(SignInValidators::password);
    column->addWidget(m_password);

    m_form = new Form(this);
    m_form->addField(m_email);
    m_form->addField(m_password);

    m_login = new AppButton(QStringLiteral("Login"), AppButton::Kind::Filled, content);
    m_login->setObjectName(QStringLiteral("loginButton"));
    column->addWidget(m_login);
    // Takes the button, so it must be created after it.
    m_submitter = new SignInSubmitter(m_container, m_form, m_email, m_password, m_login, this);

    auto *back = new AppButton(QStringLiteral("Back to Student Login"), AppButton::Kind::Text, content);
    back->setObjectName(QStringLiteral("backToStudentLogin"));
    back->setForegroundColour(QColor::fromRgba(AppTheme::greyText));
    connect(back, &AppButton::clicked, this, [this] {
        // When no router is found, the click does nothing.
        if (Router *router = Router::of(this))
            router->pop();
    });
    column->addWidget(back);

    // Without an initialised backend the footer gets an empty name, and the settings are not read.
    const QString developer = Backend::isInitialized() ? Backend::settings().developer.name : QString();
    column->addWidget(new DeveloperFooter(developer, content));
    column->addStretch();

    AuthPageParts::putInScrollArea(sheet, content);
    return sheet;
}

void AdminLoginScreen::setSheetProgress(qreal progress)
{
    m_sheetProgress = progress;
    placeParts();
}

void AdminLoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeParts();
}

void AdminLoginScreen::paintEvent(QPaintEvent *)
{
    // Paints the whole page; the sheet covers its lower part.
    QPainter(this).fillRect(rect(), QColor::fromRgba(AppTheme::brandBlue));
}

void AdminLoginScreen::placeParts()
{
    const int h = height();
    m_header->setGeometry(0, 0, width(), int(h * headerShare));
    const int top = int(h * sheetTopShare);
    // Example: height 1000 gives a 400-high header and a sheet top of 350 with a sheet height of
    // 650. At progress 0 the offset is 650, so the sheet sits just below the bottom edge. At 0.5
    // it sits 325 lower than its final place. At 1 it rests at 350.
    const int offset = int((h - top) * (1.0 - m_sheetProgress));
    m_sheet->setGeometry(0, top + offset, width(), h - top);
}

} // namespace qmc
