#pragma once

#include "CartPanelActions.h"

#include <QWidget>

class QStackedWidget;

namespace velmora::pos {

class CartActionStrip;
class CartLineList;
class CartNotifier;
class CustomerPickerInterface;
class SellingScreenData;
class CartListHeader;
class CartTotals;
class EmptyCartGuide;
class FeatureFlagsService;
class LoyaltyBanner;
class SettingsService;

// The selling screen's cart column: the action strip, the loyalty band, the
// column titles, the lines (or the guide while the cart is empty), then the
// totals with Send and Payment. It keeps no data: every part is drawn again
// from the cart, the restaurant settings, the feature switches and the
// language whenever one of them changes, and the cart is changed only through
// its holder.
class CartPanel : public QWidget
{
    Q_OBJECT
public:
    // The cart of `data`; the strip's customer button opens `customerPicker`;
    // the service charge is that of `settings`, the loyalty switches those of
    // `flags`; all three outlive the panel. The table pickers list the tables
    // of `data` and work with `tables`; the discount dialogs ask `isManager`
    // whether the signed-in staff member is a manager.
    CartPanel(CartPanelActions actions, SellingScreenData &data,
              CustomerPickerInterface &customerPicker, SettingsService &settings,
              FeatureFlagsService &flags, std::function<bool()> isManager,
              TablePickerServices tables, QWidget *parent = nullptr);

    CartLineList *lines() const { return m_lines; }
    EmptyCartGuide *guide() const { return m_guide; }
    CartTotals *totals() const { return m_totals; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    CartNotifier &m_cart;
    CartActionStrip *m_strip = nullptr;
    LoyaltyBanner *m_banner = nullptr;
    CartListHeader *m_header = nullptr;
    QStackedWidget *m_body = nullptr;
    EmptyCartGuide *m_guide = nullptr;
    CartLineList *m_lines = nullptr;
    CartTotals *m_totals = nullptr;
};

} // namespace velmora::pos
