/*
 * Shows the payment form for an existing order or for the current cart, and carries the payment
 * through to its record. Input widgets write into m_figures, and refresh() redraws the form from
 * m_figures, m_inputs, m_busy and m_error. A press on a paying button runs pay(), onPrepared(),
 * for the online bank also onBankResult(), and then record(); each later step is entered from the
 * callback of the one before. m_progress remembers which steps are done, so a press after a
 * failure goes on from there instead of repeating them. Failures end in fail(), which unlocks the
 * form; success closes the dialog with true.
 */
#include "PaymentDialog.h"

#include "PaymentParts.h"
#include "TipSection.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/item.h"
#include "platform/i18n/keys/pay.h"
#include "platform/i18n/keys/payment.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/FlowLayout.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// How long the refusal of a payment method stays on screen, in milliseconds.
constexpr int kNoticeMs = 3000;
// Whole manat amounts. A quick button replaces the tendered amount and does not add to it: 20
// after 50 leaves 20.
constexpr int kQuickAmounts[] = {5, 10, 20, 50, 100};

QLabel *label(QWidget *parent, const QString &name, int size, QFont::Weight weight = QFont::Normal)
{
    auto *l = new DataLabel(parent);
    l->setObjectName(name);
    setTextStyle(l, size, weight);
    return l;
}

QPushButton *keypadButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumSize(AppTheme::kMinTouchSize + 16, AppTheme::kMinTouchSize + 12);
    // Taps on the keypad leave the keyboard focus where it was, so typing in a line edit can go on
    // between taps.
    button->setFocusPolicy(Qt::NoFocus);
    setTextStyle(button, 22, QFont::DemiBold);
    return button;
}

} // namespace

// An empty `existingOrder` means that the cart is being paid; later steps test m_existing to tell
// the two cases apart. The constructor builds the widgets, then loads the inputs, then draws, and
// that order matters because takeInputs() and refresh() use the widgets without checking for null.
PaymentDialog::PaymentDialog(AppDialog &dialog, std::optional<OrderEntity> existingOrder,
                             PaymentDialogDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_existing(std::move(existingOrder))
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("paymentDialog"));
    // A child with a name, so that a test can read and run it short.
    m_noticeTimer.setParent(this);
    m_noticeTimer.setObjectName(QStringLiteral("paymentNoticeTimer"));
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    // m_methodNotice does not exist yet at this point. The lambda reads the member when the timer
    // fires, and the timer is first started in chooseMethod(), after buildForm() has made the
    // label.
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { m_methodNotice->hide(); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 12, 20, 12);
    root->setSpacing(10);
    root->addWidget(buildHeader());
    root->addWidget(hairline(this));
    auto *main = new QHBoxLayout;
    main->setSpacing(16);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    main->addWidget(scroll, 1);
    main->addWidget(buildKeypad());
    root->addLayout(main, 1);
    root->addWidget(hairline(this));
    root->addWidget(buildBottomBar());

    // Set before the first resetTendered(), so that the amount offered at opening is already
    // worked out for the order and not for the cart.
    if (m_existing) {
        m_figures.forOrder = true;
        m_figures.orderTotal = m_existing->totalAmount();
        m_figures.orderPaid = m_existing->paidAmount();
    }
    // This handler itself leaves the tendered text alone: a change of cart, settings or sign-in
    // updates the figures and the display, while the discount and tip handlers also call
    // resetTendered().
    connect(m_deps.inputs.get(), &PaymentInputsSource::changed, this, [this] {
        takeInputs();
        refresh();
    });
    // The figures must be filled before the tendered amount is derived from them. The separate
    // refresh() is needed because resetTendered() triggers no redraw when the text is already the
    // right one.
    takeInputs();
    resetTendered();
    refresh();

    // The opener's copy may be behind the store (another payment, a sync).
    if (m_existing && m_deps.actions.readOrder) {
        // The form is usable with the opener's amounts while this read runs. With `this` as
        // context, the callback is dropped if the dialog is destroyed first.
        QCoro::connect(m_deps.actions.readOrder(m_existing->id()), this,
                       [this](const Result<std::optional<OrderEntity>> &read) {
                           // A failed read, or one that finds no order, keeps the amounts the
                           // dialog was opened with.
                           if (!read || !read.value())
                               return;
                           m_fresh = *read.value();
                           m_figures.orderTotal = m_fresh->totalAmount();
                           m_figures.orderPaid = m_fresh->paidAmount();
                           // The sum due may have moved, so the tendered amount goes back to the
                           // full sum and replaces what was entered while the read was running.
                           resetTendered();
                           refresh();
                       });
    }
}

