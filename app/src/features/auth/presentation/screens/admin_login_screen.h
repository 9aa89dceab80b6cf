/*
 * Declares the admin sign-in page widget. Its sheetProgress property lets an animation position
 * the sliding sheet, and its pointers keep the parts that the constructor builds so that layout
 * and submission can reach them.
 */
#pragma once

#include <QWidget>

namespace qmc {

class AppButton;
class Form;
class ProviderContainer;
class SignInSubmitter;
class TextField;

// "/admin-login": the administrators' sign-in page, a white sheet over the brand-blue page.
class AdminLoginScreen : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdminLoginScreen)
    Q_PROPERTY(qreal sheetProgress READ sheetProgress WRITE setSheetProgress)

public:
    explicit AdminLoginScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~AdminLoginScreen() override;

    qreal sheetProgress() const { return m_sheetProgress; }
    void setSheetProgress(qreal progress);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildSheet();
    void placeParts();

    // Held by reference, so the container must outlive the screen.
    ProviderContainer &m_container;
    QWidget *m_header = nullptr;
    QWidget *m_sheet = nullptr;
    Form *m_form = nullptr;
    TextField *m_email = nullptr;
    TextField *m_password = nullptr;
    AppButton *m_login = nullptr;
    SignInSubmitter *m_submitter = nullptr;
    // At 0 the sheet lies entirely below the page; at 1 it rests in its final place.
    qreal m_sheetProgress = 0;
};

} // namespace qmc
