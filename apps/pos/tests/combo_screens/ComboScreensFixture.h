/*
 * Builds the store, repositories, feeds and shown host window that the combo screen tests run
 * against. SetUp makes the services from the API client outward, seeds products and waits for the
 * products feed; TearDown deletes dialogs, waits for background work and then takes the services
 * down. Tests write through category() and combo(), read rows back with storedCombo() and
 * storedCategory(), and find widgets on screen with opened(). The source builders pass the
 * fixture's own objects to the screens, so a screen built from them has to be gone before TearDown
 * resets those objects.
 */
#pragma once

#include "EventWait.h"
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/async/Detached.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/ComboCategoryRepository.h"
#include "core/catalog/ComboRepository.h"
#include "core/catalog/CombosFeed.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/PendingServerWrites.h"
#include "features/catalog/ComboCategoryEditDialog.h"
#include "features/catalog/ComboEditScreen.h"
#include "features/catalog/CombosListScreen.h"
#include "features/catalog/PicturePicker.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"
#include "fixtures/ProgramServices.h"

#include <QDeadlineTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// The picker a test answers for the person at the file dialog.
class ComboScriptedPicker final : public velmora::pos::PicturePicker
{
public:
    // Answers at once, inside the call itself, so a test needs no wait between the press and the
    // picked value. The callback gets a copy of next, which stays set and answers later picks too
    // until the test changes it.
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        picked(next);
    }
    // Starts without a value, so a pick answers nullopt unless the test sets a text first.
    std::optional<QString> next;
};

// A window over a store with three products (one inactive), the combo stores
// over it with a fake server that takes every combo write, and the feeds the
// combo screens read.
class ComboScreensTest : public TempHomeTest
{
protected:
    // The client's base URL ends with this prefix and the fake route in SetUp starts with it, so
    // the two have to change together.
    static inline const QString kApi = QStringLiteral("/api/v1");

    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Comes ahead of the first programSecureStorage() in this method, which goes to the
        // client; keep it before those uses.
        useInMemorySecureStore();
        api = std::make_unique<velmora::platform::ApiClient>(backend.baseUrl().toString() + kApi,
                                                             programSecureStorage());
        // Registered before any repository exists, so a create that reaches this route finds its
        // answer ready: status 201 with an empty object.
        backend.onJson("POST", kApi + "/menu/products", 201, QJsonObject{});
        db = std::make_unique<velmora::pos::AppDatabase>(
                dir.filePath(QStringLiteral("velmora.sqlite")));
        diagnostics = std::make_unique<velmora::platform::DiagnosticsLog>(programSecureStorage());
        events = std::make_unique<velmora::pos::EventReporter>(*api, programSecureStorage());
        // pending.json lies in the test's own temporary directory beside the database, so no test
        // starts with writes queued by another.
        pending = std::make_unique<velmora::pos::PendingServerWrites>(
                dir.filePath(QStringLiteral("pending.json")), *api, *db, *diagnostics);
        // The pull finishes at once and the right to edit is always granted, here and in the two
        // combo repositories below, so these tests don't meet a refusal for lack of rights.
        catalog = std::make_unique<velmora::pos::CatalogRepository>(
                *api,
                velmora::pos::CatalogRepository::Neighbours{
                        .pullMasterData = [] { return noPull(); },
                        .mayEditCatalog = [] { return true; }});
        combos = std::make_unique<velmora::pos::ComboRepository>(
                *db, *pending, *diagnostics, *events,
                velmora::pos::ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
        comboCategories = std::make_unique<velmora::pos::ComboCategoryRepository>(
                *db, velmora::pos::ComboCategoryRepository::Neighbours{.mayEditCatalog = [] {
                    return true;
                }});
        // The rows go straight into the table in one transaction, not through a repository. They
        // carry t1, the same tenant that the tenant member starts with, and p-old is the inactive
        // one, for screens that treat such products differently. waitOrThrow finishes the
        // transaction before the feeds are made.
        waitOrThrow(db->transaction([this](velmora::pos::Session &s) {
            db->products().insert(
                    s,
                    velmora::pos::ProductsCompanion::insert("p-kebab", "t1", "Toyuq kababı", 9.5));
            db->products().insert(
                    s, velmora::pos::ProductsCompanion::insert("p-tea", "t1", "Çay", 1.0));
            db->products().insert(s,
                                  velmora::pos::ProductsCompanion::insert(
                                          "p-old", "t1", "Köhnə şorba", 3.0, {.isActive = false}));
        }));
        productCategories = std::make_unique<velmora::pos::CategoriesFeed>(*db);
        products = std::make_unique<velmora::pos::ProductsFeed>(*db);
        allCategories = std::make_unique<velmora::pos::ComboCategoriesFeed>(
                *db, velmora::pos::ComboCategoriesFeed::Which::all);
        activeCategories = std::make_unique<velmora::pos::ComboCategoriesFeed>(
                *db, velmora::pos::ComboCategoriesFeed::Which::active);
        allCombos = std::make_unique<velmora::pos::CombosFeed>(*db);
        // The window has to be shown, because a widget in a hidden window never counts as visible
        // and opened() accepts visible ones only.
        window.resize(1366, 768);
        window.show();
        // Runs the event loop for up to 5 s; a failed ASSERT here keeps the test body from
        // running. Only the products feed is waited for, so a test that needs another feed's data
        // waits for it itself.
        ASSERT_TRUE(QTest::qWaitFor([this] { return products->state().hasData(); }, 5000));
    }

