/*
 * Lets the cashier choose how many loyalty points to spend on the cart. showRedeemDialog copies
 * the cart's figures and the rate into a RedeemPointsInput, and the form derives its maximum from
 * that copy once. Edits of the field and language changes both run refresh, which rewrites the
 * texts and decides whether Apply is enabled. The outcome travels through AppDialog::closeWith as
 * an optional number to the callback in showRedeemDialog, and that callback, not the form, changes
 * the cart.
 */
#include "RedeemPointsDialog.h"

#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/WidgetHelpers.h"
#include "features/pos/cart/PointsText.h"
#include "features/pos/cart/CartPanelStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kMaxWidth = 360;

QString manat(double amount)
{
    return Money::format(amount) + QStringLiteral(" ₼");
}

} // namespace

// The guard keeps a zero or negative rate out of the division. At 100 points per manat, 250 points
// are worth 2.5.
double RedeemPointsInput::worthOf(double points) const
{
    return pointsPerManat > 0.0 ? points / pointsPerManat : 0.0;
}

// With a subtotal of 12.5 and 10 points per manat the order takes up to 125 points: a customer
// with 300 gets 125, one with 80 gets 80. The inner std::max turns a negative balance into 0,
// because std::clamp is undefined when its upper bound lies below the lower one.
double RedeemPointsInput::maximum() const
{
    return std::clamp(subtotal * pointsPerManat, 0.0, std::max(0.0, availablePoints));
}

// m_maximum is computed from m_input, so m_input must stay declared before it in the class; the
// parameter has been moved from by then. The widgets are built without their translated texts,
// which refresh fills in at the end.
RedeemPointsDialog::RedeemPointsDialog(AppDialog &dialog, RedeemPointsInput input, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_input(std::move(input))
    , m_maximum(m_input.maximum())
{
    setObjectName(QStringLiteral("redeemPointsDialog"));
    setMaximumWidth(kMaxWidth);
    setMinimumWidth(320);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *gift = new QLabel(this);
    gift->setPixmap(AppIcons::named(QStringLiteral("card_giftcard"))
                            .pixmap(26, m_input.tierColour, devicePixelRatioF()));
    titleRow->addWidget(gift);
    m_title = new QLabel(this);
    setTextStyle(m_title, 18, QFont::Bold);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto *box = new RoundedPanel(tint(m_input.tierColour, 0.10), tint(m_input.tierColour, 0.35), 12,
                                 this);
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 10, 14, 10);
    m_accumulatedLabel = new QLabel(box);
    boxRow->addWidget(m_accumulatedLabel, 1);
    auto *star = new QLabel(box);
    // A local copy, so the filled form applies to this star alone.
    AppIcon starIcon = AppIcons::named(QStringLiteral("star"));
    starIcon.form = AppIcon::Form::filled;
    star->setPixmap(starIcon.pixmap(18, m_input.tierColour, devicePixelRatioF()));
    boxRow->addWidget(star);
    m_accumulated = new QLabel(box);
    m_accumulated->setObjectName(QStringLiteral("redeemAccumulated"));
    setTextStyle(m_accumulated, 16, QFont::Bold);
    setTextColor(m_accumulated, m_input.tierColour);
    boxRow->addWidget(m_accumulated);
    column->addWidget(box);

    m_cartTotal = new QLabel(this);
    m_cartTotal->setObjectName(QStringLiteral("redeemCartTotal"));
    m_cartTotal->setProperty("secondary", true);
    column->addWidget(m_cartTotal);
    m_max = new QLabel(this);
    m_max->setObjectName(QStringLiteral("redeemMax"));
    m_max->setProperty("secondary", true);
    column->addWidget(m_max);

    m_fieldLabel = new QLabel(this);
    setTextStyle(m_fieldLabel, 13, QFont::DemiBold);
    column->addWidget(m_fieldLabel);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("redeemField"));
    m_field->setMinimumHeight(AppTheme::kMinTouchSize);
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The rule: the largest whole number within the maximum, so a
    // fresh dialog never opens in error; an earlier redemption is shown as it
    // was, even when the cart has shrunk below it since.
    const double start =
            m_input.redeemedPoints > 0.0 ? m_input.redeemedPoints : std::floor(m_maximum);
    // Set before textChanged is connected, because refresh would otherwise run while the helper
    // and the buttons are still null. With a maximum of 125.6 the floor gives 125; rounding alone
    // would give 126, which typedIsValid refuses.
    m_field->setText(wholePoints(start));
    // A child of the field that sits in no layout, so placeSuffix has to position it by hand.
    m_fieldSuffix = new QLabel(m_field);
    m_fieldSuffix->setProperty("secondary", true);
    // Reports the field's resizes to eventFilter, which moves the suffix along with the right
    // edge. The suffix must exist before this.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &RedeemPointsDialog::refresh);
    column->addWidget(m_field);
    m_helper = new QLabel(this);
    m_helper->setObjectName(QStringLiteral("redeemHelper"));
    m_helper->setWordWrap(true);
    setTextStyle(m_helper, 13);
    column->addWidget(m_helper);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("redeemCancel"));
    m_cancel->setProperty("destructive", true);
    m_cancel->setMinimumHeight(AppTheme::kMinTouchSize);
    // Only a running redemption can be cancelled: 0 points takes its discount off.
    m_cancel->setVisible(m_input.redeemedPoints > 0.0);
    // 0.0 is a real result, unlike the empty one from Close: the callback passes it on to the
    // cart.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(QVariant(0.0)); });
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("redeemClose"));
    m_close->setFlat(true);
    m_close->setMinimumHeight(AppTheme::kMinTouchSize);
    // No result: the callback then skips both the cart and the toast.
    connect(m_close, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addWidget(m_close);
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("redeemApply"));
    m_apply->setMinimumHeight(AppTheme::kMinTouchSize);
    // The text is checked again at the click, in addition to the enabled state that refresh
    // maintains, so no number outside the range leaves the dialog.
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (typedIsValid())
            m_dialog.closeWith(QVariant(typedPoints()));
    });
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &RedeemPointsDialog::refresh);
    // Must come after all widgets are created, since refresh uses them without null checks.
    refresh();
    // Focus given to the dialog as a whole lands in the field, ready for typing.
    setFocusProxy(m_field);
}