// Keeps pointers to the arrow, the title and the two total lines; their texts are filled in by
// refresh(), as for the other translated labels of this dialog.
QWidget *PaymentDialog::buildHeader()
{
    // The dialog's card pads the header; its arrow closes the dialog.
    const PageTopBar top =
            makePageTopBar(QStringLiteral("payment"), QString(),
                           [this] {
                               // While a payment is under way the arrow does nothing, so it cannot
                               // take the dialog away between two steps. refresh() also disables
                               // it; the test here holds even if a click arrives before that.
                               // Closing with false reports that nothing was paid.
                               if (!m_busy)
                                   m_dialog.closeWith(false);
                           },
                           this, {.margins = QMargins(), .titlePx = 24, .arrowPx = 26});
    QWidget *header = top.bar;
    m_back = top.back;
    m_title = top.title;
    auto *totals = new QVBoxLayout;
    totals->setSpacing(0);
    m_grandTotal = label(header, QStringLiteral("paymentGrandTotal"), 30, QFont::Bold);
    m_grandTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_billLine = label(header, QStringLiteral("paymentBillLine"), 13);
    m_billLine->setProperty("secondary", true);
    m_billLine->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals->addWidget(m_grandTotal);
    totals->addWidget(m_billLine);
    top.line->addLayout(totals);
    return header;
}

