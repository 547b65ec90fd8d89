/*
 * Takes one discount for the whole cart and writes it to the lines as a percent.
 * showCartDiscountDialog turns away an empty cart or one with redeemed points, takes the subtotal
 * once and opens the dialog with it. The widget holds the chosen mode, the typed text and the last
 * error; typing only refreshes the line under the field, and Apply settles the percent and the
 * permission. The percent comes back as the dialog's closing value, and only then does
 * applyToEveryLine touch the cart.
 */
#include "CartDiscountDialog.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/item.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/WidgetHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using CartDiscountInput::Mode;

namespace {

// Serves both as the field's right text margin and as the width of the sign laid over it, so typed
// digits leave room for "%" or "₼".
constexpr int kFieldSuffixWidth = 28;

// The button starts without a label or icon: refresh() sets both, as the label follows the
// language and the icon colour follows the selected mode.
QPushButton *modeButton(const char *name, QWidget *parent)
{
    auto *button = makeChip(QString::fromLatin1(name), QString(), parent);
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    return button;
}

// Every line gets the percent, first to last, over whatever discount it had.
// Redeemed points own the lines' discount until the redemption is cancelled.
void applyToEveryLine(QWidget *context, CartNotifier &cart, double percent)
{
    // Asked again here although the opening asked it too: the answer arrives later, and points
    // redeemed in between must still block the write.
    if (cart.state().redeemedPoints > 0.0) {
        TopToast::showSnack(
                context,
                SnackBar{t(tr::cartPointsDiscountActive), AppTheme::color(Semantic::warning)});
        return;
    }
    // Counted once before the loop, which holds as long as applying a discount neither adds nor
    // removes a line; three lines give positions 0, 1 and 2.
    const int lines = int(cart.state().items.size());
    for (int index = 0; index < lines; ++index)
        cart.applyDiscountToItem(index, percent);
}

} // namespace

CartDiscountDialog::CartDiscountDialog(AppDialog &dialog, double subtotal,
                                       std::function<bool()> isManager, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_subtotal(subtotal)
    , m_isManager(std::move(isManager))
{
    setObjectName(QStringLiteral("cartDiscountDialog"));
    setMinimumWidth(400);
    setMaximumWidth(460);
    // Made first so that it is the first control of the focus chain: the dialog
    // opens with the keyboard in the amount.
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("discountAmount"));
    m_amount->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setTextMargins(0, 0, kFieldSuffixWidth, 0);
    m_suffix = new QLabel(m_amount);
    m_suffix->setObjectName(QStringLiteral("discountSuffix"));
    m_suffix->setProperty("secondary", true);
    m_suffix->setAlignment(Qt::AlignCenter);
    m_suffix->setFixedWidth(kFieldSuffixWidth);
    auto *inField = new QHBoxLayout(m_amount);
    inField->setContentsMargins(0, 0, 6, 0);
    inField->addStretch();
    inField->addWidget(m_suffix);
    // Any edit drops the last error and brings the preview back. The handler writes to
    // m_underField, which is made further down, so the amount must not be given a text before
    // that.
    connect(m_amount, &QLineEdit::textChanged, this, [this] {
        m_error.reset();
        showUnderField();
    });

    DialogScaffold scaffold(*this, m_dialog,
                            {.margins = {24, 20, 24, 20},
                             .spacing = 14,
                             .titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .actionSpacing = 12});
    m_title = scaffold.setTitle(QString(), QStringLiteral("discountTitle"));
    QVBoxLayout *column = scaffold.body();

    auto *modes = new QHBoxLayout;
    modes->setSpacing(10);
    m_percentMode = modeButton("discountModePercent", this);
    connect(m_percentMode, &QPushButton::clicked, this, [this] { selectMode(Mode::percent); });
    modes->addWidget(m_percentMode, 1);
    m_manatMode = modeButton("discountModeManat", this);
    connect(m_manatMode, &QPushButton::clicked, this, [this] { selectMode(Mode::manat); });
    modes->addWidget(m_manatMode, 1);
    column->addLayout(modes);

    m_billTotal = new QLabel(this);
    m_billTotal->setObjectName(QStringLiteral("discountBillTotal"));
    m_billTotal->setProperty("secondary", true);
    setTextStyle(m_billTotal, 14);
    column->addWidget(m_billTotal);

    column->addWidget(m_amount);
    m_underField = new QLabel(this);
    m_underField->setObjectName(QStringLiteral("discountUnderField"));
    m_underField->setWordWrap(true);
    setTextStyle(m_underField, 14);
    column->addWidget(m_underField);

    // Cancel closes the dialog by itself. Apply is a plain action: its click runs apply(), which
    // closes only with a percent that was read and permitted.
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("discountCancel"),
                                         QString(), std::nullopt, 1);
    m_apply =
            scaffold.addAction(ButtonRole::primary, QStringLiteral("discountApply"), QString(), 1);
    for (QPushButton *button : {m_cancel, m_apply})
        button->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_apply, &QPushButton::clicked, this, &CartDiscountDialog::apply);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &CartDiscountDialog::refresh);
    // Fills in all the texts left empty above, so it has to come after the last widget is made.
    refresh();
}

