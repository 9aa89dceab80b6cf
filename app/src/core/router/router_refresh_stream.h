#pragma once

#include <QObject>

namespace qmc {

class AuthRepository;

// Turns the auth events of the backend client into a plain change signal for the router: one
// changed() per event (the latest event is replayed when the stream is created). Destroying it
// ends the subscription.
class RouterRefreshStream : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterRefreshStream)

public:
    explicit RouterRefreshStream(const AuthRepository &repository, QObject *parent = nullptr);
    ~RouterRefreshStream() override;

    [[nodiscard]] int notificationCount() const { return m_notifications; }

Q_SIGNALS:
    void changed();

private:
    int m_notifications = 0;
};

} // namespace qmc