// Builds the scrolling column and wires its inputs. Handlers follow one pattern: store the new
// value in m_figures, reset the tendered amount if the sum due depends on that value, then
// refresh.
QWidget *PaymentDialog::buildForm()
{
    // Made without a parent because QScrollArea::setWidget() takes ownership of it.
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);

    // Discount.
    auto *discountHead = new QHBoxLayout;
    m_discountTitle = label(form, QStringLiteral("paymentDiscountTitle"), 16, QFont::DemiBold);
    m_discountAmount = label(form, QStringLiteral("paymentDiscountAmount"), 16, QFont::DemiBold);
    setTextColor(m_discountAmount, AppTheme::color(Semantic::failure));
    discountHead->addWidget(m_discountTitle);
    discountHead->addWidget(m_discountAmount);
    discountHead->addStretch();
    column->addLayout(discountHead);
    m_discountLabel = label(form, QStringLiteral("paymentDiscountLabel"), 13);
    m_discountLabel->setProperty("secondary", true);
    column->addWidget(m_discountLabel);
    auto *discountRow = new QHBoxLayout;
    m_discount = new QLineEdit(form);
    m_discount->setObjectName(QStringLiteral("paymentDiscount"));
    m_discount->setPlaceholderText(QStringLiteral("0"));
    m_discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_discountMoney = new PayChip(QStringLiteral("₼"), form);
    m_discountMoney->setObjectName(QStringLiteral("paymentDiscountMoney"));
    m_discountPercent = new PayChip(QStringLiteral("%"), form);
    m_discountPercent->setObjectName(QStringLiteral("paymentDiscountPercent"));
    discountRow->addWidget(m_discount, 1);
    discountRow->addWidget(m_discountMoney);
    discountRow->addWidget(m_discountPercent);
    column->addLayout(discountRow);
    // The raw text is stored and m_figures interprets it. A discount changes the sum due, so the
    // tendered amount has to follow.
    connect(m_discount, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_figures.discountText = text;
        resetTendered();
        refresh();
    });
    // Switching the unit keeps the typed text and reads it anew: "10" changes from 10 ₼ off to 10
    // % off. The sum due changes with it, hence the reset.
    const auto discountMode = [this](bool percent) {
        m_figures.discountInPercent = percent;
        resetTendered();
        refresh();
    };
    connect(m_discountMoney, &PayChip::clicked, this, [discountMode] { discountMode(false); });
    connect(m_discountPercent, &PayChip::clicked, this, [discountMode] { discountMode(true); });

    // Change.
    m_change = label(form, QStringLiteral("paymentChange"), 18, QFont::Bold);
    setTextColor(m_change, AppTheme::color(Semantic::change));
    column->addWidget(m_change);

    // Tips.
    m_tips = new TipSection(
            m_deps.actions.staff,
            [this](const QList<TipSplit> &shares) { onSharesReported(shares); }, form);
    // Data goes both ways here: refresh() hands the section the bill, the method and the default
    // recipient, and the section reports its shares back through onSharesReported().
    column->addWidget(m_tips);

    // Offline warning.
    auto *offline = new RoundedPanel(AppTheme::color(Semantic::noticeFill), QColor(), 12, form);
    offline->setObjectName(QStringLiteral("paymentOfflineWarning"));
    auto *offlineRow = new QHBoxLayout(offline);
    offlineRow->setContentsMargins(14, 10, 14, 10);
    auto *card = new QLabel(QStringLiteral("💳"), offline);
    setTextStyle(card, 22);
    auto *offlineTexts = new QVBoxLayout;
    m_offlineTitle = label(offline, QStringLiteral("paymentOfflineTitle"), 15, QFont::Bold);
    m_offlineBody = label(offline, QStringLiteral("paymentOfflineBody"), 13);
    m_offlineBody->setWordWrap(true);
    setTextColor(m_offlineTitle, AppTheme::color(Semantic::noticeText));
    setTextColor(m_offlineBody, AppTheme::color(Semantic::noticeText));
    offlineTexts->addWidget(m_offlineTitle);
    offlineTexts->addWidget(m_offlineBody);
    offlineRow->addWidget(card);
    offlineRow->addLayout(offlineTexts, 1);
    m_offline = offline;
    column->addWidget(m_offline);

    // Methods.
    m_methodLabel = label(form, QStringLiteral("paymentMethodLabel"), 15, QFont::DemiBold);
    column->addWidget(m_methodLabel);
    // Stays empty until rebuildMethods() fills it. That method finds this widget through the
    // layout's parentWidget(), so the layout must be installed on it here.
    auto *methods = new QWidget(form);
    m_methodRow = new FlowLayout(methods, 8);
    m_methodRow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(methods);
    m_methodNotice = label(form, QStringLiteral("paymentMethodNotice"), 14, QFont::DemiBold);
    setTextColor(m_methodNotice, AppTheme::color(Semantic::failure));
    m_methodNotice->hide();
    column->addWidget(m_methodNotice);

    // Amount.
    m_amountLabel = label(form, QStringLiteral("paymentAmountLabel"), 15, QFont::DemiBold);
    column->addWidget(m_amountLabel);
    auto *amountRow = new QHBoxLayout;
    m_tendered = new QLineEdit(form);
    m_tendered->setObjectName(QStringLiteral("paymentTendered"));
    m_tendered->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setTextStyle(m_tendered, 18, QFont::DemiBold);
    auto *suffix = new QLabel(QStringLiteral("₼"), form);
    setTextStyle(suffix, 18, QFont::DemiBold);
    amountRow->addWidget(m_tendered, 1);
    amountRow->addWidget(suffix);
    column->addLayout(amountRow);
    // Typing, the quick buttons, the keypad and resetTendered() all arrive here. This keeps
    // m_figures.tendered equal to what the field shows, and pressKey() relies on that.
    connect(m_tendered, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_figures.tendered = text;
        refresh();
    });
    auto *quick = new QHBoxLayout;
    for (int amount : kQuickAmounts) {
        auto *button =
                makeButton(ButtonRole::secondary, QStringLiteral("paymentQuick%1").arg(amount),
                           QString::number(amount) + QStringLiteral(" ₼"), form);
        connect(button, &QPushButton::clicked, this,
                [this, amount] { setTendered(QString::number(amount)); });
        quick->addWidget(button);
        m_quickButtons.append(button);
    }
    m_fullAmount =
            makeButton(ButtonRole::secondary, QStringLiteral("paymentFullAmount"), QString(), form);
    // The sum is worked out at the click, so it includes the discount and tips as they stand then.
    connect(m_fullAmount, &QPushButton::clicked, this, [this] { resetTendered(); });
    quick->addWidget(m_fullAmount);
    quick->addStretch();
    column->addLayout(quick);

    // Error.
    m_errorLabel = label(form, QStringLiteral("paymentError"), 15, QFont::DemiBold);
    m_errorLabel->setWordWrap(true);
    setTextColor(m_errorLabel, AppTheme::color(Semantic::failure));
    column->addWidget(m_errorLabel);
    column->addStretch();
    return form;
}

