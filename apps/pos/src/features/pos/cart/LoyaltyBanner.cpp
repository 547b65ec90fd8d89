/*
 * Shows the cart customer's name, tier, points and their worth, with buttons to redeem points or
 * take the customer off the cart. refresh is the one place that turns the cart and the loyalty
 * switches into texts, colours and visibility; it runs at the end of the constructor and whenever
 * the cart, the switches or the language change. It leaves the tier colour in m_colour, which
 * paintEvent and openRedeemDialog read afterwards. The buttons do not touch the banner themselves:
 * they act on the cart or open the dialog, and the cart's change signal brings the banner up to
 * date.
 */
#include "LoyaltyBanner.h"

#include "RedeemPointsDialog.h"

#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"
#include "uikit/WidgetHelpers.h"
#include "features/pos/cart/PointsText.h"
#include "uikit/DataLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The tiers' looks; any other word falls back to the muted person.
struct TierLook
{
    // Compared with the customer's tier letter for letter, case included, so it must be spelt just
    // as the cart delivers it.
    const char *word;
    Semantic colour;
    const char *icon;
    AppIcon::Form form;
};
// tierColour and tierIcon both read this table through lookOf, so a further tier needs just one
// more row here.
constexpr TierLook kTiers[] = {
        {"Bronze", Semantic::tierBronze, "workspace_premium", AppIcon::Form::outlined},
        {"Silver", Semantic::tierSilver, "workspace_premium", AppIcon::Form::filled},
        {"Gold", Semantic::tierGold, "emoji_events", AppIcon::Form::filled},
        {"Platinum", Semantic::tierPlatinum, "diamond", AppIcon::Form::filled},
};

// Gives a pointer into the static table, so nobody has to free it and it stays valid. Null stands
// for no tier as well as for an unlisted word; "gold" in lower case is such a word.
const TierLook *lookOf(const std::optional<QString> &tier)
{
    if (!tier)
        return nullptr;
    for (const TierLook &look : kTiers) {
        if (*tier == QLatin1String(look.word))
            return &look;
    }
    return nullptr;
}

// A small pill filled with one colour, white text.
class Badge : public DataLabel
{
public:
    Badge(const QString &name, QWidget *parent)
        : DataLabel(parent)
    {
        setObjectName(name);
        setTextStyle(this, 11, QFont::Bold);
    }
    // Only the colour changes here, not the size, so a repaint is enough and the layout is left
    // alone.
    void setFill(const QColor &fill)
    {
        m_fill = fill;
        update();
    }
    QSize sizeHint() const override
    {
        // The pill is as wide as its text plus 7 pixels on either side: a 40 pixel text asks for
        // 54.
        const QFontMetrics metrics = fontMetrics();
        return {metrics.horizontalAdvance(text()) + 2 * kPadding, metrics.height() + 2};
    }
    // The minimum equals the wished size, so a layout does not squeeze the pill below its text,
    // which is drawn without an ellipsis.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        // Half a pixel is taken off each side so the smoothed edge stays inside the widget. A
        // corner radius of half the height then makes the ends round.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(AppTheme::color(Semantic::onColour));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    static constexpr int kPadding = 7;
    QColor m_fill;
};

// One line of text cut with an ellipsis when it does not fit; text() keeps the
// whole text.
class ElidedLabel : public DataLabel
{
public:
    using DataLabel::DataLabel;
    // A minimum width of zero lets the layout shrink the label below its text. Otherwise a long
    // customer name would force the whole band wider instead of being cut.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // The text is cut while painting, from the width at that moment, so a resize needs no extra
    // handling.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, box.width()));
    }
};

