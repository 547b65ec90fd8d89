#pragma once

#include "core/cart/models/CartItem.h"

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class CartNotifier;
class SellingScreenData;

// The sheet of one cart line: a percentage discount (above 20 % for managers
// only), a note for the kitchen, or deleting the line. It edits a copy of the
// line; Save hands the copy to the cart at the line's position, delete acts at
// once, anything else leaves the line as it was.
class ItemActionDialog : public QWidget
{
    Q_OBJECT
public:
    // `isManager` tells whether the signed-in staff member is a manager.
    ItemActionDialog(velmora::uikit::AppDialog &dialog, CartNotifier &cart, int index,
                     CartItem line, std::function<bool()> isManager, QWidget *parent = nullptr);

    // The discount Save would store, before it is limited to 0..100.
    double discount() const { return m_discount; }

private:
    void applyDiscount(double percent);
    void showDiscount();
    void save();
    void remove();
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    CartNotifier &m_cart;
    int m_index;
    CartItem m_line;
    std::function<bool()> m_isManager;
    double m_discount;

    QLabel *m_name = nullptr;
    QLabel *m_amounts = nullptr;
    QToolButton *m_delete = nullptr;
    QLabel *m_discountTitle = nullptr;
    QList<QPushButton *> m_presets;
    QLineEdit *m_discountField = nullptr;
    QLabel *m_noteTitle = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Opens the sheet of the line at `index` of the cart of `data` over the window
// of `context`, keeping the data while open; `isManager` tells whether the
// signed-in staff member is a manager; `done` runs when it has closed,
// whatever happened.
void showItemActionDialog(QWidget *context, SellingScreenData &data, int index,
                          const CartItem &line, std::function<bool()> isManager,
                          std::function<void()> done = {});

} // namespace velmora::pos