// The keypad has no value of its own. It edits the text of the tendered field, and its display is
// redrawn from m_figures.tendered by refresh().
QWidget *PaymentDialog::buildKeypad()
{
    auto *panel = new RoundedPanel(AppTheme::color(Semantic::darkPanel), QColor(), 16, this);
    panel->setObjectName(QStringLiteral("paymentKeypad"));
    panel->setFixedWidth(PaymentStyle::kKeypadWidth);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    m_keypadLabel = label(panel, QStringLiteral("keypadLabel"), 14, QFont::DemiBold);
    setTextColor(m_keypadLabel, AppTheme::color(Semantic::onColour));
    m_keypadDisplay = label(panel, QStringLiteral("keypadDisplay"), 34, QFont::Bold);
    m_keypadDisplay->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(m_keypadDisplay, AppTheme::color(Semantic::onColour));
    column->addWidget(m_keypadLabel);
    column->addWidget(m_keypadDisplay);

    auto *tools = new QHBoxLayout;
    auto *clear = keypadButton(QStringLiteral("C"), QStringLiteral("keypadClear"), panel);
    connect(clear, &QPushButton::clicked, this, [this] { setTendered(QString()); });
    m_keypadFull = keypadButton(QString(), QStringLiteral("keypadFull"), panel);
    setTextStyle(m_keypadFull, 15, QFont::DemiBold);
    connect(m_keypadFull, &QPushButton::clicked, this, [this] { resetTendered(); });
    tools->addWidget(clear);
    tools->addWidget(m_keypadFull, 1);
    column->addLayout(tools);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    const QString keys[4][3] = {{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")},
                                {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")},
                                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                                {QStringLiteral("."), QStringLiteral("0"), QStringLiteral("⌫")}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QString key = keys[r][c];
            // Symbols get spelled-out object names and digits get their own: "⌫" gives keypadBack,
            // "." gives keypadPoint and "7" gives keypadKey7.
            const QString name = key == QStringLiteral("⌫")
                    ? QStringLiteral("keypadBack")
                    : (key == QStringLiteral(".") ? QStringLiteral("keypadPoint")
                                                  : QStringLiteral("keypadKey") + key);
            auto *button = keypadButton(key, name, panel);
            connect(button, &QPushButton::clicked, this, [this, key] { pressKey(key); });
            grid->addWidget(button, r, c);
        }
    }
    column->addLayout(grid);
    column->addStretch();
    m_apply = new QPushButton(panel);
    m_apply->setObjectName(QStringLiteral("keypadApply"));
    m_apply->setMinimumHeight(64);
    m_apply->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    setTextStyle(m_apply, 18, QFont::Bold);
    // The same action as the complete-and-print button of the bottom bar: it pays and asks for a
    // receipt.
    connect(m_apply, &QPushButton::clicked, this, [this] { pay(true); });
    column->addWidget(m_apply);
    return panel;
}

// Creates the buttons for each state of the dialog at once. refresh() decides which of them are
// visible, depending on m_busy and on the permission to accept payments.
QWidget *PaymentDialog::buildBottomBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    m_noPermission = label(bar, QStringLiteral("paymentNoPermission"), 14, QFont::DemiBold);
    m_noPermission->setWordWrap(true);
    setTextColor(m_noPermission, AppTheme::color(Semantic::failure));
    row->addWidget(m_noPermission, 1);
    row->addStretch();
    m_cancel = makeButton(ButtonRole::secondary, QStringLiteral("paymentCancel"), QString(), bar);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            m_dialog.closeWith(false);
    });
    row->addWidget(m_cancel);
    m_busyMark = makeBusyBar(QSize(160, 0), bar);
    m_busyMark->setObjectName(QStringLiteral("paymentBusy"));
    row->addWidget(m_busyMark);
    m_complete =
            makeButton(ButtonRole::secondary, QStringLiteral("paymentComplete"), QString(), bar);
    connect(m_complete, &QPushButton::clicked, this, [this] { pay(false); });
    row->addWidget(m_complete);
    m_completeAndPrint = makeButton(ButtonRole::primary, QStringLiteral("paymentCompleteAndPrint"),
                                    QString(), bar);
    connect(m_completeAndPrint, &QPushButton::clicked, this, [this] { pay(true); });
    row->addWidget(m_completeAndPrint);
    m_printOnly =
            makeButton(ButtonRole::primary, QStringLiteral("paymentPrintOnly"), QString(), bar);
    m_printOnly->setIcon(AppIcons::named(QStringLiteral("print")).icon(AppTheme::onControl()));
    connect(m_printOnly, &QPushButton::clicked, this, [this] { m_dialog.closeWith(false); });
    row->addWidget(m_printOnly);
    for (QPushButton *button : {m_cancel, m_complete, m_completeAndPrint, m_printOnly})
        button->setMinimumHeight(AppTheme::kMinTouchSize + 8);
    return bar;
}

