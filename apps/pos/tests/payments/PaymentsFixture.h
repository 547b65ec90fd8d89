#pragma once

#include "fixtures/ReceiptsFixture.h"

#include "core/sync/SyncVocabulary.h"

// The order service's payments over a fresh store: the receipt peers of the
// receipts' fixture, and refunds sent to the fake back end.
class PaymentsFixture : public ReceiptsFixture
{
protected:
    void SetUp() override
    {
        ReceiptsFixture::SetUp();
        remake(*api);
    }

    // The order service again, its refunds going through `client`.
    void remake(velmora::platform::ApiClient &client)
    {
        orders.reset();
        orders = std::make_unique<PrintingOrderService>(*db, *service, client, tones, printPeers());
    }

    // A stored open order of one line priced `total`, at `tableId` when given.
    velmora::pos::OrderEntity openOrder(double total,
                                        std::optional<QString> tableId = QStringLiteral("tbl_1"))
    {
        const QString product = QStringLiteral("dish-%1").arg(++m_dishes);
        addProduct(product, total);
        return create(cart({line(product, total)}, std::move(tableId)));
    }
    void setOrder(const QString &id, const velmora::pos::OrdersCompanion &change)
    {
        waitOrThrow(db->orders().update(change, db->orders().col("id").eq(id)));
    }

    velmora::platform::Result<> pay(const QString &paymentId, const QString &orderId, double amount,
                                    const QString &method = QStringLiteral("CASH"),
                                    std::optional<QString> reference = std::nullopt)
    {
        return waitOrThrow(orders->addPayment(paymentId, method, orderId, reference, amount));
    }

    // The queue rows of one kind, oldest first.
    QList<velmora::pos::SyncQueueEntity> queued(velmora::pos::SyncEntity entity)
    {
        QList<velmora::pos::SyncQueueEntity> kind;
        for (const velmora::pos::SyncQueueEntity &row : rows())
            if (row.entityType() == velmora::pos::syncEntityWord(entity))
                kind << row;
        return kind;
    }

private:
    int m_dishes = 0;
};
