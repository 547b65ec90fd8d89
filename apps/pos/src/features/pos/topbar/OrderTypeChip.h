#pragma once

#include <QAbstractButton>

namespace velmora::pos {

// One chip of the bar's order-type and sales-channel rows: solid white with
// the bar's colour as text while selected, translucent white otherwise.
class OrderTypeChip : public QAbstractButton
{
    Q_OBJECT
public:
    OrderTypeChip(const QString &label, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void selectedChanged(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    bool m_selected = false;
};

} // namespace velmora::pos