// Copies the source's current inputs and the amounts derived from them into the figures. It does
// not redraw, so the caller has to call refresh() afterwards.
void PaymentDialog::takeInputs()
{
    m_inputs = m_deps.inputs->current();
    m_figures.cartTotal = m_inputs.cart.total();
    m_figures.cartSubtotal = m_inputs.cart.subtotal();
    m_figures.serviceChargePercent = m_inputs.settings.serviceChargePercent;
    // A cart without a delivery fee counts as a fee of 0.
    m_figures.cartDeliveryFee = m_inputs.cart.deliveryFee.value_or(0.0);
    // The chips are recreated only when the list of methods differs. Other input changes keep the
    // existing widgets, which refresh() then updates.
    if (m_inputs.methods != m_shownMethods)
        rebuildMethods();
}

void PaymentDialog::rebuildMethods()
{
    // The chips are deleted before the list is cleared, because the list holds plain pointers and
    // would otherwise lose them while they still stand in the row.
    for (PayChip *chip : std::as_const(m_methodChips))
        delete chip;
    m_methodChips.clear();
    m_shownMethods = m_inputs.methods;
    for (const QString &code : std::as_const(m_shownMethods)) {
        const PaymentMethodLook look = paymentMethodLook(code);
        auto *chip = new PayChip(look.emoji + QLatin1Char(' ') + look.label,
                                 m_methodRow->parentWidget());
        chip->setObjectName(QStringLiteral("paymentMethod_") + code);
        // refresh() reads the code back from this property to choose, dim and relabel the chip, so
        // no second list has to be kept in step with the chips.
        chip->setProperty("methodCode", code);
        connect(chip, &PayChip::clicked, this, [this, code] { chooseMethod(code); });
        m_methodRow->addWidget(chip);
        m_methodChips.append(chip);
    }
}

// Without a connection only cash is accepted. Another method is refused with a short notice, and
// the method chosen before stays in force.
void PaymentDialog::chooseMethod(const QString &code)
{
    if (!online() && code != kCashMethod) {
        m_methodNotice->setText(paymentMethodLook(code).label + QLatin1Char(' ')
                                + t(tr::paymentMethodNeedsInternetSuffix));
        m_methodNotice->show();
        // Starting a running timer begins its interval again, so a second refused tap shows its
        // notice for the full time.
        m_noticeTimer.start();
        return;
    }
    m_figures.method = code;
    refresh();
}

// Tips are part of the sum to collect, so new shares move the tendered amount as well as the
// display.
void PaymentDialog::onSharesReported(const QList<TipSplit> &shares)
{
    m_figures.tips = shares;
    resetTendered();
    refresh();
}

void PaymentDialog::setTendered(const QString &text)
{
    // With equal text nothing is emitted and nothing is redrawn. Callers that changed other
    // figures must therefore call refresh() themselves.
    if (m_tendered->text() == text)
        return;
    m_tendered->setText(text); // textChanged takes it into the figures
}

// Sets the tendered amount to exactly the sum due. Call it after changing the figures, since it
// reads grandTotal() at that moment.
void PaymentDialog::resetTendered()
{
    setTendered(Money::format(m_figures.grandTotal()));
}

// Takes the present text, lets applyKeypadKey() work out the text after the key, and writes that
// back to the field, which passes it on to the figures.
void PaymentDialog::pressKey(const QString &key)
{
    setTendered(applyKeypadKey(m_figures.tendered, key));
}

