#pragma once

#include "core/cart/CartDiscountInput.h"

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

class CartNotifier;

// The discount for every line of the cart, typed as a percent or as an amount
// in manat of the subtotal it was opened with. Apply closes it with the percent
// (0 to 100) once the amount reads and the staff member may give it; otherwise
// it says why and stays open. It writes nothing itself.
class CartDiscountDialog : public QWidget
{
    Q_OBJECT
public:
    // `isManager` tells whether the signed-in staff member is a manager.
    CartDiscountDialog(velmora::uikit::AppDialog &dialog, double subtotal,
                       std::function<bool()> isManager, QWidget *parent = nullptr);

    CartDiscountInput::Mode mode() const { return m_mode; }

private:
    void selectMode(CartDiscountInput::Mode mode);
    void apply();
    void refresh();
    void showUnderField();

    velmora::uikit::AppDialog &m_dialog;
    double m_subtotal;
    std::function<bool()> m_isManager;
    CartDiscountInput::Mode m_mode = CartDiscountInput::Mode::percent;
    std::optional<CartDiscountInput::Error> m_error;

    QLabel *m_title = nullptr;
    QPushButton *m_percentMode = nullptr;
    QPushButton *m_manatMode = nullptr;
    QLabel *m_billTotal = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_suffix = nullptr;
    QLabel *m_underField = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
};

// The strip's discount control: with an empty cart only the "cart is empty"
// toast; while redeemed points discount the lines, the toast that says so.
// Otherwise the dialog over the window of `context` with the subtotal of
// `cart`, and the percent it closes with goes on every line, first to last;
// `isManager` tells whether the signed-in staff member is a manager.
void showCartDiscountDialog(QWidget *context, CartNotifier &cart, std::function<bool()> isManager);

} // namespace velmora::pos