void CartDiscountDialog::selectMode(Mode mode)
{
    // Set before the clear, because clearing typed text fires textChanged and the preview it draws
    // reads the mode.
    m_mode = mode;
    // The amount meant something else in the other mode.
    m_amount->clear();
    // Clearing an already empty field sends no textChanged, so the error is dropped here as well.
    m_error.reset();
    refresh();
}

void CartDiscountDialog::apply()
{
    const auto resolved = CartDiscountInput::resolvePercent(m_mode, m_amount->text(), m_subtotal);
    // An error keeps the dialog open with its reason under the field. Past this branch the result
    // holds the percent, which std::get below relies on.
    if (const auto *error = std::get_if<CartDiscountInput::Error>(&resolved)) {
        m_error = *error;
        showUnderField();
        return;
    }
    const double percent = std::get<double>(resolved);
    // The manager question is put only for a percent that needs one, and at the moment of Apply. A
    // refusal leaves the amount in the field, so a smaller one can be tried.
    if (CartDiscountInput::needsManager(percent) && !m_isManager()) {
        TopToast::showSnack(
                this,
                SnackBar{t(tr::itemDiscountManagerNeeded), AppTheme::color(Semantic::warning)});
        return;
    }
    // The value must be a double, the type showCartDiscountDialog opens the dialog for.
    m_dialog.closeWith(QVariant(percent));
}

// Runs at construction, on a mode change and on a language change. It leaves the typed amount
// alone, so switching the language loses no input.
void CartDiscountDialog::refresh()
{
    m_title->setText(t(tr::cartDiscountTitle));
    m_percentMode->setText(t(tr::cartModeFaiz));
    m_manatMode->setText(t(tr::cartModeManat));
    // Selection compares two answers: in manat mode the percent button gives false (true == false)
    // and the manat button gives true (false == false).
    for (QPushButton *button : {m_percentMode, m_manatMode}) {
        // The selected mode is filled, the other outlined.
        const bool selected = (button == m_percentMode) == (m_mode == Mode::percent);
        button->setIcon(AppIcons::named(button == m_percentMode ? QStringLiteral("percent")
                                                                : QStringLiteral("payments"))
                                .icon(selected ? AppTheme::onControl() : AppTheme::controlText()));
        setChipChosen(button, selected);
    }
    m_billTotal->setText(t(tr::cartBillTotal) + QStringLiteral(": ") + Money::format(m_subtotal)
                         + QStringLiteral(" ₼"));
    const bool percent = m_mode == Mode::percent;
    m_amount->setPlaceholderText(percent ? QStringLiteral("0-100") : QStringLiteral("0.00"));
    m_suffix->setText(percent ? QStringLiteral("%") : QStringLiteral("₼"));
    m_cancel->setText(t(tr::commonCancelShort));
    m_apply->setText(t(tr::commonApply));
    showUnderField();
}

// An error takes the place of the preview until the text or the mode changes. Its text is built
// from the stored error each time, so it follows the language.
void CartDiscountDialog::showUnderField()
{
    if (m_error) {
        m_underField->setText(
                CartDiscountInput::errorText(*m_error, m_subtotal, translationsProvider().state()));
        setTextColor(m_underField, AppTheme::color(Semantic::danger));
    } else {
        m_underField->setText(CartDiscountInput::preview(m_mode, m_amount->text(), m_subtotal));
        setTextColor(m_underField, AppTheme::textSecondary());
    }
}

void showCartDiscountDialog(QWidget *context, CartNotifier &holder, std::function<bool()> isManager)
{
    const CartState &cart = holder.state();
    if (cart.isEmpty()) {
        TopToast::showSnack(context, SnackBar{t(tr::posCartEmpty)});
        return;
    }
    if (cart.redeemedPoints > 0.0) {
        TopToast::showSnack(
                context,
                SnackBar{t(tr::cartPointsDiscountActive), AppTheme::color(Semantic::warning)});
        return;
    }
    // Kept as a plain number, so amounts in manat are measured against the subtotal at opening
    // even if the cart changes meanwhile.
    const double subtotal = cart.subtotal();
    QPointer<QWidget> place(context);
    openAppDialogOf<double>(
            [subtotal, isManager = std::move(isManager)](AppDialog &dialog) -> QWidget * {
                return new CartDiscountDialog(dialog, subtotal, isManager);
            },
            context,
            // Answered only while `context`, and so the page holding the cart, lives.
            [place, &holder](std::optional<double> percent) {
                // Tests whether there is an answer, not its size: a percent of 0 still goes to the
                // lines and replaces their discounts, while closing without an answer writes
                // nothing.
                if (percent && place)
                    applyToEveryLine(place, holder, *percent);
            });
}

} // namespace velmora::pos
