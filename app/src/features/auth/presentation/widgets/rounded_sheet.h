#pragma once

#include <QWidget>

namespace qmc {

// A white sheet whose top corners are rounded, laid over a coloured page.
class RoundedSheet : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedSheet)

public:
    explicit RoundedSheet(int radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius = 32;
};

} // namespace qmc
