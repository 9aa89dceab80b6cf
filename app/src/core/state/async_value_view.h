#pragma once

#include "core/state/async_value.h"
#include "core/state/provider_container.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

namespace qmc {

// The uniform display of an AsyncValue: a centred progress indicator while loading, a centred
// "Error: <text>" on failure, else the content widget (also while a reload keeps previous data).
//
//     auto *view = new AsyncValueView(new ExamListWidget, this);
//     view->bind(container, assignedExamsProvider, [list](const QList<Exam> &exams) { list->setExams(exams); });
//
// The loading and error parts have the object names "asyncLoading" and "asyncError".
class AsyncValueView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsyncValueView)

public:
    enum class Page { Loading, Error, Content };

    // Takes ownership of `content`.
    explicit AsyncValueView(QWidget *content, QWidget *parent = nullptr);
    ~AsyncValueView() override;

    void showLoading();
    void showError(const QString &error);
    void showContent();

    template<class T>
    void showValue(const AsyncValue<T> &value)
    {
        value.when([this](const T &) { showContent(); }, [this] { showLoading(); },
            [this](const QString &error) { showError(error); });
    }

    // Shows `provider`'s state until this view is destroyed; `onData` runs with every value
    // before the content is shown.
    template<ProviderHandle P>
    void bind(ProviderContainer &container, const P &provider,
        std::function<void(const typename P::State::ValueType &)> onData)
    {
        container.watch(this, provider, [this, onData = std::move(onData)](const typename P::State &state) {
            if (state.hasValue() && !state.hasError())
                onData(*state.value());
            showValue(state);
        });
    }

    [[nodiscard]] Page page() const { return m_page; }
    [[nodiscard]] QWidget *content() const { return m_content; }

    // The UI kit installs its own progress indicator here; the default is a busy bar.
    static void setLoadingIndicatorFactory(std::function<QWidget *(QWidget *parent)> factory);

private:
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_content = nullptr;
    Page m_page = Page::Loading;
};

} // namespace qmc
