/*
 * Gives catalog tests a working data layer. SetUp prepares the temporary home, opens the database,
 * loads the seed and then builds the selling data on top; TearDown takes these apart in reverse.
 * Tests reach both through db() and data(), and use wait to get a coroutine's result in plain test
 * code.
 */
#pragma once

#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/FavoritesNotifier.h"
#include "core/catalog/FilteredProducts.h"
#include "core/catalog/ProductFilter.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OccupiedTable.h"
#include "core/orders/OpenOrdersFeed.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"

#include "fixtures/CatalogSeed.h"
#include "TaskWait.h"
#include "TempHome.h"

#include <QTemporaryDir>
#include <QTest>

// A fresh home and preference store, a store on its own file holding the demo
// catalog, and the selling screen's values over it.
class SellingDataTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        m_db = std::make_unique<velmora::pos::AppDatabase>(
                m_dir.filePath(QStringLiteral("velmora.sqlite")));
        CatalogSeed::loadInto(*m_db);
        m_data = std::make_unique<velmora::pos::SellingScreenData>(*m_db);
    }
    void TearDown() override
    {
        // Goes first because it was built on *m_db, which must outlive it.
        m_data.reset();
        m_db.reset();
        TempHomeTest::TearDown();
    }

    velmora::pos::AppDatabase &db() { return *m_db; }
    velmora::pos::SellingScreenData &data() { return *m_data; }

    template<class T>
    static T wait(QCoro::Task<T> &&task)
    {
        return waitOrThrow(std::move(task));
    }

    static QStringList names(const QList<velmora::pos::ProductEntity> &products)
    {
        QStringList list;
        for (const velmora::pos::ProductEntity &p : products)
            list << p.name();
        return list;
    }

private:
    // Declared before the database, so it is destroyed after it and the file's directory lasts as
    // long as the store.
    QTemporaryDir m_dir;
    std::unique_ptr<velmora::pos::AppDatabase> m_db;
    std::unique_ptr<velmora::pos::SellingScreenData> m_data;
};
