/*
 * Gives the catalog widget tests a small known menu, a set of selling values and a window with the
 * real toolbar and strip. Setup clears the values and the cart, writes the menu to the database
 * and waits until the filtered list has caught up, so a test starts from six listed products. A
 * test then builds its window and works through clicks, the shared values and the fake session.
 * Teardown removes the widgets before it resets the values they follow.
 */
#pragma once

#include "core/app/TerminalServices.h"
#include "core/cart/CartNotifier.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/FilteredProducts.h"
#include "core/catalog/ProductFilter.h"
#include "core/database/AppDatabase.h"
#include "core/checkout/SellingScreenData.h"
#include "core/auth/SessionInterface.h"
#include "features/catalog/CatalogEditors.h"
#include "features/pos/catalog/CatalogToolbar.h"
#include "features/pos/catalog/SearchBar.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"

#include "TaskWait.h"
#include "fixtures/TestSellingData.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <QCoroTask>

#include <gtest/gtest.h>

// The sign-in session as the toolbar sees it, with a role the test chooses.
class FakeSession : public velmora::pos::SessionInterface
{
public:
    QCoro::Task<> restore() override { co_return; }
    velmora::pos::RouterSession current() const override { return m_session; }
    // Emits the state before and after, as listeners get both. The signal is sent even when the
    // role does not change.
    void setCatalogEditor(bool editor)
    {
        const velmora::pos::RouterSession before = m_session;
        m_session.catalogEditor = editor;
        emit changed(before, m_session);
    }

private:
    velmora::pos::RouterSession m_session{.signedIn = true};
};

// Counts what the toolbar asked of the catalog editors.
class RecordingEditors : public velmora::pos::CatalogEditors
{
public:
    // Only requests for a new entry are counted; the other editor calls are accepted and do
    // nothing.
    int addNewCalls = 0;
    void addNew(QWidget *) override { ++addNewCalls; }
    void editProduct(QWidget *, std::optional<velmora::pos::ProductEntity>) override { }
    void editCategory(QWidget *, std::optional<velmora::pos::CategoryEntity>) override { }
    void editComboCategory(QWidget *, std::optional<velmora::pos::ComboCategoryEntity>) override { }
    void editCombo(QWidget *, velmora::pos::ComboEntity) override { }
};

namespace CatalogTestMenu {
// Guarded modifier groups: a required single-select size, a required
// multi-select sauce group without defaults, and an optional extra with a
// default of price 0.
inline const QString kBurgerModifiers = QStringLiteral(
        R"([{"groupId":"size","groupName":"Ölçü","required":true,"multiSelect":false,)"
        R"("options":[{"id":"std","name":"Standart","price":0.0},{"id":"big","name":"Böyük","price":2.0}]},)"
        R"({"groupId":"sauce","groupName":"Sous","required":true,"multiSelect":true,)"
        R"("options":[{"id":"ket","name":"Ketçup","price":0.0},{"id":"may","name":"Mayonez","price":0.5}]},)"
        R"({"groupId":"extra","groupName":"Əlavə","required":false,"multiSelect":true,)"
        R"("options":[{"id":"ice","name":"Buz","price":0.0,"isDefault":true}]}])");
// Only optional groups, nothing chosen at opening.
inline const QString kTeaModifiers = QStringLiteral(
        R"([{"groupId":"sugar","groupName":"Şəkər","required":false,"multiSelect":false,)"
        R"("options":[{"id":"one","name":"Bir","price":0.0}]}])");
} // namespace CatalogTestMenu

// A window with the catalog toolbar and the results strip over the test's
// own selling-screen values, on a small menu written into the program's store:
// Ayran 2, Burger 7.50 (modifiers), Çay 1.50 (optional modifiers), Dolma 6
// (tracked, none in stock), Plov 120, Steyk 250, and an inactive product.
class CatalogWidgetsTest : public ::testing::Test
{
protected:
    // The seven rows written by writeMenu() less the inactive one.
    static constexpr int kListed = 6;

    // Made for each test: it outlives the widgets the test builds over it.
    std::shared_ptr<velmora::pos::SellingScreenData> sellingData = makeTestSellingData();
    velmora::pos::SellingScreenData &selling() { return *sellingData; }
    velmora::pos::CartNotifier &cart() const { return sellingData->cart(); }

    void SetUp() override
    {
        resetHeldValues();
        cart().clear();
        writeMenu();
        // The list follows the database with a delay, so setup polls for up to 5 seconds. Without
        // this wait a test could read an empty or half-written menu.
        ASSERT_TRUE(QTest::qWaitFor(
                [this] {
                    const auto &state = selling().filteredProducts().state();
                    return state.hasData() && state.value.size() == kListed;
                },
                5000));
    }

