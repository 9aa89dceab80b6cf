#pragma once

#include "core/backend/backend.h"
#include "core/config/installation_settings.h"

#include <support/await.h>
#include <support/test_server.h>

#include <supabase/auth_client.h>
#include <supabase/client.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>

#include <memory>

namespace qmc::testing {

struct TestAccount
{
    QString id;
    QString email;
    QString password;
};

// A qmc_server of its own, accounts made through the real auth and REST interfaces, and the
// app's backend pointed at the server (with a per-test settings store for the session).
class AccountsFixture
{
public:
    AccountsFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("qmc-accounts-tests"));
    }

    bool start() { return m_server.start(); }
    TestServer &server() { return m_server; }
    QString error() const { return m_server.error(); }

    InstallationSettings settings(const QString &url = {}) const
    {
        InstallationSettings settings;
        settings.backendUrl = url.isEmpty() ? m_server.url().toString() : url;
        settings.anonKey = m_server.anonKey();
        settings.adminEmail = m_server.adminEmail();
        settings.developer.name = QStringLiteral("Test Developer");
        return settings;
    }

    // Points the app's one backend client at the server (or at `url`); the stored session stays.
    void initBackend(const QString &url = {}) { await(Backend::initialize(settings(url))); }

    static void clearStoredSession()
    {
        QSettings store;
        store.clear();
        store.sync();
    }

    // An account with a "students" row in the given state; without a profile when asked.
    TestAccount createStudent(bool verified, bool banned, bool withProfile = true)
    {
        TestAccount account;
        account.email = QStringLiteral("s%1@example.test").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
        account.password = QStringLiteral("secret-123");
        supabase::Client client(m_server.clientOptions());
        const auto response = await(client.auth().signUp(
            account.email, account.password, {{QStringLiteral("full_name"), QStringLiteral("Test Student")}}));
        account.id = response.user->id;
        if (withProfile) {
            await(client.from(QStringLiteral("students"))
                      .insert(QJsonObject {{QStringLiteral("id"), account.id},
                          {QStringLiteral("full_name"), QStringLiteral("Test Student")},
                          {QStringLiteral("email"), account.email},
                          {QStringLiteral("phone"), QStringLiteral("+919800000000")},
                          {QStringLiteral("is_verified"), false}, {QStringLiteral("is_banned"), false}})
                      .execute());
            updateStudent(
                account.id, {{QStringLiteral("is_verified"), verified}, {QStringLiteral("is_banned"), banned}});
        }
        return account;
    }

    // Changes a "students" row as the administrator.
    void updateStudent(const QString &id, const QJsonObject &values)
    {
        await(admin().from(QStringLiteral("students")).update(values).eq(QStringLiteral("id"), id).execute());
    }

    // The "students" rows of an e-mail address, read as the administrator.
    QJsonArray studentsWithEmail(const QString &email)
    {
        return await(admin().from(QStringLiteral("students")).select().eq(QStringLiteral("email"), email).execute());
    }

    supabase::Client &admin()
    {
        if (!m_admin) {
            m_admin = std::make_unique<supabase::Client>(m_server.clientOptions());
            await(m_admin->auth().signInWithPassword(m_server.adminEmail(), m_server.adminPassword()));
        }
        return *m_admin;
    }

private:
    TestServer m_server;
    std::unique_ptr<supabase::Client> m_admin;
};

} // namespace qmc::testing
