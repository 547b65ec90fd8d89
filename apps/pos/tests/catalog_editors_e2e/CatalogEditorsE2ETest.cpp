/*
 * Tests the catalog editors end to end by running this same executable in two roles. The parent
 * test starts a demo back end, launches itself twice as a terminal and reads the server's state
 * over HTTP between and after the runs. A child finds out from environment variables which
 * terminal it is, drives the widgets by object name and polls its own local store for the outcome.
 * The two runs have to stay in order, because the second one edits the product that the first one
 * left at 5.
 */
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "features/catalog/CatalogEditors.h"
#include "features/pos/catalog/CategoryGridView.h"
#include "features/catalog/PicturePicker.h"
#include "features/catalog/ProductEditDialog.h"
#include "uikit/AppDialog.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::uikit;

// The manager adds a category with a PNG picture and a product in it on the
// selling screen's edit mode, and both show at once; a second terminal (its
// own home and store) shows them at its next pull and changes the price;
// the later price is the server's, and an order taken in between keeps the
// price it was taken at.
//
// The terminal's services learn the server address once per process, so each
// terminal is a run of this program pointed at the back end this test started.
namespace {

// Being set is what lets the terminal test run at all; its value is compared with "first" only, so
// any other value takes the second terminal's branch.
const char *const kRoleVariable = "VELMORA_CATALOG_E2E_TERMINAL";
const char *const kPictureVariable = "VELMORA_CATALOG_E2E_PICTURE";
// Limit for one wait inside a child, not for the whole run. Several waits that all time out can
// add up to more than the 150 seconds runTerminal allows, and the child is then killed.
constexpr int kWaitMs = 30000;

// Both names also serve as lookup keys in the local store and in the server's list, so the checks
// for exactly one product rely on no other live product carrying the same name.
const QString kCategory = QStringLiteral("Ev şirniyyatı");
const QString kProduct = QStringLiteral("Ev paxlavası");

// Gives back an empty array on success and otherwise the reason with the child's output. Callers
// compare it with "", so a failure prints the child's whole log in the parent's report.
QByteArray runTerminal(const DemoBackendProcess &demo, const QString &role, const QString &picture)
{
    // Declared before the process, so it is destroyed after the process object.
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kRoleVariable), role);
    env.insert(QLatin1String(kPictureVariable), picture);
    terminal.setProcessEnvironment(env);
    // Puts standard error into the same stream, so the one readAll below has everything the child
    // printed.
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    // The filter keeps the child from running the parent test too, which would start further
    // children without end.
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=CatalogTerminal.*")});
    if (!terminal.waitForStarted(10000))
        return "not started: " + terminal.errorString().toUtf8();
    // A child that hangs is killed and then given 5 seconds to end, so that its last output can
    // still be read for the message.
    if (!terminal.waitForFinished(150000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        return "did not finish:\n" + terminal.readAll();
    }
    const QByteArray output = terminal.readAll();
    // Exit code 0 is not enough: a filter that matches nothing and a skipped test both end with 0.
    // One passed test and no skipped one must therefore appear in the output.
    if (terminal.exitStatus() != QProcess::NormalExit || terminal.exitCode() != 0
        || !output.contains("[  PASSED  ] 1 test") || output.contains("[  SKIPPED ]"))
        return "failed:\n" + output;
    return {};
}

TEST(CatalogEditorsE2E, AManagersCategoryAndProductReachASecondTerminalWhoseLaterPriceWins)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    // Holds the picture until the end of the test, so the same path is good for both child runs.
    QTemporaryDir dir;
    const QString picture = dir.filePath("paxlava.png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0xC8, 0x8A, 0x3C));
    ASSERT_TRUE(image.save(picture, "PNG"));

    const QString token = demo.signIn(QStringLiteral("2222"));
    // The product as the server lists it now (none: not there).
    auto listedProducts = [&] {
        // Pulled anew on each call, so the answer reflects whatever the latest terminal run has
        // sent.
        const DemoBackendProcess::Reply pulled =
                demo.request("GET", QStringLiteral("/sync/pull"), {}, token);
        QJsonArray named;
        const QJsonArray all =
                pulled.body[QStringLiteral("data")][QStringLiteral("products")].toArray();
        // A missing `deletedAt` reads as undefined, not as null, so a product counts as live only
        // when the answer carries the key with an explicit null.
        for (const QJsonValue &p : all)
            if (p[QStringLiteral("name")].toString() == kProduct
                && p[QStringLiteral("deletedAt")].isNull())
                named.append(p);
        return named;
    };
    auto priceOf = [](const QJsonValue &value) { return value.toVariant().toDouble(); };

    ASSERT_EQ(runTerminal(demo, "first", picture).toStdString(), "");
    const QJsonArray afterFirst = listedProducts();
    ASSERT_EQ(afterFirst.size(), 1);
    // The first terminal creates the product at 4.50 and then edits it to 5, so 5.0 here shows
    // that the edit, and not just the creation, reached the server before the child ended.
    EXPECT_EQ(priceOf(afterFirst.first()[QStringLiteral("price")]), 5.0);
    // An order taken meanwhile at the first terminal's price.
    const DemoBackendProcess::Reply order = demo.request(
            "POST", QStringLiteral("/control/orders"),
            QJsonObject{
                    {"items",
                     QJsonArray{QJsonObject{{"productId", afterFirst.first()[QStringLiteral("id")]},
                                            {"quantity", 1}}}}});
    // The request names a product and a quantity but no price, so the unit price checked at the
    // end of the test is the one the server put on the line.
    ASSERT_EQ(order.status, 200) << QJsonDocument(order.body.toObject()).toJson().toStdString();
    const QString orderId = order.body[QStringLiteral("data")][QStringLiteral("id")].toString();

    ASSERT_EQ(runTerminal(demo, "second", picture).toStdString(), "");
    const QJsonArray afterSecond = listedProducts();
    // Still one product: the second terminal changed the existing row and did not add another of
    // the same name.
    ASSERT_EQ(afterSecond.size(), 1);
    EXPECT_EQ(priceOf(afterSecond.first()[QStringLiteral("price")]), 6.0);
    const DemoBackendProcess::Reply kept =
            demo.request("GET", QStringLiteral("/orders/") + orderId, {}, token);
    ASSERT_EQ(kept.status, 200);
    const QJsonArray lines = kept.body[QStringLiteral("data")][QStringLiteral("items")].toArray();
    ASSERT_EQ(lines.size(), 1);
    // The product itself costs 6.0 by now, so a line priced from the current catalog would fail
    // here.
    EXPECT_EQ(priceOf(lines.first()[QStringLiteral("unitPrice")]), 5.0)
            << QJsonDocument(lines.first().toObject()).toJson().toStdString();
}

