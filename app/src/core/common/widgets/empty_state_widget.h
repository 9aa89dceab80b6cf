#pragma once

#include <QWidget>

class QLabel;

namespace qmc {

class GifView;

// What an empty list shows: the "nothing here" picture blended into the page colour, with
// rounded corners, and a message under it.
class EmptyStateWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmptyStateWidget)

public:
    explicit EmptyStateWidget(const QString &message, QWidget *parent = nullptr);

    QString message() const;
    GifView *picture() const { return m_picture; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshMessageColour();

    GifView *m_picture = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace qmc
