#pragma once

#include <QAbstractButton>

namespace velmora::pos {

// The badge of a count: none at 0 or below, the number up to 9, "9+" from 10.
QString bellBadgeText(int count);

// The bar's bell: white with no badge while nothing is new; amber with a red
// badge at its upper right corner otherwise.
class NotificationBell : public QAbstractButton
{
    Q_OBJECT
public:
    explicit NotificationBell(double iconScale, QWidget *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    // What the badge shows; empty when there is no badge.
    QString badgeText() const { return bellBadgeText(m_count); }
    QColor bellColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_iconScale;
    int m_count = 0;
};

} // namespace velmora::pos