// --- each terminal's part, run by the test above ------------------------------

class PickedPicture final : public PicturePicker
{
public:
    // Answers within the call with the path from the environment, where a real file dialog would
    // wait for a person. An unset variable would give an empty path, not the "nothing picked"
    // value.
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        picked(qEnvironmentVariable(kPictureVariable));
    }
};

// The checks turn a missing or disabled widget into a test failure instead of a crash or a click
// without effect. A failed ASSERT leaves only this helper, so the calling test carries on with its
// next line.
void tap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Polls for up to kWaitMs for a visible widget with this object name and gives null when none
// turns up. A widget with the right name but another type is passed over and the search goes on.
template<class W = QWidget>
W *shown(const QString &name)
{
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                // While a visible dialog is still fading, nothing is reported as found, so a tap
                // does not land in the middle of a dialog's opening or closing.
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *d = qobject_cast<AppDialog *>(w)) {
                        auto *fade = d->findChild<QVariantAnimation *>();
                        if (d->isVisible() && fade && fade->state() == QAbstractAnimation::Running)
                            return false;
                    }
                }
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == name && w->isVisible())
                        if ((found = qobject_cast<W *>(w)))
                            return true;
                return false;
            },
            kWaitMs);
    return found;
}

// Whether a visible list or grid of the selling screen shows `text`.
bool listed(const QString &text)
{
    for (QWidget *w : QApplication::allWidgets()) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view || !view->isVisible() || !view->model())
            continue;
        QAbstractItemModel *model = view->model();
        // Reads the model, not the painted area, so a row that is scrolled out of sight counts as
        // listed too.
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == text)
                return true;
    }
    return false;
}

// The category grid showing the card of `categoryId`, if one does.
CategoryGridView *gridWithCard(const QString &categoryId)
{
    // Looks once and does not wait. A caller that expects a card to appear later has to wrap the
    // call in qWaitFor.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *grid = qobject_cast<CategoryGridView *>(w); grid && grid->isVisible())
            if (!grid->cardRect(QStringLiteral("card-") + categoryId).isEmpty())
                return grid;
    return nullptr;
}

// Blocks on the query by running a nested event loop, so it can be called from plain test code; it
// is empty while the store has no such row.
std::optional<CategoryEntity> storedCategory(AppDatabase &db)
{
    return QCoro::waitFor(
            db.categories().getSingleOrNull(db.categories().col("name").eq(kCategory)));
}

std::optional<ProductEntity> storedProduct(AppDatabase &db)
{
    return QCoro::waitFor(db.products().getSingleOrNull(db.products().col("name").eq(kProduct)));
}

// Opens the editor on the stored product, types the price, saves, and returns once the local store
// holds the new value. A failed check returns early to the caller, which does not stop by itself.
void changePrice(AppDatabase &db, CatalogEditors &editors, QWidget *root, const QString &price)
{
    const std::optional<ProductEntity> product = storedProduct(db);
    ASSERT_TRUE(product);
    editors.editProduct(root, product);
    auto *field = shown<QLineEdit>(QStringLiteral("productPrice"));
    ASSERT_NE(field, nullptr);
    field->setText(price);
    tap(shown(QStringLiteral("productEditSave")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<ProductEntity> now = storedProduct(db);
                return now && now->price() == price.toDouble();
            },
            kWaitMs));
}

