#pragma once

#include "theme/AppIcons.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class RoundedPanel;
}

class QAbstractButton;
class QLabel;
class QToolButton;

namespace velmora::pos {

class CartNotifier;
class FeatureFlagsService;

// The customer's loyalty band under the cart's action strip. It follows the
// cart and the tenant's switches by itself and hides itself while the cart
// has no customer or the loyalty programme is off.
class LoyaltyBanner : public QWidget
{
    Q_OBJECT
public:
    // The loyalty switches are those of `flags`, which outlives the banner.
    LoyaltyBanner(CartNotifier &cart, FeatureFlagsService &flags, QWidget *parent = nullptr);

    // The colour and icon a tier word ("Gold") is shown in; no tier or a word
    // this program does not know takes the muted colour and a person outline.
    static QColor tierColour(const std::optional<QString> &tier);
    static velmora::theme::AppIcon tierIcon(const std::optional<QString> &tier);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void openRedeemDialog();

    CartNotifier &m_cart;
    FeatureFlagsService &m_flags;
    QColor m_colour;
    velmora::uikit::RoundedPanel *m_mark = nullptr;
    QLabel *m_markIcon = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_tierBadge = nullptr;
    QLabel *m_star = nullptr;
    QLabel *m_points = nullptr;
    QLabel *m_worth = nullptr;
    QLabel *m_usedBadge = nullptr;
    QAbstractButton *m_redeem = nullptr;
    QToolButton *m_remove = nullptr;
};

} // namespace velmora::pos
