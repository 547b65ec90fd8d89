#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace velmora::pos {

// The payment dialog's sizes (its colours are the theme's) and its small
// shared pieces.
namespace PaymentStyle {
constexpr int kKeypadWidth = 380;
constexpr int kDimmedAlpha = 90; // of 255
} // namespace PaymentStyle

// An amount with two decimals followed by " ₼".
QString manatText(double amount);

// A rounded chip that can be highlighted (chosen) and dimmed (shown as not
// available; it still takes taps, so the screen can say why).
class PayChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PayChip(const QString &text, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    bool chosen() const { return m_chosen; }
    void setDimmed(bool dimmed);
    bool dimmed() const { return m_dimmed; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_chosen = false;
    bool m_dimmed = false;
};

} // namespace velmora::pos