// Brings the widgets in line with the present state, whatever changed. Code that alters m_figures,
// m_inputs, m_busy or m_error has to end here, directly or through fail(), or the form shows old
// values.
void PaymentDialog::refresh()
{
    const bool permitted = m_inputs.auth.canAcceptPayment();
    const bool cash = m_figures.isCash();

    m_back->setToolTip(t(tr::payGoBack));
    m_back->setEnabled(!m_busy);
    m_title->setText(t(tr::posPayment));
    m_discountTitle->setText(t(tr::paymentDiscountTitle));
    m_noPermission->setText(QStringLiteral("🔒 ") + t(tr::paymentNoPermission));
    m_printOnly->setText(t(tr::paymentPrintOnly));
    m_grandTotal->setText(manatText(m_figures.grandTotal()));
    const double tipTotal = m_figures.tipTotal();
    // The split into bill and tips appears only when there are tips.
    m_billLine->setVisible(tipTotal > 0);
    m_billLine->setText(t(tr::paymentBillPrefix) + QStringLiteral(": ")
                        + Money::format(m_figures.billAfterDiscount()) + QStringLiteral(" ₼ + 💰 ")
                        + Money::format(tipTotal) + QStringLiteral(" ₼"));

    const double discount = m_figures.discount();
    m_discountAmount->setVisible(discount > 0);
    m_discountAmount->setText(QStringLiteral("− ") + manatText(discount));
    m_discountLabel->setText(
            t(tr::paymentDiscountTitle)
            + (m_figures.discountInPercent ? QStringLiteral(" %") : QStringLiteral(" ₼")));
    m_discountMoney->setChosen(!m_figures.discountInPercent);
    m_discountPercent->setChosen(m_figures.discountInPercent);

    const double change = m_figures.change();
    // Change is shown for cash alone, and only when there is some to give back.
    m_change->setVisible(cash && change > 0);
    m_change->setText(t(tr::paymentReturnToCustomer) + QLatin1Char(' ') + manatText(change));

    // The default recipient: the order's waiter, else whoever is signed in.
    std::optional<QString> recipientId = m_inputs.auth.userId;
    std::optional<QString> recipientName = m_inputs.auth.userName;
    // An empty waiter id counts as no waiter. Id and name are replaced together, so the tip
    // section does not get one person's id with another's name.
    if (m_existing && m_existing->waiterId() && !m_existing->waiterId()->isEmpty()) {
        recipientId = m_existing->waiterId();
        recipientName = m_existing->waiterName();
    }
    m_tips->setInputs(m_figures.bill(), m_figures.method, recipientId, recipientName);

    m_offline->setVisible(!online());
    m_offlineTitle->setText(t(tr::paymentOfflineWarningTitle));
    m_offlineBody->setText(t(tr::paymentOfflineWarningBody));
    m_methodLabel->setText(t(tr::paymentMethodLabel));
    for (PayChip *chip : std::as_const(m_methodChips)) {
        const QString code = chip->property("methodCode").toString();
        const PaymentMethodLook look = paymentMethodLook(code);
        chip->setText(look.emoji + QLatin1Char(' ') + look.label);
        chip->setChosen(code == m_figures.method);
        // The same condition as in chooseMethod(). Keep the two alike, or a chip will look
        // available and then be refused, or the reverse.
        chip->setDimmed(!online() && code != kCashMethod);
        // The text may have become wider or narrower, so the layout is told to ask for the chip's
        // size again.
        chip->updateGeometry();
    }

    m_amountLabel->setText(t(cash ? tr::paymentCustomerGave : tr::paymentAmountLabel));
    m_fullAmount->setText(t(tr::paymentFullAmount));
    // An error stays visible through later edits. It goes away when a press on a paying button
    // gets past the checks in pay(), or is replaced by a newer message.
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error ? QStringLiteral("⚠ ") + *m_error : QString());

    m_keypadLabel->setText(t(cash ? tr::payCustomerGave : tr::payAmountLabel));
    // A cleared amount is displayed as 0, while the figures keep the empty text.
    m_keypadDisplay->setText(
            (m_figures.tendered.isEmpty() ? QStringLiteral("0") : m_figures.tendered)
            + QStringLiteral(" ₼"));
    m_keypadFull->setText(t(tr::payFullAmount));
    m_apply->setText(t(tr::payApplyPayment2));
    m_apply->setEnabled(permitted && !m_busy);

    m_noPermission->setVisible(!permitted);
    m_cancel->setText(t(tr::commonCancel));
    m_cancel->setEnabled(!m_busy);
    m_busyMark->setVisible(m_busy);
    m_complete->setText(t(tr::payComplete));
    m_completeAndPrint->setText(t(tr::paymentCompleteAndPrint));
    // Three states: while busy, none of these three buttons is visible and the busy bar is; with
    // permission, the two paying buttons are; without it, the print-only button takes their place.
    // The keypad's apply button stays visible and is merely disabled.
    m_complete->setVisible(!m_busy && permitted);
    m_completeAndPrint->setVisible(!m_busy && permitted);
    m_printOnly->setVisible(!m_busy && !permitted);
    // A cart that is not yet an order leaves this button disabled.
    m_printOnly->setEnabled(m_existing.has_value());
}

