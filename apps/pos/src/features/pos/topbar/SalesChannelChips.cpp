/*
 * Keeps a row of tappable chips in step with the active sales channels and turns a tap into a
 * change of the cart. A change of the channel list leads to onChannels, which rebuilds the chips;
 * a change of the cart leads to refreshSelection, which only marks them anew. The channel list and
 * the chip list run in parallel, so an index means the same channel in both. A tap never marks a
 * chip directly: the mark is worked out from the cart's state.
 */
#include "SalesChannelChips.h"

#include "core/cart/CartNotifier.h"
#include "core/payments/SalesChannelService.h"
#include "features/pos/topbar/DeliveryInfoDialog.h"
#include "features/pos/topbar/OrderTypeChip.h"

#include <QHBoxLayout>

using namespace velmora::platform;

namespace velmora::pos {

SalesChannelChips::SalesChannelChips(CartNotifier &cart, SalesChannelsNotifier &channels,
                                     QWidget *parent)
    : QWidget(parent)
    , m_cart(cart)
    , m_active(channels)
{
    setObjectName(QStringLiteral("salesChannelChips"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // Nothing to show until a list with channels arrives.
    hide();
    connect(&m_active, &Observable::changed, this, &SalesChannelChips::onChannels);
    connect(&m_cart, &CartNotifier::changed, this, &SalesChannelChips::refreshSelection);
    // The signals report only later changes, so a list that is already loaded has to be taken
    // here.
    onChannels();
}

void SalesChannelChips::onChannels()
{
    const SalesChannelsNotifier::State &state = m_active.state();
    const QList<SalesChannel> channels = state.hasData() ? state.value : QList<SalesChannel>{};
    // An unchanged list keeps its chips. At the start, an empty list equals the empty m_channels,
    // so the row simply stays hidden.
    if (channels == m_channels && m_chips.size() == channels.size())
        return;
    m_channels = channels;
    // A list can change while one of these chips is being tapped (its dialog
    // open): the old chips go once control is back in the event loop.
    for (OrderTypeChip *chip : std::as_const(m_chips)) {
        chip->hide();
        m_row->removeWidget(chip);
        chip->deleteLater();
    }
    m_chips.clear();
    for (const SalesChannel &channel : std::as_const(m_channels)) {
        auto *chip = new OrderTypeChip(channel.name, this);
        chip->setObjectName(QStringLiteral("channel-") + channel.id);
        // The channel is captured by value because m_channels can be replaced while an old chip
        // still waits for its deletion.
        connect(chip, &QAbstractButton::clicked, this, [this, channel] { choose(channel); });
        m_row->addWidget(chip);
        m_chips.append(chip);
    }
    setVisible(!m_chips.isEmpty());
    refreshSelection();
}

void SalesChannelChips::refreshSelection()
{
    const CartState &cart = m_cart.state();
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setSelected(cart.salesChannelId == m_channels[i].id);
}

void SalesChannelChips::choose(const SalesChannel &channel)
{
    if (!channel.requiresAddress) {
        applyChannel(channel);
        return;
    }
    const CartState &cart = m_cart.state();
    // The callback keeps its own copy of the channel: the reference passed in belongs to the
    // tapped chip's connection, which goes with the chip if the list changes while the dialog is
    // open.
    showDeliveryInfoDialog(
            this, channel.name, cart.deliveryAddress, cart.deliveryPhone,
            [this, channel](std::optional<DeliveryInfo> info) {
                if (!info)
                    return;
                // An empty phone removes the one the cart had,
                // so an old number is never sent with a new
                // address.
                const bool noPhone = info->phone.isEmpty();
                m_cart.setDeliveryDetails({
                        .address = info->address,
                        .phone = noPhone ? std::nullopt : std::optional<QString>(info->phone),
                        .clearPhone = noPhone,
                });
                applyChannel(channel);
            });
}

void SalesChannelChips::applyChannel(const SalesChannel &channel)
{
    CartNotifier &cart = m_cart;
    cart.setSalesChannel(channel.id, channel.name);
    // A cart without a table is left alone, so setTable is not called for nothing.
    if (cart.state().tableId)
        cart.setTable(std::nullopt);
}

} // namespace velmora::pos
