#pragma once

#include "core/catalog/ModifierGroups.h"
#include "core/database/tables/Products.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class SellingScreenData;
class CartNotifier;

// The modifier picker: the product's modifier groups as chips, a special note
// and a quantity, with the unit price and total underneath. Confirming adds
// one cart line and closes with true; the cross closes with false.
class ModifierChoiceDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinQuantity = 1;
    static constexpr int kMaxQuantity = 99;

    // Adds to `cart`.
    ModifierChoiceDialog(velmora::uikit::AppDialog &dialog, CartNotifier &cart,
                         ProductEntity product, QWidget *parent = nullptr);

    const ModifierChoice &choice() const { return m_choice; }
    int quantity() const { return m_quantity; }
    double unitPrice() const;

private:
    void buildGroup(QVBoxLayout *column, const ModifierGroup &group);
    void refresh();
    void changeQuantity(int delta);
    void confirm();

    velmora::uikit::AppDialog &m_dialog;
    CartNotifier &m_cart;
    ProductEntity m_product;
    ModifierChoice m_choice;
    int m_quantity = kMinQuantity;
    bool m_answered = false;

    QList<QLabel *> m_requiredBadges;
    QList<QLabel *> m_multiBadges;
    QLabel *m_noteTitle = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_quantityTitle = nullptr;
    QLabel *m_quantityValue = nullptr;
    QAbstractButton *m_minus = nullptr;
    QAbstractButton *m_plus = nullptr;
    QLabel *m_unitLine = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_add = nullptr;
};

// Opens the picker for `product` over the window of `context`, adding to the
// cart of `data` and keeping the data while open. `onFinished`
// gets true after the product was added, false after the cross, none when it
// was dismissed from outside (only while `context` lives).
void showModifierChoiceDialog(QWidget *context, SellingScreenData &data,
                              const ProductEntity &product,
                              std::function<void(std::optional<bool>)> onFinished = {});

} // namespace velmora::pos