    void TearDown() override
    {
        // Closes what a test left open at top level, such as a toast, but not the test window,
        // which is destroyed next. The values are reset last, when the toolbar and strip no longer
        // exist to react to them.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != window.get())
                w->close();
        window.reset();
        QApplication::processEvents();
        resetHeldValues();
    }

    // Also called in the middle of a test that makes several passes. The cart, the session and the
    // window are not touched.
    void resetHeldValues()
    {
        selling().searchQuery().set(QString());
        selling().searchOpen().set(false);
        selling().favoritesOnly().set(false);
        selling().selectedCategory().set(std::nullopt);
        selling().catalogEditMode().set(false);
        selling().catalogViewMode().set(velmora::pos::CatalogViewMode::grid);
        selling().productFilter().reset();
    }

    // Rows stay in the store between tests, so the table is emptied first; otherwise the fixed ids
    // would meet rows of the previous test. Each statement is waited for before the next starts.
    static void writeMenu()
    {
        velmora::pos::AppDatabase &db = velmora::pos::TerminalServices::current().database();
        waitOrThrow(db.customStatement(QStringLiteral("DELETE FROM products")));
        // The columns that differ between products go in extra; the rest are the ones passed for
        // every row.
        struct Row
        {
            const char *id;
            const char *name;
            double price;
            velmora::pos::ProductsCompanion extra;
        };
        const Row rows[] = {
                {"p-ayran", "Ayran", 2.0, {.categoryId = QStringLiteral("drinks")}},
                {"p-burger",
                 "Burger",
                 7.5,
                 {.categoryId = QStringLiteral("mains"),
                  .modifiersJson = CatalogTestMenu::kBurgerModifiers}},
                {"p-tea",
                 "Çay",
                 1.5,
                 {.categoryId = QStringLiteral("drinks"),
                  .modifiersJson = CatalogTestMenu::kTeaModifiers}},
                {"p-dolma",
                 "Dolma",
                 6.0,
                 {.categoryId = QStringLiteral("mains"), .trackStock = true, .stockQuantity = 0.0}},
                {"p-plov", "Plov", 120.0, {.categoryId = QStringLiteral("mains")}},
                {"p-steak", "Steyk", 250.0, {.categoryId = QStringLiteral("mains")}},
                {"p-old", "Köhnə şorba", 3.0, {.isActive = false}},
        };
        // The names hold letters outside ASCII, such as Ç and ə, so they are decoded as UTF-8.
        for (const Row &row : rows)
            waitOrThrow(db.products().insert(velmora::pos::ProductsCompanion::insert(
                    QString::fromUtf8(row.id), QStringLiteral("tenant"),
                    QString::fromUtf8(row.name), row.price, row.extra)));
    }

    // The toolbar and the strip in a window of the design size.
    void showCatalog()
    {
        // The assignment destroys an earlier window together with its toolbar and strip, so
        // pointers taken from it must not be used after a second call.
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        toolbar = new velmora::pos::CatalogToolbar(selling(), session, editors, window.get());
        column->addWidget(toolbar);
        strip = new velmora::pos::SearchBar(selling(), window.get());
        column->addWidget(strip);
        column->addStretch();
        window->show();
        // Keyboard focus is given only in an active window, and the focus checks in the tests rely
        // on that.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QApplication::processEvents();
    }

    template<class T = QWidget>
    T *child(const char *name) const
    {
        // Null when nothing of that type has the name. The window must exist, since it is
        // dereferenced here.
        return window->findChild<T *>(QString::fromLatin1(name));
    }

    // Names in the order of the filtered list; empty while the list has no data.
    QStringList listedNames()
    {
        QStringList names;
        const auto &state = selling().filteredProducts().state();
        if (state.hasData())
            for (const velmora::pos::ProductEntity &p : state.value)
                names << p.name();
        return names;
    }

    static QPointer<velmora::uikit::AppDialog> openDialog()
    {
        // Looks through every widget, not just top-level ones, so a dialog placed inside the
        // window is found too. Hidden dialogs are passed over, so one that has closed but is not
        // yet deleted does not count.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<velmora::uikit::AppDialog *>(w); d && d->isVisible())
                return d;
        return nullptr;
    }

    static bool waitForDialogToClose()
    {
        // Runs the event loop while it polls, which lets a closing transition finish. It returns
        // true at once when no dialog is open.
        return QTest::qWaitFor([] { return !openDialog(); }, 3000);
    }

    // The toolbar is given the session and editors, so they are declared before the window:
    // members are destroyed in reverse order and the window goes first.
    FakeSession session;
    RecordingEditors editors;
    std::unique_ptr<QWidget> window;
    // Owned by the window. Both pointers are stale after window.reset() until showCatalog() runs
    // again.
    velmora::pos::CatalogToolbar *toolbar = nullptr;
    velmora::pos::SearchBar *strip = nullptr;
};
