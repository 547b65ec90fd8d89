#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QLabel;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class CartNotifier;

// How many guests sit at the table, 0 to 20 (optional for the order).
class GuestCountPicker : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMax = 20;

    GuestCountPicker(velmora::uikit::AppDialog &dialog, int initial, QWidget *parent = nullptr);

    int count() const { return m_count; }

private:
    void setCount(int count);

    velmora::uikit::AppDialog &m_dialog;
    int m_count;
    QLabel *m_value = nullptr;
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
    QList<QPushButton *> m_chips;
};

// Opens the picker over the window of `context`: `done` gets the count chosen,
// 0 when it was cleared, or none when it was cancelled.
void showGuestCountPicker(QWidget *context, int initial,
                          std::function<void(std::optional<int>)> done);

// The guest chip of the empty cart: the cart's guest count, or "+"; a tap
// opens the picker and writes what it gives to the cart.
class GuestChip : public QAbstractButton
{
    Q_OBJECT
public:
    explicit GuestChip(CartNotifier &cart, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CartNotifier &m_cart;
};

} // namespace velmora::pos
