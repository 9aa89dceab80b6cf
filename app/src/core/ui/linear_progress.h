#pragma once

#include "core/ui/progress_indicator.h"

namespace qmc {

// A thin progress bar: filled up to a value, a sliding segment when indeterminate.
class LinearProgress : public ProgressIndicator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinearProgress)

public:
    explicit LinearProgress(QWidget *parent = nullptr);

    void setThickness(int thickness);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_thickness = 4;
};

} // namespace qmc
