/*
 * Builds a provider container, a fixed-size top-level window and a RouterView over the router read
 * from that container, so a test can drive whatever page the router shows through its named
 * widgets. The router is read and then watched with the window as owner before the view is
 * created. The destructor takes things down in the reverse order: window, then router reference,
 * then container. find, type and click all search the children of the view's current page, so they
 * report null or false when there is no page or no child with that name.
 */
#pragma once

#include "core/router/app_router.h"
#include "core/router/router.h"
#include "core/router/router_view.h"
#include "core/state/provider_container.h"
#include "core/ui/app_button.h"
#include "core/ui/bottom_notice.h"
#include "core/ui/text_field.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

namespace qmc::testing {

// The routed pages of the app in one window, as MyApp shows them, driven through their widgets.
class AppUnderTest
{
public:
    AppUnderTest()
    {
        m_container = std::make_unique<ProviderContainer>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(480, 900);
        m_router = m_container->read(routerProvider);
        // Keeps the auto-dispose router alive for as long as the window lives.
        m_container->watch(m_window.get(), routerProvider, [](const auto &) {});
        // The view is parented to the window and is deleted with it, so m_view is a plain pointer
        // that this class never deletes.
        m_view = new RouterView(m_router.get(), m_window.get());
        m_view->resize(m_window->size());
        m_window->show();
    }
    ~AppUnderTest()
    {
        // The window goes first, which ends the watch and the view while the router and container
        // they use still exist.
        m_window.reset();
        m_router.reset();
        m_container.reset();
    }
    AppUnderTest(const AppUnderTest &) = delete;
    AppUnderTest &operator=(const AppUnderTest &) = delete;

    Router &router() const { return *m_router; }
    QString location() const { return m_router->location(); }
    QWidget *page() const { return m_view->currentPage(); }
    ProviderContainer &container() const { return *m_container; }

    template<class T = TextField>
    T *find(const QString &objectName) const
    {
        // The view may have no page yet, for example before the first route is shown.
        return page() ? page()->findChild<T *>(objectName) : nullptr;
    }
    // Types into the field of the current page (replacing its text).
    bool type(const QString &fieldName, const QString &text) const
    {
        auto *field = find(fieldName);
        if (!field)
            return false;
        // Clearing first makes the typed keys replace the old text instead of being appended to
        // it.
        field->lineEdit()->clear();
        QTest::keyClicks(field->lineEdit(), text);
        return true;
    }
    bool click(const QString &buttonName) const
    {
        auto *button = find<AppButton>(buttonName);
        // A missing or disabled button reports false and receives no click.
        if (!button || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    QString notice() const
    {
        auto *shown = BottomNotice::current(m_window.get());
        // An empty string means that no notice is shown in the window at the moment.
        return shown ? shown->text() : QString();
    }

private:
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    std::shared_ptr<Router> m_router;
    RouterView *m_view = nullptr;
};

} // namespace qmc::testing
