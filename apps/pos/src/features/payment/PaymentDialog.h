#pragma once

#include "features/payment/PaymentFigures.h"
#include "features/payment/PaymentDialogDeps.h"
#include "features/payment/PaymentRun.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class FlowLayout;
}

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class PayChip;
class TipSection;

// The payment window: the bill of the cart (which becomes an order) or of an
// existing order's remainder, an order discount, tips, the payment method and
// the cash tendered on a keypad. It pays the whole remainder in one payment.
// Opened full-window and not dismissible from outside, so a stray tap cannot
// drop a payment under way.
class PaymentDialog : public QWidget
{
    Q_OBJECT
public:
    PaymentDialog(velmora::uikit::AppDialog &dialog, std::optional<OrderEntity> existingOrder,
                  PaymentDialogDeps deps, QWidget *parent = nullptr);

    const PaymentFigures &figures() const { return m_figures; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_error; }
    const PaymentProgress &progress() const { return m_progress; }

    // One payment: with the receipt or without it.
    void pay(bool printReceipt);
    void pressKey(const QString &key);

private:
    QWidget *buildHeader();
    QWidget *buildForm();
    QWidget *buildKeypad();
    QWidget *buildBottomBar();
    void rebuildMethods();
    void takeInputs();
    void refresh();
    void setTendered(const QString &text);
    void resetTendered();
    void chooseMethod(const QString &code);
    void onSharesReported(const QList<velmora::orders::TipSplit> &shares);
    void onPrepared(const PrepareOutcome &outcome, const PaymentFigures &figures, bool print);
    void onBankResult(const std::optional<PashaBankResult> &result, const PaymentFigures &figures,
                      bool print);
    void record(const PaymentFigures &figures, bool print);
    void fail(const QString &message);
    bool online() const
    {
        return m_inputs.connection == velmora::platform::ConnectionStatus::online;
    }

    velmora::uikit::AppDialog &m_dialog;
    std::optional<OrderEntity> m_existing;
    std::optional<OrderEntity> m_fresh;
    PaymentDialogDeps m_deps;
    PaymentInputs m_inputs;
    PaymentFigures m_figures;
    PaymentProgress m_progress;
    bool m_busy = false;
    std::optional<QString> m_error;
    QStringList m_shownMethods;
    QTimer m_noticeTimer;

    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_grandTotal = nullptr;
    QLabel *m_billLine = nullptr;
    QLabel *m_discountTitle = nullptr;
    QLabel *m_discountAmount = nullptr;
    QLabel *m_discountLabel = nullptr;
    QLineEdit *m_discount = nullptr;
    PayChip *m_discountMoney = nullptr;
    PayChip *m_discountPercent = nullptr;
    QLabel *m_change = nullptr;
    TipSection *m_tips = nullptr;
    QWidget *m_offline = nullptr;
    QLabel *m_offlineTitle = nullptr;
    QLabel *m_offlineBody = nullptr;
    QLabel *m_methodLabel = nullptr;
    velmora::uikit::FlowLayout *m_methodRow = nullptr;
    QList<PayChip *> m_methodChips;
    QLabel *m_methodNotice = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLineEdit *m_tendered = nullptr;
    QList<QPushButton *> m_quickButtons;
    QPushButton *m_fullAmount = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_keypadLabel = nullptr;
    QLabel *m_keypadDisplay = nullptr;
    QPushButton *m_keypadFull = nullptr;
    QPushButton *m_apply = nullptr;
    QLabel *m_noPermission = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_busyMark = nullptr;
    QPushButton *m_complete = nullptr;
    QPushButton *m_completeAndPrint = nullptr;
    QPushButton *m_printOnly = nullptr;
};

// Opens the payment window over the window of `context`, for the cart when
// `existingOrder` is none. `done` gets true after a payment, false after
// back, cancel or "print the bill", none when the window went away otherwise
// (only while `context` lives). The program passes `livePaymentDialogDeps`,
// tests their own.
void showPaymentDialog(QWidget *context, std::optional<OrderEntity> existingOrder,
                       std::function<void(std::optional<bool>)> done, PaymentDialogDeps deps);

} // namespace velmora::pos