// A compact button filled with the tier colour: an icon and white text.
class TintedButton : public QAbstractButton
{
public:
    TintedButton(const QString &name, QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        setTextStyle(this, 13, QFont::DemiBold);
        // With a fixed policy the layout gives the button the width of sizeHint, which follows the
        // text.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixedHeight(AppTheme::kMinTouchSize);
    }
    void setLook(const QColor &fill, const AppIcon &icon)
    {
        m_fill = fill;
        m_icon = icon;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        // Padding, icon, gap, text, padding: a text 80 pixels wide gives 10 + 16 + 6 + 80 + 10 =
        // 122. paintEvent uses the same constants, so its text box is 122 - 20 - 16 - 6 = 80 wide
        // and the text just fits.
        return {kPadding + kIcon + kGap + fontMetrics().horizontalAdvance(text()) + kPadding,
                AppTheme::kMinTouchSize};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The darker fill is the only sign that the button is being pressed, as the class paints
        // itself without the style.
        p.setBrush(isDown() ? m_fill.darker(112) : m_fill);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        const qreal top = (height() - kIcon) / 2.0;
        m_icon.paint(p, QRectF(kPadding, top, kIcon, kIcon), AppTheme::color(Semantic::onColour));
        p.setPen(AppTheme::color(Semantic::onColour));
        p.drawText(
                QRect(kPadding + kIcon + kGap, 0, width() - kPadding * 2 - kIcon - kGap, height()),
                Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kIcon = 16;
    static constexpr int kGap = 6;
    QColor m_fill;
    AppIcon m_icon;
};

} // namespace

QColor LoyaltyBanner::tierColour(const std::optional<QString> &tier)
{
    const TierLook *look = lookOf(tier);
    return look ? AppTheme::color(look->colour) : AppTheme::textMuted();
}

AppIcon LoyaltyBanner::tierIcon(const std::optional<QString> &tier)
{
    const TierLook *look = lookOf(tier);
    if (!look)
        return AppIcons::named(QStringLiteral("person_outline"));
    // The two premium badges differ only in their form, so the form is the
    // tier's, not the palette's.
    AppIcon icon = AppIcons::named(QString::fromLatin1(look->icon));
    // The form is set on a local variable, so the two tiers sharing one icon name can each have
    // their own.
    icon.form = look->form;
    return icon;
}

// Builds the parts without tier colours or texts; refresh supplies those. The cart and the
// switches are kept as references and must outlive the banner.
LoyaltyBanner::LoyaltyBanner(CartNotifier &cart, FeatureFlagsService &flags, QWidget *parent)
    : QWidget(parent)
    , m_cart(cart)
    , m_flags(flags)
{
    setObjectName(QStringLiteral("loyaltyBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(10);

    m_mark = new RoundedPanel(QColor(), QColor(), 8, this);
    m_mark->setFixedSize(36, 36);
    auto *markLayout = new QHBoxLayout(m_mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    m_markIcon = new QLabel(m_mark);
    m_markIcon->setObjectName(QStringLiteral("loyaltyTierIcon"));
    m_markIcon->setAlignment(Qt::AlignCenter);
    markLayout->addWidget(m_markIcon);
    row->addWidget(m_mark);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(3);
    // The name and both badges are held as QLabel pointers, because their real classes exist only
    // in this source file.
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("loyaltyName"));
    setTextStyle(m_name, 14, QFont::Bold);
    lines->addWidget(m_name);
    // The facts wrap onto a second row rather than being cut in a narrow column.
    auto *facts = new QWidget(this);
    auto *flow = new FlowLayout(facts, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    m_tierBadge = new Badge(QStringLiteral("loyaltyTier"), facts);
    flow->addWidget(m_tierBadge);
    auto *balance = new QWidget(facts);
    auto *balanceRow = new QHBoxLayout(balance);
    balanceRow->setContentsMargins(0, 0, 0, 0);
    balanceRow->setSpacing(3);
    m_star = new QLabel(balance);
    balanceRow->addWidget(m_star);
    m_points = new QLabel(balance);
    m_points->setObjectName(QStringLiteral("loyaltyPoints"));
    setTextStyle(m_points, 12, QFont::DemiBold);
    balanceRow->addWidget(m_points);
    flow->addWidget(balance);
    m_worth = new QLabel(facts);
    m_worth->setObjectName(QStringLiteral("loyaltyWorth"));
    setTextStyle(m_worth, 12, QFont::DemiBold);
    flow->addWidget(m_worth);
    m_usedBadge = new Badge(QStringLiteral("loyaltyUsed"), facts);
    flow->addWidget(m_usedBadge);
    lines->addWidget(facts);
    row->addLayout(lines, 1);

    auto *redeem = new TintedButton(QStringLiteral("loyaltyRedeem"), this);
    m_redeem = redeem;
    connect(m_redeem, &QAbstractButton::clicked, this, &LoyaltyBanner::openRedeemDialog);
    row->addWidget(m_redeem);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("loyaltyRemove"));
    m_remove->setProperty("bare", true);
    m_remove->setIconSize(QSize(18, 18));
    m_remove->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    // Takes the customer off the cart. The band hides when the cart reports the change and refresh
    // finds no customer.
    connect(m_remove, &QToolButton::clicked, this, [this] { m_cart.setCustomer(std::nullopt); });
    row->addWidget(m_remove);

    connect(&m_cart, &CartNotifier::changed, this, &LoyaltyBanner::refresh);
    connect(&m_flags, &FeatureFlagsService::changed, this, &LoyaltyBanner::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &LoyaltyBanner::refresh);
    // Must stay last, since refresh writes to the widgets created above.
    refresh();
}

void LoyaltyBanner::refresh()
{
    const CartState &cart = m_cart.state();
    const LoyaltyFlags &loyalty = m_flags.state().loyalty;
    // Returning early leaves old texts in the hidden widgets. They are not seen, because a later
    // refresh rewrites them before it calls show.
    if (!cart.customerId || !loyalty.enabled) {
        hide();
        return;
    }

    m_colour = tierColour(cart.customerTier);
    const double points = cart.customerLoyaltyPoints.value_or(0.0);
    // The rate is points for one manat: 250 points at 100 to the manat are worth 2.5. A rate of
    // zero or less gives a worth of 0, which avoids the division and hides the label below.
    const double worth = loyalty.pointsPerManat > 0.0 ? points / loyalty.pointsPerManat : 0.0;

    m_mark->setColors(tint(m_colour, 0.16), QColor());
    // Drawn for the device pixel ratio of the widget, so the icon stays sharp on a scaled display.
    m_markIcon->setPixmap(tierIcon(cart.customerTier).pixmap(22, m_colour, devicePixelRatioF()));
    // A missing name and an empty one both show as a dash, so the line is not left blank.
    m_name->setText(cart.customerName && !cart.customerName->isEmpty() ? *cart.customerName
                                                                       : QStringLiteral("—"));

    // Visible for an unlisted tier word as well, which then appears in the muted colour; only a
    // customer with no tier has no badge.
    m_tierBadge->setVisible(cart.customerTier.has_value());
    m_tierBadge->setText(cart.customerTier.value_or(QString()));
    // The cast holds because the constructor creates this label as a Badge. The same goes for the
    // used badge and the redeem button, so changing their classes there means changing the casts
    // here.
    static_cast<Badge *>(m_tierBadge)->setFill(m_colour);
    AppIcon star = AppIcons::named(QStringLiteral("star"));
    star.form = AppIcon::Form::filled;
    m_star->setPixmap(star.pixmap(14, m_colour, devicePixelRatioF()));
    m_points->setText(wholePoints(points) + QLatin1Char(' ') + t(tr::cartPointsSuffix));
    setTextColor(m_points, m_colour);

    m_worth->setVisible(worth > 0.0);
    m_worth->setText(QStringLiteral("≈ ") + Money::format(worth) + QStringLiteral(" ₼"));
    setTextColor(m_worth, AppTheme::success());

    m_usedBadge->setVisible(cart.redeemedPoints > 0.0);
    // 0x2212 is the typographic minus sign, so 150 redeemed points read as "−150" with the
    // translated suffix.
    m_usedBadge->setText(QChar(0x2212) + wholePoints(cart.redeemedPoints) + QLatin1Char(' ')
                         + t(tr::cartPointsUsedSuffix));
    static_cast<Badge *>(m_usedBadge)->setFill(AppTheme::success());

    // Redeeming needs all three: the switch that allows it, a balance above zero and at least one
    // item in the cart.
    m_redeem->setVisible(loyalty.allowRedeem && points > 0.0 && !cart.items.isEmpty());
    m_redeem->setText(cart.redeemedPoints > 0.0 ? t(tr::cartChangePoints) : t(tr::cartUsePoints));
    static_cast<TintedButton *>(m_redeem)->setLook(
            m_colour, AppIcons::named(QStringLiteral("card_giftcard")));

    m_remove->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textSecondary()));
    m_remove->setToolTip(t(tr::cartDeleteCustomer));

    // show does nothing on a band already visible, so update is needed as well to repaint the
    // background when m_colour has changed.
    show();
    update();
}

// Hands on the colour left by the last refresh, so the dialog matches the band, and the balance
// read afresh from the cart, with 0 for a customer without one.
void LoyaltyBanner::openRedeemDialog()
{
    const CartState &cart = m_cart.state();
    showRedeemDialog(this, m_cart, m_flags, m_colour, cart.customerLoyaltyPoints.value_or(0.0));
}

// Fills the band with a light tint of the tier colour and draws a stronger one as a one pixel line
// along the bottom edge. The child widgets are painted over it.
void LoyaltyBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), tint(m_colour, 0.10));
    p.fillRect(QRect(0, height() - 1, width(), 1), tint(m_colour, 0.30));
}

} // namespace velmora::pos
