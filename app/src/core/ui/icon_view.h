#pragma once

#include <QColor>
#include <QWidget>

namespace qmc {

// One Material icon as a widget. Without a colour of its own it takes the theme's icon colour,
// so it follows theme changes by itself.
class IconView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconView)

public:
    explicit IconView(const QString &name, int pixelSize = 24, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    void setColour(const QColor &colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    int m_pixelSize = 24;
    QColor m_colour;
};

} // namespace qmc
