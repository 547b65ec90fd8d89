#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

class CartNotifier;
class FeatureFlagsService;

// What the redeem dialog works with, fixed when it opens: later changes of the
// cart or the switches do not move the maximum under the cashier's fingers.
struct RedeemPointsInput
{
    QColor tierColour;
    // The customer's points.
    double availablePoints = 0.0;
    // Points per manat; 0 or below makes every point worth nothing.
    double pointsPerManat = 1.0;
    double subtotal = 0.0;
    // The points this cart already uses (0 when none).
    double redeemedPoints = 0.0;

    // What `points` are worth in manat.
    [[nodiscard]] double worthOf(double points) const;
    // The most points this order can take: what the subtotal is worth in
    // points, within 0 .. the customer's points.
    [[nodiscard]] double maximum() const;
};

// The content of the redeem dialog: how many of the customer's points to spend
// on this order. It closes with the points to apply (a double; 0 from Cancel,
// which takes the points discount off), or with none from Close.
class RedeemPointsDialog : public QWidget
{
    Q_OBJECT
public:
    RedeemPointsDialog(velmora::uikit::AppDialog &dialog, RedeemPointsInput input,
                       QWidget *parent = nullptr);

    // The field read as a number (0 when it does not read as one) and whether
    // Apply takes it.
    [[nodiscard]] double typedPoints() const;
    [[nodiscard]] bool typedIsValid() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeSuffix();

    velmora::uikit::AppDialog &m_dialog;
    RedeemPointsInput m_input;
    double m_maximum;

    QLabel *m_title = nullptr;
    QLabel *m_accumulatedLabel = nullptr;
    QLabel *m_accumulated = nullptr;
    QLabel *m_cartTotal = nullptr;
    QLabel *m_max = nullptr;
    QLabel *m_fieldLabel = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_fieldSuffix = nullptr;
    QLabel *m_helper = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_apply = nullptr;
};

// Opens the redeem dialog over the window of `context` for `cart` as it is
// now, with the customer's `availablePoints`: an empty cart gets the toast
// "cart is empty" and no dialog. A result is handed to the cart (the points at
// the points per manat `flags` held when the dialog opened) and confirmed by a toast;
// Close changes nothing. `done` gets the result (none for Close or an empty
// cart), and runs only while `context` lives.
void showRedeemDialog(QWidget *context, CartNotifier &cart, const FeatureFlagsService &flags,
                      const QColor &tierColour, double availablePoints,
                      std::function<void(std::optional<double>)> done = {});

} // namespace velmora::pos