double RedeemPointsDialog::typedPoints() const
{
    bool ok = false;
    const double value = m_field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// Both ends are allowed. With a maximum of 125, the values 0 and 125 pass while -1 and 125.5 fail;
// the comparison uses the typed number unrounded.
bool RedeemPointsDialog::typedIsValid() const
{
    const double typed = typedPoints();
    return typed >= 0.0 && typed <= m_maximum;
}

// Only watches: the event goes on to the base class, so the field still handles its own resize.
// Its new size is already in effect when the event arrives.
bool RedeemPointsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::Resize)
        placeSuffix();
    return QWidget::eventFilter(watched, event);
}

// The suffix sits inside the field's right end; the typed text keeps clear of it.
void RedeemPointsDialog::placeSuffix()
{
    // The label has to take the size of its current text before its width is read. In a field 312
    // wide, a suffix 30 wide goes to x = 270, which leaves 12 to the right edge.
    m_fieldSuffix->adjustSize();
    const int width = m_fieldSuffix->width();
    m_field->setTextMargins(0, 0, width + 8, 0);
    m_fieldSuffix->move(m_field->width() - width - 12,
                        (m_field->height() - m_fieldSuffix->height()) / 2);
}

// Safe to repeat: it reads the fixed input, the typed text and the current language, and never
// writes the field's text, so it cannot trigger itself through textChanged.
void RedeemPointsDialog::refresh()
{
    const QString suffix = t(tr::cartPointsSuffix);
    m_title->setText(t(tr::cartRedeemTitle));
    m_accumulatedLabel->setText(t(tr::cartRedeemAccumulated));
    m_accumulated->setText(wholePoints(m_input.availablePoints) + QLatin1Char(' ') + suffix);
    m_cartTotal->setText(t(tr::cartRedeemCartTotal) + QStringLiteral(": ")
                         + manat(m_input.subtotal));
    m_max->setText(t(tr::cartRedeemMax) + QStringLiteral(": ") + wholePoints(m_maximum)
                   + QLatin1Char(' ') + suffix + QStringLiteral(" (")
                   + manat(m_input.worthOf(m_maximum)) + QStringLiteral(")"));
    m_fieldLabel->setText(t(tr::cartRedeemPointsField));

    m_fieldSuffix->setText(suffix);
    // Another language can make the suffix wider or narrower, so it is placed again after its text
    // is set.
    placeSuffix();

    // One check drives the helper's text and colour, the error property and Apply, so they cannot
    // disagree. With a maximum of 125 at 10 points per manat, "50" shows a worth of 5, while "200"
    // shows the range and disables Apply.
    const bool valid = typedIsValid();
    if (valid) {
        m_helper->setText(QStringLiteral("= ") + manat(m_input.worthOf(typedPoints()))
                          + QLatin1Char(' ') + t(tr::cartRedeemHelperDiscount));
        setTextColor(m_helper, AppTheme::textSecondary());
    } else {
        m_helper->setText(t(tr::cartRedeemValidRange) + QStringLiteral(": 0 - ")
                          + wholePoints(m_maximum));
        setTextColor(m_helper, AppTheme::color(Semantic::danger));
    }
    m_helper->setProperty("error", !valid);
    m_apply->setEnabled(valid);
    m_cancel->setText(t(tr::commonCancel));
    m_close->setText(t(tr::commonClose));
    m_apply->setText(t(tr::commonApply));
}

