#pragma once

#include <QWidget>

namespace qmc {

// Shows its child unchanged and keeps the window out of screen capture while it exists:
// creating it asks for the restriction, destroying it lifts it. Neither request is awaited;
// a failure ends up in the log of unhandled errors.
//
// Restrictions are not counted: when a wrapped page above another wrapped page goes away,
// the window becomes capturable although the page below is protected.
class ScreenshotRestrictionWrapper : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenshotRestrictionWrapper)

public:
    explicit ScreenshotRestrictionWrapper(QWidget *child, QWidget *parent = nullptr);
    ~ScreenshotRestrictionWrapper() override;

    QWidget *child() const { return m_child; }

private:
    void enableRestriction();
    void disableRestriction();

    QWidget *m_child = nullptr;
};

} // namespace qmc
