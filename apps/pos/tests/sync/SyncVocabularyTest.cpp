/*
 * Pins the words that stand for sync entities and operations, in both directions, and checks that
 * near-miss spellings give no value. The expected tables are written out by hand in the order of
 * kAllSyncEntities and kAllSyncOperations, so a value added, dropped or moved there fails here
 * until both sides agree.
 */
#include "core/sync/SyncVocabulary.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

TEST(SyncVocabulary, EveryKindAndOperationRoundTripsThroughItsWord)
{
    const std::pair<SyncEntity, const char *> entities[] = {
            {SyncEntity::order, "order"},
            {SyncEntity::orderItems, "order_items"},
            {SyncEntity::orderStatus, "order_status"},
            {SyncEntity::payment, "payment"},
            {SyncEntity::tip, "tip"},
            {SyncEntity::customer, "customer"},
    };
    // This has to stop the test: the loop indexes kAllSyncEntities with the table's length, and a
    // shorter list would be read past its end.
    ASSERT_EQ(std::size(entities), kAllSyncEntities.size());
    for (std::size_t i = 0; i < std::size(entities); ++i) {
        const auto &[entity, word] = entities[i];
        EXPECT_EQ(kAllSyncEntities[i], entity) << word;
        EXPECT_EQ(syncEntityWord(entity).toStdString(), word);
        EXPECT_EQ(syncEntityFromWord(QString::fromLatin1(word)), entity) << word;
    }

    // The word for remove is "delete", so an enumerator's name is not always its word; "remove"
    // itself is among the refused words below.
    const std::pair<SyncOperation, const char *> operations[] = {
            {SyncOperation::create, "create"},
            {SyncOperation::update, "update"},
            {SyncOperation::add, "add"},
            {SyncOperation::remove, "delete"},
    };
    ASSERT_EQ(std::size(operations), kAllSyncOperations.size());
    for (std::size_t i = 0; i < std::size(operations); ++i) {
        const auto &[operation, word] = operations[i];
        EXPECT_EQ(kAllSyncOperations[i], operation) << word;
        EXPECT_EQ(syncOperationWord(operation).toStdString(), word);
        EXPECT_EQ(syncOperationFromWord(QString::fromLatin1(word)), operation) << word;
    }
}

TEST(SyncVocabulary, UnknownOrOddWordsGiveNoValue)
{
    const QStringList odd = {
            QString(),
            QStringLiteral(" "),
            QStringLiteral("Order"),
            QStringLiteral("ORDER"),
            QStringLiteral("order "),
            QStringLiteral("orderItems"),
            QStringLiteral("order-items"),
            QStringLiteral("orders"),
            QStringLiteral("CREATE"),
            QStringLiteral(" add"),
            QStringLiteral("Delete"),
            QStringLiteral("remove"),
            QStringLiteral("upsert"),
    };
    // Both readers get each word, so an entry added to the list must be invalid for both. Case,
    // spaces and separators all count.
    for (const QString &word : odd) {
        EXPECT_FALSE(syncEntityFromWord(word)) << '"' << word.toStdString() << '"';
        EXPECT_FALSE(syncOperationFromWord(word)) << '"' << word.toStdString() << '"';
    }
}

} // namespace