TEST(CatalogTerminal, ManagerEditsTheMenu)
{
    // In an ordinary run of the whole program this test skips itself; within a child run a skip is
    // treated as a failure by runTerminal.
    if (!qEnvironmentVariableIsSet(kRoleVariable))
        GTEST_SKIP() << "runs only inside the terminal runs started by CatalogEditorsE2E";
    const bool first = qEnvironmentVariable(kRoleVariable) == QLatin1String("first");

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    // Declared before `terminal`, which is given its address, so it is destroyed after it.
    PickedPicture picker;
    std::unique_ptr<demorun::DemoTerminal> terminal;
    // The helper asserts inside itself, which would end only the helper; the wrapper makes such a
    // failure end this test as well.
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal, &picker));
    AppRouter &router = TerminalServices::current().router();

    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kManagerPin, QStringLiteral("MANAGER")));
    router.go(QStringLiteral("/pos"));
    ASSERT_TRUE(shown(QStringLiteral("toolbarEditMode")));
    AppDatabase &db = services.database();

    if (first) {
        tap(shown(QStringLiteral("toolbarEditMode")));
        tap(shown(QStringLiteral("toolbarAddNew")));
        tap(shown(QStringLiteral("addChoiceCategory")));
        shown<QLineEdit>(QStringLiteral("categoryName"))->setText(kCategory);
        tap(shown(QStringLiteral("categoryImage")));
        // tap fails on a disabled button, so Save is polled until it is enabled after the picture
        // has been picked.
        ASSERT_TRUE(QTest::qWaitFor(
                [] {
                    auto *save = shown<QPushButton>(QStringLiteral("categoryEditSave"));
                    return save && save->isEnabled();
                },
                kWaitMs));
        tap(shown(QStringLiteral("categoryEditSave")));
        // Filled by the polling condition below, so the row that ended the wait is also the one
        // whose id is used to find the card.
        std::optional<CategoryEntity> made;
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return (made = storedCategory(db)).has_value(); }, kWaitMs))
                << "the new category is not in the store";
        ASSERT_TRUE(QTest::qWaitFor([&] { return gridWithCard(made->id()) != nullptr; }, kWaitMs))
                << "the new category does not show";

        tap(shown(QStringLiteral("toolbarAddNew")));
        tap(shown(QStringLiteral("addChoiceProduct")));
        shown<QLineEdit>(QStringLiteral("productName"))->setText(kProduct);
        // Typed with a decimal comma on purpose of the check below, which expects the stored price
        // to be 4.5.
        shown<QLineEdit>(QStringLiteral("productPrice"))->setText(QStringLiteral("4,50"));
        auto *box = shown<QComboBox>(QStringLiteral("productCategoryBox"));
        ASSERT_NE(box, nullptr);
        const int index = box->findText(kCategory);
        // findText gives -1 when the text is missing, so this also shows that the new category is
        // already offered in the product editor.
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // QComboBox emits `activated` only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand.
        emit box->activated(index);
        tap(shown(QStringLiteral("productEditSave")));
        const std::optional<ProductEntity> product = [&] {
            std::optional<ProductEntity> found;
            (void)QTest::qWaitFor([&] { return (found = storedProduct(db)).has_value(); }, kWaitMs);
            return found;
        }();
        ASSERT_TRUE(product) << "the new product is not in the store";
        EXPECT_EQ(product->price(), 4.5);
        const std::optional<CategoryEntity> category = storedCategory(db);
        ASSERT_TRUE(category);
        EXPECT_EQ(product->categoryId(), category->id());
        // A category without a picture address falls back to an empty string and fails here, and
        // so does one that kept the path of the picked file.
        EXPECT_TRUE(category->imageUrl().value_or(QString()).contains("/storage/"));
        // Out of edit mode, the category's card opens its products.
        tap(shown(QStringLiteral("toolbarEditMode")));
        CategoryGridView *grid = gridWithCard(category->id());
        ASSERT_NE(grid, nullptr);
        // Item views take mouse events on their viewport, so the click goes there and not to the
        // grid widget itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->cardRect(QStringLiteral("card-") + category->id()).center());
        ASSERT_TRUE(QTest::qWaitFor([] { return listed(kProduct); }, kWaitMs))
                << "the new product does not show";
        changePrice(db, terminal->catalogEditors, terminal->root.get(), QStringLiteral("5"));
    } else {
        // This terminal follows at its next master-data pull.
        QCoro::waitFor(services.sync().pullMasterData());
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedProduct(db).has_value(); }, kWaitMs))
                << "the second terminal does not have the product";
        const std::optional<CategoryEntity> category = storedCategory(db);
        ASSERT_TRUE(category);
        ASSERT_TRUE(
                QTest::qWaitFor([&] { return gridWithCard(category->id()) != nullptr; }, kWaitMs));
        // The pulled price is the edited 5.0, not the 4.5 the product was created with; the change
        // to 6 below starts from it.
        EXPECT_EQ(storedProduct(db)->price(), 5.0);
        changePrice(db, terminal->catalogEditors, terminal->root.get(), QStringLiteral("6"));
    }
    QCoro::waitFor(auth.logout(false));
}

} // namespace
