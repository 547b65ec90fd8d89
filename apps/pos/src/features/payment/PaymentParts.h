#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

// The payment dialog's fixed looks and its small shared pieces.
namespace PaymentStyle {
inline const QColor kErrorRed(0xDC, 0x26, 0x26);
inline const QColor kWarningFill(0xFE, 0xF3, 0xC7);
inline const QColor kWarningText(0x92, 0x40, 0x0E);
inline const QColor kChangeGreen(0x05, 0x96, 0x69);
inline const QColor kKeypadFill(0x1E, 0x29, 0x3B);
inline const QColor kKeypadText(Qt::white);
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
