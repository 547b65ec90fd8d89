/*
 * Stacks the parts of the cart column over one shared cart and keeps them in step with it. The
 * constructor hands the parts their services, then ties the change signals of the cart, settings,
 * translations and feature flags to refresh(). That method rewrites the titles and the guide,
 * hands the lines over again, picks the page to show and has the totals read the cart anew.
 */
#include "CartPanel.h"

#include "CartActionStrip.h"
#include "CartLineRow.h"
#include "CartPanelStyle.h"
#include "CartTotals.h"
#include "EmptyCartGuide.h"
#include "LoyaltyBanner.h"

#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/settings/SettingsService.h"
#include "theme/AppTheme.h"
#include "features/pos/PosStyle.h"
#include "uikit/WidgetStyle.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

CartPanel::CartPanel(CartPanelActions actions, SellingScreenData &data,
                     CustomerPickerInterface &customerPicker, SettingsService &settings,
                     FeatureFlagsService &flags, std::function<bool()> isManager,
                     TablePickerServices tables, QWidget *parent)
    : QWidget(parent)
    , m_cart(data.cart())
{
    setObjectName(QStringLiteral("PosCartPanel"));
    setFixedWidth(PosStyle::kCartWidth);
    auto *column = new QVBoxLayout(this);
    // The right edge is the column's border line.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    m_strip = new CartActionStrip(data, customerPicker, flags, isManager, tables, this);
    m_banner = new LoyaltyBanner(data.cart(), flags, this);
    m_header = new CartListHeader(this);
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("cartBody"));
    m_guide = new EmptyCartGuide(data, tables, this, m_body);
    // `isManager` can be moved here because the strip has already taken its copy; a use added
    // below this line would find it moved from.
    m_lines = new CartLineList(data, std::move(isManager), m_body);
    m_body->addWidget(m_guide);
    m_body->addWidget(m_lines);
    m_totals = new CartTotals(data.cart(), settings, std::move(actions), this, this);

    column->addWidget(m_strip);
    column->addWidget(m_banner);
    column->addWidget(m_header);
    column->addWidget(hairline(this));
    // Only the body stretches, so spare height goes to the lines or the guide and not to the
    // totals.
    column->addWidget(m_body, 1);
    column->addWidget(hairline(this));
    column->addWidget(m_totals);

    connect(&m_cart, &CartNotifier::changed, this, &CartPanel::refresh);
    connect(&settings, &SettingsService::changed, this, &CartPanel::refresh);
    connect(&translationsProvider(), &TranslationsProvider::changed, this, &CartPanel::refresh);
    connect(&flags, &FeatureFlagsService::changed, this, &CartPanel::refresh);
    // The signals tell only of later changes, so the first fill is done by hand.
    refresh();
}

void CartPanel::refresh()
{
    const CartState &cart = m_cart.state();
    m_header->retranslate();
    m_guide->retranslate();
    m_lines->showLines(cart.items);
    // The casts give both branches one type, since the two pointers are of different classes
    // derived from QWidget.
    m_body->setCurrentWidget(cart.items.isEmpty() ? static_cast<QWidget *>(m_guide)
                                                  : static_cast<QWidget *>(m_lines));
    m_totals->refresh();
}

void CartPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), CartPanelStyle::panelGround());
    // Fills the pixel column that the layout's right margin leaves free: at a width of 400 it
    // stands at x = 399.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), AppTheme::borderColor());
}

} // namespace velmora::pos
