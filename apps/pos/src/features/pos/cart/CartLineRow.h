#pragma once

#include "core/cart/models/CartItem.h"

#include <QSet>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace velmora::pos {

class CartNotifier;
class SellingScreenData;

// The quantity of a line between a minus and a plus button, each a finger
// wide. Presses anywhere on it stay with it.
class QtyStepper : public QWidget
{
    Q_OBJECT
public:
    QtyStepper(double quantity, std::function<void()> onMinus, std::function<void()> onPlus,
               QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The titles over the line rows, in the rows' columns; shown also while the
// cart is empty.
class CartListHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CartListHeader(QWidget *parent = nullptr);
    // Writes the titles in the language chosen now.
    void retranslate();

private:
    QLabel *m_name = nullptr;
    QLabel *m_qty = nullptr;
    QLabel *m_price = nullptr;
    QLabel *m_total = nullptr;
};

// One cart line, addressed by its position in the cart: the name and what the
// line carries (combo components, modifiers, discount, note), the stepper, the
// unit price, the line total and delete. A tap or a press held on it opens the
// line's sheet, unless it lands on the stepper, on delete or in the gaps
// beside them.
class CartLineRow : public QWidget
{
    Q_OBJECT
public:
    // A line of the cart of `data`, whose sheet opens over it; `isManager`
    // tells the sheet whether the signed-in staff member is a manager.
    CartLineRow(SellingScreenData &data, int index, const CartItem &item,
                std::function<bool()> isManager, QWidget *parent = nullptr);

    int index() const { return m_index; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void openSheet();
    bool besideControls(QPoint at) const;

    SellingScreenData &m_data;
    int m_index;
    CartItem m_item;
    std::function<bool()> m_isManager;
    QWidget *m_stepper = nullptr;
    QWidget *m_delete = nullptr;
    QTimer *m_hold = nullptr;
    bool m_pressed = false;
};

// Removes the line at `index` of `cart` at once and offers to put it back where
// it was from a toast over the window of `context`.
void deleteCartLineWithUndo(QWidget *context, CartNotifier &cart, int index, const CartItem &line);

// The scrolling list of the cart's lines. Each rebuild makes the rows anew
// from the cart; a row whose key (position and product id) was not shown
// before enters with the slide-and-fade.
class CartLineList : public QWidget
{
    Q_OBJECT
public:
    // The lines of the cart of `data`; `isManager` goes to each line's sheet.
    CartLineList(SellingScreenData &data, std::function<bool()> isManager,
                 QWidget *parent = nullptr);

    void showLines(const QList<CartItem> &items);
    QList<CartLineRow *> rows() const;

    static QString keyOf(int index, const CartItem &item);

private:
    SellingScreenData &m_data;
    std::function<bool()> m_isManager;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QSet<QString> m_shownKeys;
};

} // namespace velmora::pos
