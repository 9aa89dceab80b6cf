#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace supabase {

// Base of every failure the client raises. The text form is what pages show to users, so each
// subclass fixes it at construction and it never changes afterwards.
class SupabaseException : public std::exception
{
public:
    QString toString() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

protected:
    explicit SupabaseException(QString text) : m_text(std::move(text)), m_what(m_text.toUtf8()) { }

private:
    QString m_text;
    QByteArray m_what;
};

} // namespace supabase
