/*
 * Prepares what the catalog grid tests share: services over a temporary home, a seeded store,
 * selling data and a picture loader, plus helpers to insert products, wait, tap and read toasts.
 * Setup builds from the bottom up, services first, then the seed, then the selling data, and
 * teardown runs the other way. The static helpers reach the store through
 * TerminalServices::current(), so they work only between the two.
 */
#pragma once

#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/catalog/FavoritesNotifier.h"
#include "core/catalog/FilteredProducts.h"
#include "core/database/AppDatabase.h"
#include "core/checkout/SellingScreenData.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/theme/AppFonts.h"
#include "uikit/NetworkImage.h"
#include "uikit/TopToast.h"

#include "fixtures/CatalogSeed.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/TestSellingData.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <memory>

// A fresh home with its own services, the demo catalog in the store and the
// selling screen's values over it.
class GridFixture : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        velmora::platform::AppFonts::loadInter();
        velmora::pos::TerminalServices::Options options;
        // Keeps secrets in memory, so a test leaves nothing behind in the system's own secure
        // storage.
        options.secureStore = std::make_unique<velmora::platform::InMemorySecureStore>();
        // Must exist before the next line, which seeds the store through current().
        m_services = std::make_unique<velmora::pos::TerminalServices>(std::move(options));
        CatalogSeed::loadInto(velmora::pos::TerminalServices::current().database());
        m_selling = makeTestSellingData();
        // Long enough for a toast to be still up when a test reads it after slow waits. The
        // setting is static and outlives this test, so TearDown puts 5 seconds back.
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::milliseconds(60000));
    }
    void TearDown() override
    {
        velmora::uikit::TopToast::setDisplayDuration(std::chrono::milliseconds(5000));
        // Released before the services whose store it works over.
        m_selling.reset();
        m_services.reset();
        TempHomeTest::TearDown();
    }

    static void insertProduct(const QString &id, const QString &name, const QString &category,
                              double price, velmora::pos::ProductsCompanion others = {})
    {
        // `category` wins over a category already set in `others`, which is a copy, so the
        // caller's object stays as it was.
        others.categoryId = category;
        waitOrThrow(velmora::pos::TerminalServices::current().database().products().insert(
                velmora::pos::ProductsCompanion::insert(id, QStringLiteral("tnt_demo_0001"), name,
                                                        price, others)));
    }

    // Waits until the filtered list has loaded with `count` products.
    bool productsShown(qsizetype count)
    {
        return QTest::qWaitFor(
                [this, count] {
                    const auto &state = selling().filteredProducts().state();
                    return state.hasData() && state.value.size() == count;
                },
                5000);
    }

    // The selling-screen data of this test's store.
    velmora::pos::SellingScreenData &selling() { return *m_selling; }
    // What the grids are handed: this test's sign-in and picture loader.
    velmora::pos::AuthService &auth() { return m_services->authService(); }
    velmora::uikit::NetworkImageLoader &pictures() { return m_pictures; }

    // Runs the event loop for `ms` and then handles what is still queued, so pending layout and
    // repaint work is done before cells are measured.
    static void settle(int ms = 30)
    {
        QTest::qWait(ms);
        QCoreApplication::processEvents();
    }

    // Refers to the live state, so call it again after a tap instead of keeping an older result's
    // items.
    const velmora::pos::CartState &cart() const { return m_selling->cart().state(); }

    // A left click where a finger would tap.
    static void tap(QListView *view, const QPoint &at)
    {
        // `at` is in viewport coordinates, the same ones visualRect gives.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }

    // Finds the first row whose display text equals `name` in full, case included, and gives an
    // invalid index when there is none.
    static QModelIndex rowOf(QListView *view, const QString &name)
    {
        const QModelIndexList found = view->model()->match(
                view->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.isEmpty() ? QModelIndex() : found.first();
    }

    // Joins the non-empty labels with line breaks, so comparing with a single text also shows that
    // the toast has no second one. Empty when no toast is up.
    static QString toastText()
    {
        QWidget *toast = velmora::uikit::TopToast::current();
        if (!toast)
            return {};
        QStringList texts;
        for (QLabel *label : toast->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }

private:
    // Declared before the selling data, so that it is destroyed after it even when TearDown did
    // not run.
    std::unique_ptr<velmora::pos::TerminalServices> m_services;
    std::shared_ptr<velmora::pos::SellingScreenData> m_selling;
    // Memory only, and ended after the grids of the test that hold it.
    velmora::uikit::NetworkImageLoader m_pictures{{}};
};