void showRedeemDialog(QWidget *context, CartNotifier &holder, const FeatureFlagsService &flags,
                      const QColor &tierColour, double availablePoints,
                      std::function<void(std::optional<double>)> done)
{
    const CartState &cart = holder.state();
    // Answered before any dialog is made; `done` gets the same empty result as from Close.
    if (cart.items.isEmpty()) {
        TopToast::showSnack(context, SnackBar{t(tr::posCartEmpty)});
        if (done)
            done(std::nullopt);
        return;
    }
    // Copies plain values out of the cart's state, so the dialog keeps no reference to `cart`
    // while it is open.
    const RedeemPointsInput input{
            .tierColour = tierColour,
            .availablePoints = availablePoints,
            .pointsPerManat = flags.state().loyalty.pointsPerManat,
            .subtotal = cart.subtotal(),
            .redeemedPoints = cart.redeemedPoints,
    };
    // `input` is captured by value because the builder and the callback can outlast this call.
    // `holder` is captured by reference and must therefore outlive the dialog.
    openAppDialogOf<double>(
            [input](AppDialog &dialog) -> QWidget * {
                return new RedeemPointsDialog(dialog, input);
            },
            context,
            // Runs only while `context` lives: a closed cart panel drops the result.
            [context, &holder, unit = input.pointsPerManat,
             done = std::move(done)](std::optional<double> points) {
                // Tests whether there is a result, not whether it is above zero: the 0 from Cancel
                // must get through to the cart.
                if (points) {
                    // `unit` is the rate the dialog's maximum and worth were computed with, so the
                    // cart receives the points together with the rate the cashier saw.
                    holder.redeemPoints(*points, unit);
                    // A result of 0 reads as the discount being cancelled, whether it came from
                    // Cancel or from applying a typed 0.
                    const QString text = *points > 0.0 ? QStringLiteral("✓ ") + wholePoints(*points)
                                    + QLatin1Char(' ') + t(tr::cartPointsApplied)
                                                       : t(tr::cartPointsDiscountCancelled);
                    TopToast::showSnack(context, SnackBar{text, AppTheme::success()});
                }
                // Runs after the cart has been told. The parameter defaults to an empty
                // std::function, and calling one of those would throw.
                if (done)
                    done(points);
            });
}

} // namespace velmora::pos
