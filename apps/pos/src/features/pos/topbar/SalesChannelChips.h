#pragma once

#include "core/payments/SalesChannel.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace velmora::pos {

class CartNotifier;
class SalesChannelsNotifier;
class OrderTypeChip;

// One chip per active sales channel (none while the list loads, failed or is
// empty), shown whatever the delivery switch says. Choosing a channel makes
// the order a delivery on that channel and takes it off its table; a channel
// that needs an address asks for it first, and closing that dialog changes
// nothing.
class SalesChannelChips : public QWidget
{
    Q_OBJECT
public:
    // The channel of `cart`, one of those `channels` holds (which outlives the chips).
    SalesChannelChips(CartNotifier &cart, SalesChannelsNotifier &channels,
                      QWidget *parent = nullptr);

    // The chips on show, in the list's order; each is named "channel-<id>".
    QList<OrderTypeChip *> chips() const { return m_chips; }

private:
    void onChannels();
    void refreshSelection();
    void choose(const SalesChannel &channel);
    void applyChannel(const SalesChannel &channel);

    CartNotifier &m_cart;
    SalesChannelsNotifier &m_active;
    QHBoxLayout *m_row = nullptr;
    QList<SalesChannel> m_channels;
    QList<OrderTypeChip *> m_chips;
};

} // namespace velmora::pos
