#pragma once

#include "CartPanelActions.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace velmora::uikit {
class AnimatedAmount;
}
namespace velmora::uikit {
class ClampedText;
}
namespace velmora::uikit {
class PressScale;
}

class QLabel;
class QToolButton;

namespace velmora::pos {

class CartNotifier;
class SettingsService;

// One label-and-value line of the totals: a fixed text or an amount that
// glides to each new value. The emphasised one (the bill) is larger and bolder.
class TotalsLine : public QWidget
{
    Q_OBJECT
public:
    TotalsLine(const char *name, bool animated, bool emphasised, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setText(const QString &value);
    void setAmount(double value);

    QString label() const;
    // The value as it reads once any gliding has ended.
    QString valueText() const;
    velmora::uikit::AnimatedAmount *amount() const { return m_amount; }

private:
    QLabel *m_label = nullptr;
    QLabel *m_text = nullptr;
    velmora::uikit::AnimatedAmount *m_amount = nullptr;
};

// The Payment button: an icon and its label over the bill.
class PaymentButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PaymentButton(QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setBill(double bill);
    velmora::uikit::AnimatedAmount *bill() const { return m_bill; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void recolour();

    QLabel *m_icon = nullptr;
    QLabel *m_label = nullptr;
    velmora::uikit::AnimatedAmount *m_bill = nullptr;
};

// The end of the cart panel: the discount and service lines, the bill, the
// attached-order banner, print-bill, Send and Payment. Each button runs its
// action with the panel as context and stays disabled until the action says
// it has finished.
class CartTotals : public QWidget
{
    Q_OBJECT
public:
    // The totals of `cart`, with the service charge of `settings`, which
    // outlives them.
    CartTotals(CartNotifier &cart, const SettingsService &settings, CartPanelActions actions,
               QWidget *panel, QWidget *parent = nullptr);

    // Draws everything again from the cart, the service percentage and the
    // language as they are now.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Running { send, pay, printBill };
    // Send's word with its icon when both fit its third of the row, else
    // the word alone, so a long word ("Отправить") is never cut.
    void fitSend();
    void run(Running which);
    bool &flagOf(Running which);

    CartNotifier &m_cart;
    const SettingsService &m_settings;
    CartPanelActions m_actions;
    QPointer<QWidget> m_panel;
    bool m_sendRunning = false;
    bool m_payRunning = false;
    bool m_printRunning = false;

    TotalsLine *m_discount = nullptr;
    TotalsLine *m_service = nullptr;
    TotalsLine *m_delivery = nullptr;
    TotalsLine *m_bill = nullptr;
    QWidget *m_attached = nullptr;
    velmora::uikit::ClampedText *m_attachedText = nullptr;
    QToolButton *m_detach = nullptr;
    QPushButton *m_printBill = nullptr;
    QPushButton *m_send = nullptr;
    PaymentButton *m_pay = nullptr;
    velmora::uikit::PressScale *m_sendPress = nullptr;
    velmora::uikit::PressScale *m_payPress = nullptr;
};

} // namespace velmora::pos