// Starts or resumes a payment. The checks that can refuse it come before m_busy is set, so a
// refusal leaves the form open for correction. After that, m_busy blocks a second press until
// fail() clears it.
void PaymentDialog::pay(bool printReceipt)
{
    if (m_busy || !m_inputs.auth.canAcceptPayment())
        return;
    // A copy fixed for this press. It is handed from step to step, so inputs that change while a
    // step is running do not alter the amount, the tips or the method of this payment.
    const PaymentFigures figures = m_figures;
    if (const auto refused = figures.refusal()) {
        m_error = t(*refused);
        refresh();
        return;
    }
    // As with line discounts, more than a fifth of the bill is a manager's call.
    if (figures.discountNeedsManager() && !m_inputs.auth.isManager()) {
        m_error = t(tr::itemDiscountManagerNeeded);
        refresh();
        return;
    }
    m_busy = true;
    m_error.reset();
    const AuthState auth = m_inputs.auth;
    // m_busy is already set here, so leaving has to go through fail(), which clears it again.
    if (!auth.isSignedIn()) {
        fail(t(tr::paymentNotLoggedIn));
        return;
    }
    // Shows the busy bar and hides the paying buttons before the asynchronous work begins.
    refresh();

    PrepareRequest request;
    // An order left by an earlier press comes first, so a retry does not create a second one from
    // the cart. If neither order is there, the request carries just the cart to make one from.
    request.order = m_progress.order ? m_progress.order : m_existing;
    request.cart = m_inputs.cart;
    request.staffId = auth.userId.value_or(QString());
    request.staffName = auth.userName.value_or(QString());
    request.tenantId = auth.tenantId.value_or(QString());
    request.serviceCharge = figures.serviceCharge();
    // A discount applied by an earlier press is not applied again.
    const double discount = figures.discount();
    // Only the difference is asked for. If an earlier press applied 5 ₼ and the figures now say 8
    // ₼, 3 ₼ is requested; if they still say 5 ₼, nothing is.
    if (discount > 0 && !Money::equal(discount, m_progress.discountApplied)
        && discount > m_progress.discountApplied)
        request.discountToApply = discount - m_progress.discountApplied;
    QCoro::connect(preparePaymentOrder(m_deps.actions, std::move(request)), this,
                   [this, figures, printReceipt](const PrepareOutcome &outcome) {
                       onPrepared(outcome, figures, printReceipt);
                   });
}

// Stores what the preparation achieved before looking at its failure, because a failed one may
// still have created the order or applied the discount. Losing that would make the next press do
// it twice.
void PaymentDialog::onPrepared(const PrepareOutcome &outcome, const PaymentFigures &figures,
                               bool print)
{
    if (outcome.order)
        m_progress.order = outcome.order;
    m_progress.orderCreated = m_progress.orderCreated || outcome.created;
    // Adds up over the presses: 5 ₼ and then a further 3 ₼ make 8 ₼, the value pay() compares the
    // discount with.
    m_progress.discountApplied += outcome.discountApplied;
    if (outcome.failure) {
        fail(*outcome.failure);
        return;
    }
    // Once the bank has been paid, a retry skips this branch and goes straight to record(), so the
    // guest is not charged again.
    if (figures.method == kOnlineBankMethod && !m_progress.bankPaid) {
        // Relies on an outcome without failure having delivered an order, now or on an earlier
        // press; the optional is not checked.
        const OrderEntity &order = *m_progress.order;
        // The bank collects the tips too: their shares are paid by this method.
        m_deps.actions.onlineBank(this, serverOrderId(order), orderNumberOf(order),
                                  m_inputs.auth.tenantId.value_or(QString()), figures.grandTotal(),
                                  [guard = QPointer<PaymentDialog>(this), figures,
                                   print](std::optional<PashaBankResult> result) {
                                      // The bank's answer can come after this dialog is gone. The
                                      // QPointer is null by then and the answer is dropped. Until
                                      // an answer arrives, m_busy keeps the form locked.
                                      if (guard)
                                          guard->onBankResult(result, figures, print);
                                  });
        return;
    }
    record(figures, print);
}

void PaymentDialog::onBankResult(const std::optional<PashaBankResult> &result,
                                 const PaymentFigures &figures, bool print)
{
    // No result at all is treated like a failed one; only an explicit cancellation has its own
    // message.
    if (!result || result->status != PashaBankResultStatus::success) {
        fail(result && result->status == PashaBankResultStatus::cancelled
                     ? t(tr::paymentBankCancelled)
                     : t(tr::paymentBankFailed));
        return;
    }
    // Noted before record() runs: if recording then fails, the next press still knows that the
    // money was taken and under which reference.
    m_progress.bankPaid = true;
    m_progress.bankReference = result->transactionId;
    record(figures, print);
}

