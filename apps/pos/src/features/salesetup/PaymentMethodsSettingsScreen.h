#pragma once

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}

class QGridLayout;

namespace velmora::pos {

class PaymentMethodsService;

struct PaymentMethodsSources
{
    PaymentMethodsService &service;
    // Back to the screen it was opened from (the settings hub).
    std::function<void()> back;
};

// Which payment methods this terminal's payment dialog offers
// ("/settings/payment-methods"): a card with a switch per method of the
// catalogue (two a row), "all" and "cash only" at the top, every change stored at once.
// The one enabled method is locked, so the dialog always offers one.
class PaymentMethodsSettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PaymentMethodsSettingsScreen(PaymentMethodsSources sources, QWidget *parent = nullptr);

private:
    QWidget *methodCard(int index, QWidget *parent);
    void showState();

    PaymentMethodsSources m_sources;
    QWidget *m_cards = nullptr;
    QGridLayout *m_cardsLayout = nullptr;
    velmora::uikit::DataLabel *m_summary = nullptr;
};

} // namespace velmora::pos