    void TearDown() override
    {
        // Dialogs go before the services they may draw on. findChildren returns a finished list,
        // so deleting while looping doesn't disturb the loop.
        for (velmora::uikit::AppDialog *dialog : window.findChildren<velmora::uikit::AppDialog *>())
            delete dialog;
        // A replay or a detached task may still use the services, so both must end before anything
        // is reset. This is an EXPECT so that the resets below run even after a timeout.
        EXPECT_TRUE(QTest::qWaitFor(
                [this] {
                    return !pending->isReplaying()
                            && velmora::platform::detachedTasksRunning() == 0;
                },
                5000));
        // Each object goes before the ones it was built over: feeds, then repositories, then
        // pending and events, then the database and the client. Keep that order when adding a
        // service.
        allCombos.reset();
        activeCategories.reset();
        allCategories.reset();
        products.reset();
        productCategories.reset();
        combos.reset();
        comboCategories.reset();
        catalog.reset();
        pending.reset();
        events.reset();
        diagnostics.reset();
        db.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Ends without waiting for anything. The co_return is what makes this a coroutine, so it can't
    // be dropped as an empty body.
    static QCoro::Task<> noPull() { co_return; }

    velmora::pos::CatalogEditorSources catalogSources()
    {
        return {*catalog, picker, pictures, *productCategories};
    }
    // The tenant is read when the lambda is called, so a test may change or clear tenant after the
    // editor is open.
    velmora::pos::ComboCategoryEditorSources categorySources()
    {
        return {catalogSources(), *comboCategories, [this] { return tenant; }};
    }
    // Offers the active categories only. The last entry just counts the requests for a new
    // category in newCategoryAsked and opens nothing.
    velmora::pos::ComboEditorSources editorSources()
    {
        return {catalogSources(),          *combos,
                *activeCategories,         *products,
                [this] { return tenant; }, [this](QWidget *) { ++newCategoryAsked; }};
    }

    // Creates the group through the repository and returns its new id, which the chips and combo()
    // refer to.
    QString category(const QString &name, bool active = true, qint64 sortOrder = 0)
    {
        return waitOrThrow(
                       comboCategories->create(
                               velmora::pos::ComboCategoryForm{.name = name,
                                                               .description = {},
                                                               .color = QStringLiteral("#EC4899"),
                                                               .imageUrl = std::nullopt,
                                                               .isActive = active,
                                                               .sortOrder = sortOrder},
                               QStringLiteral("t1")))
                .value();
    }
    // Goes through ComboRepository, so a server write may still be under way when the test ends;
    // TearDown waits for it. A categoryId of nullopt makes a combo outside any group, and items
    // may name a product that was never seeded.
    QString combo(const QString &name, const std::optional<QString> &categoryId,
                  QList<velmora::pos::ComboItem> items, bool active = true)
    {
        return waitOrThrow(combos->create(velmora::pos::ComboForm{.categoryId = categoryId,
                                                                  .name = name,
                                                                  .description = {},
                                                                  .imageUrl = std::nullopt,
                                                                  .price = 10.0,
                                                                  .isActive = active,
                                                                  .items = std::move(items)},
                                          QStringLiteral("t1")))
                .value();
    }
    // Gives nullopt when no row has the id, so a test can check that a row is absent as well as
    // what it holds.
    std::optional<velmora::pos::ComboEntity> storedCombo(const QString &id)
    {
        return waitOrThrow(db->combos().getSingleOrNull(db->combos().col("id").eq(id)));
    }
    std::optional<velmora::pos::ComboCategoryEntity> storedCategory(const QString &id)
    {
        return waitOrThrow(
                db->comboCategories().getSingleOrNull(db->comboCategories().col("id").eq(id)));
    }

    // Waits up to 3 s for a visible T under window, with that object name unless name is empty. On
    // a timeout it records a failure and returns nullptr, so callers check the pointer before use.
    // If several match, the last one found wins.
    template<class T>
    T *opened(const QString &name = {})
    {
        T *found = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Only one on screen: a closed dialog may linger until deleted.
                    for (T *candidate : window.findChildren<T *>())
                        if ((name.isEmpty() || candidate->objectName() == name)
                            && candidate->isVisible())
                            found = candidate;
                    return found != nullptr;
                },
                3000));
        return found;
    }

    // Declared before the services, so it is destroyed after them and the database file is removed
    // only once they are gone.
    QTemporaryDir dir;
    FakeBackend backend;
    // Memory only; declared before the window whose screens draw from it.
    velmora::uikit::NetworkImageLoader pictures{{}};
    QWidget window;
    ComboScriptedPicker picker;
    std::optional<QString> tenant = QStringLiteral("t1");
    int newCategoryAsked = 0;
    std::unique_ptr<velmora::platform::ApiClient> api;
    std::unique_ptr<velmora::pos::AppDatabase> db;
    std::unique_ptr<velmora::platform::DiagnosticsLog> diagnostics;
    std::unique_ptr<velmora::pos::EventReporter> events;
    std::unique_ptr<velmora::pos::PendingServerWrites> pending;
    std::unique_ptr<velmora::pos::CatalogRepository> catalog;
    std::unique_ptr<velmora::pos::ComboRepository> combos;
    std::unique_ptr<velmora::pos::ComboCategoryRepository> comboCategories;
    std::unique_ptr<velmora::pos::CategoriesFeed> productCategories;
    std::unique_ptr<velmora::pos::ProductsFeed> products;
    std::unique_ptr<velmora::pos::ComboCategoriesFeed> allCategories;
    std::unique_ptr<velmora::pos::ComboCategoriesFeed> activeCategories;
    std::unique_ptr<velmora::pos::CombosFeed> allCombos;
};