// Sends what is still to be done for the order: kitchen, payment, tips and receipt. It needs
// m_progress.order to be set, which both of its callers ensure.
void PaymentDialog::record(const PaymentFigures &figures, bool print)
{
    const OrderEntity &order = *m_progress.order;
    // Made once and kept, so a retry names the same tip entry as the first try.
    if (!m_progress.tipClientId && !figures.tips.isEmpty())
        m_progress.tipClientId = tipEntryClientId(order);
    RecordRequest request;
    request.order = order;
    // An existing order is not sent from here. An order made from the cart is sent, and not again
    // once an earlier try has managed it.
    request.sendToKitchen = !m_existing && !m_progress.kitchenSent;
    // The id comes from m_progress and is not changed between tries, so a repeated request carries
    // the same one.
    request.paymentId = m_progress.paymentId;
    // Once the bank has taken the money, the payment is the bank's.
    request.method = m_progress.bankPaid ? kOnlineBankMethod : figures.method;
    // If recording fails after a bank payment and the cashier then chooses cash, the next press
    // still records the online bank with its reference.
    request.reference = m_progress.bankPaid ? m_progress.bankReference : std::nullopt;
    // Without the tips, which travel separately in request.tips; the bank, in contrast, is asked
    // for grandTotal().
    request.amount = figures.paymentAmount();
    request.recordPayment = !m_progress.paymentRecorded;
    request.tipClientId = m_progress.tipClientId.value_or(QString());
    request.tips = figures.tips;
    request.queueTips = !m_progress.tipsQueued;
    // Hardware and network state are read at this moment and not taken from m_inputs, since the
    // wait for the bank may have been long.
    request.hardware = m_deps.inputs->hardware();
    request.networkUp = m_deps.inputs->networkUp();
    request.printReceipt = print;
    request.settings = m_inputs.settings;
    QCoro::connect(recordPayment(m_deps.actions, std::move(request)), this,
                   [this](const RecordOutcome &outcome) {
                       // Finished parts are noted before the failure is looked at. If the payment
                       // was recorded but queueing the tips failed, the next press sends
                       // recordPayment as false and queueTips as true.
                       m_progress.kitchenSent = m_progress.kitchenSent || outcome.kitchenSent;
                       m_progress.paymentRecorded =
                               m_progress.paymentRecorded || outcome.paymentRecorded;
                       m_progress.tipsQueued = m_progress.tipsQueued || outcome.tipsQueued;
                       if (outcome.failure) {
                           fail(*outcome.failure);
                           return;
                       }
                       // The cart is emptied only after the recording has succeeded, and only when
                       // it was the cart that was paid. Until then a retry still finds its
                       // contents.
                       if (!m_existing && m_deps.actions.clearCart)
                           m_deps.actions.clearCart();
                       // m_busy stays set, so no further press gets through while the dialog
                       // closes.
                       m_dialog.closeWith(true);
                   });
}

// The common way out for a step that failed. It leaves m_progress untouched, which is what allows
// the next press to resume.
void PaymentDialog::fail(const QString &message)
{
    m_busy = false;
    m_error = message;
    refresh();
}

// Opens the dialog over the window of `context`. `done` gets true after a completed payment and
// false when the dialog was left by the arrow or by Cancel.
void showPaymentDialog(QWidget *context, std::optional<OrderEntity> existingOrder,
                       std::function<void(std::optional<bool>)> done, PaymentDialogDeps deps)
{
    auto builder = [existingOrder = std::move(existingOrder),
                    chosen = std::move(deps)](AppDialog &dialog) -> QWidget * {
        // The lambda is not mutable, so the captured order and dependencies are copied into the
        // dialog and not moved out of the builder.
        auto *modal = new PaymentDialog(dialog, existingOrder, chosen);
        return modal;
    };
    openAppDialogOf<bool>(
            builder, context,
            [done = std::move(done)](std::optional<bool> paid) {
                // `done` may be empty for a caller that does not need the answer; calling an empty
                // std::function would throw.
                if (done)
                    done(paid);
            },
            false, AppDialog::Placement::fullWindow);
}

} // namespace velmora::pos
