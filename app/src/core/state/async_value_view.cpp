/*
 * Builds the three pages of an AsyncValueView in one stacked layout and switches between them. The
 * loading page centres an indicator made by a process-wide factory, or a busy bar when no factory
 * is set. The error page is a wrapping, selectable label, and the content page is the given widget
 * or an empty placeholder. Each show method sets m_page before switching, so page() matches the
 * visible page.
 */
#include "core/state/async_value_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qmc {

namespace {

std::function<QWidget *(QWidget *)> &loadingIndicatorFactory()
{
    // A function-local static shared by every view; a factory set later only affects views
    // constructed after it.
    static std::function<QWidget *(QWidget *)> factory;
    return factory;
}

QWidget *makeDefaultIndicator(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // A range of 0 to 0 turns the bar into a busy indicator with no progress value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(120);
    bar->setAccessibleName(QStringLiteral("Loading"));
    return bar;
}

// Wraps `inner` so that it sits in the middle of the available space.
QWidget *centred(QWidget *inner, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->addStretch();
    layout->addWidget(inner, 0, Qt::AlignHCenter);
    layout->addStretch();
    return holder;
}

} // namespace

AsyncValueView::AsyncValueView(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    const auto &factory = loadingIndicatorFactory();
    QWidget *indicator = factory ? factory(this) : makeDefaultIndicator(this);
    m_loading = centred(indicator, this);
    m_loading->setObjectName(QStringLiteral("asyncLoading"));

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("asyncError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // A null content is replaced so the stack always holds three pages and content() is never
    // null.
    if (!m_content)
        m_content = new QWidget(this);

    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_content);
    // A new view shows loading until a value arrives.
    showLoading();
}

AsyncValueView::~AsyncValueView() = default;

void AsyncValueView::showLoading()
{
    m_page = Page::Loading;
    m_stack->setCurrentWidget(m_loading);
}

void AsyncValueView::showError(const QString &error)
{
    m_page = Page::Error;
    m_error->setText(QStringLiteral("Error: ") + error);
    m_stack->setCurrentWidget(m_error);
}

void AsyncValueView::showContent()
{
    m_page = Page::Content;
    m_stack->setCurrentWidget(m_content);
}

void AsyncValueView::setLoadingIndicatorFactory(std::function<QWidget *(QWidget *parent)> factory)
{
    loadingIndicatorFactory() = std::move(factory);
}

} // namespace qmc
