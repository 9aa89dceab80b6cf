#pragma once

#include "core/state/exception_text.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace qmc {

// The state of an asynchronously computed value: loading, data or error.
//
// Loading and error may still hold the last value ("previous data"): a provider that reloads
// or fails after it once had data keeps that data, so a page can keep showing it.
//
//     const AsyncValue<QList<Exam>> exams = container.read(assignedExamsProvider);
//     exams.when([](const QList<Exam> &list) { ... },
//                [] { /* spinner */ },
//                [](const QString &error) { /* "Error: " + error */ });
//
// A value that carries nothing (an operation's status only) is an AsyncValue<std::monostate>.
template<class T>
class AsyncValue
{
public:
    using ValueType = T;
    enum class Status { Loading, Data, Error };

    AsyncValue() = default;

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_status = Status::Data;
        result.m_value = std::move(value);
        return result;
    }
    // `error` is the error's text form as pages show it.
    static AsyncValue error(QString error, std::exception_ptr exception = {})
    {
        AsyncValue result;
        result.m_status = Status::Error;
        result.m_error = std::move(error);
        result.m_exception = std::move(exception);
        return result;
    }
    static AsyncValue fromException(std::exception_ptr exception) { return error(exceptionText(exception), exception); }

    // Awaits `task` and turns its outcome into data or error; never throws.
    //     setState(co_await AsyncValue<Profile>::guard(repository->save(profile)));
    static QCoro::Task<AsyncValue> guard(QCoro::Task<T> task)
    {
        try {
            co_return data(co_await std::move(task));
        } catch (...) {
            co_return fromException(std::current_exception());
        }
    }

    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] bool isLoading() const { return m_status == Status::Loading; }
    [[nodiscard]] bool hasError() const { return m_status == Status::Error; }
    // True for data, and for loading or error that kept the previous data.
    [[nodiscard]] bool hasValue() const { return m_value.has_value(); }

    [[nodiscard]] const std::optional<T> &value() const { return m_value; }
    // The value, or the previous value while loading or after an error; throws when there is none.
    [[nodiscard]] const T &requireValue() const
    {
        if (m_status == Status::Error && !m_value)
            throw std::runtime_error(m_error.toStdString());
        if (!m_value)
            throw std::logic_error("AsyncValue has no value yet");
        return *m_value;
    }
    [[nodiscard]] T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    [[nodiscard]] const QString &error() const { return m_error; }
    [[nodiscard]] std::exception_ptr exception() const { return m_exception; }

    // This state, keeping `previous`'s value when this one is loading or an error without a value.
    [[nodiscard]] AsyncValue copyWithPrevious(const AsyncValue &previous) const
    {
        AsyncValue result = *this;
        if (m_status != Status::Data && !m_value && previous.m_value)
            result.m_value = previous.m_value;
        return result;
    }

    // Picks the branch a page shows. Loading that kept previous data shows the data (a refresh
    // does not blank the page); an error shows the error even when previous data exists.
    template<class OnData, class OnLoading, class OnError>
    decltype(auto) when(OnData &&onData, OnLoading &&onLoading, OnError &&onError) const
    {
        if (m_status == Status::Error)
            return std::forward<OnError>(onError)(m_error);
        if (m_value)
            return std::forward<OnData>(onData)(*m_value);
        return std::forward<OnLoading>(onLoading)();
    }

    bool operator==(const AsyncValue &other) const requires std::equality_comparable<T>
    {
        return m_status == other.m_status && m_value == other.m_value && m_error == other.m_error
            && m_exception == other.m_exception;
    }

private:
    Status m_status = Status::Loading;
    std::optional<T> m_value;
    QString m_error;
    std::exception_ptr m_exception;
};

} // namespace qmc
