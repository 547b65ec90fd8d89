#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/sync/SyncService.h"
#include "features/customers/CustomerSearchDialog.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/PosScreen.h"
#include "features/pos/catalog/CategorySelector.h"

#include "DemoBackendProcess.h"
#include "fixtures/DemoTerminalRun.h"
#include "fixtures/StandInFrame.h"
#include "FakeRawPrinter.h"
#include "TaskWait.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::pos;

// A delivery from start to end on a terminal signed in to the demo back end:
// the cashier chooses delivery, adds two products and presses Send; the
// delivery details open, and closing them stores and prints nothing. Sent
// again, a new customer (company, address, landmark) is added in its sheet and
// a new courier in the other, the fee and the time typed, and Send goes on: the
// kitchen gets its ticket and the server the customer, the courier and the
// order with its delivery details. The customer picker then finds the new
// customer by its phone number.
//
// As in the sale's test, the terminal's part runs in a second run of this
// program pointed at the back end this test started, and the server is
// checked from here.
namespace {

const char *const kDeliverySessionVariable = "VELMORA_DELIVERY_E2E_SESSION";
const char *const kDeliveryResultVariable = "VELMORA_DELIVERY_E2E_RESULT";

const QString kCustomerName = QStringLiteral("Nigar Əliyeva");
const QString kCustomerPhone = QStringLiteral("+994 50 700 80 90");
const QString kCustomerAddress = QStringLiteral("Bakı, Nizami küç. 12, mənzil 5");
const QString kCourierName = QStringLiteral("Rəşad Quliyev");

// The order create items the terminal pushed, in arrival order.
QList<QJsonObject> pushedOrderCreates(DemoBackendProcess &demo)
{
    QList<QJsonObject> creates;
    for (const QJsonValue &item : demo.received()) {
        const QJsonObject pushed = item.toObject();
        if (pushed.value("entityType") == QStringLiteral("order")
            && pushed.value("operation") == QStringLiteral("create"))
            creates << pushed;
    }
    return creates;
}

TEST(DeliveryE2E, ADeliveryReachesTheServerWithCustomerCourierFeeAndTime)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn();
    ASSERT_FALSE(token.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString resultPath = dir.filePath("delivery.json");
    const QDateTime started = QDateTime::currentDateTimeUtc();
    ASSERT_NO_FATAL_FAILURE(demorun::runTerminalPart(demo, QStringLiteral("DeliverySession.*"),
                                                     kDeliverySessionVariable,
                                                     kDeliveryResultVariable, resultPath, 110000));
    const QDateTime finished = QDateTime::currentDateTimeUtc();

    QFile resultFile(resultPath);
    ASSERT_TRUE(resultFile.open(QIODevice::ReadOnly)) << "the terminal's run named no order";
    const QJsonObject result = QJsonDocument::fromJson(resultFile.readAll()).object();
    const QString orderId = result.value("orderId").toString();
    const QString customerId = result.value("customerId").toString();
    const QString courierId = result.value("courierId").toString();
    ASSERT_FALSE(orderId.isEmpty());
    ASSERT_FALSE(customerId.isEmpty());
    ASSERT_FALSE(courierId.isEmpty());

    // The customer, with the company and the saved address and landmark.
    const auto customer = demo.request("GET", "/customers/" + customerId, {}, token);
    ASSERT_EQ(customer.status, 200);
    const QJsonObject stored = customer.body["data"].toObject();
    EXPECT_EQ(stored.value("fullName").toString(), kCustomerName);
    EXPECT_EQ(stored.value("companyName").toString(), QStringLiteral("Nar MMC"));
    EXPECT_EQ(stored.value("phone").toString(), kCustomerPhone);
    EXPECT_EQ(stored.value("address").toString(), kCustomerAddress);
    EXPECT_EQ(stored.value("addresses").toArray(),
              (QJsonArray{QJsonObject{{"label", "Ev"},
                                      {"address", kCustomerAddress},
                                      {"landmark", "28 May metrosu"},
                                      {"isDefault", true}}}));

    // The courier, the restaurant's only one.
    const QJsonArray couriers = demo.request("GET", "/couriers", {}, token).body["data"].toArray();
    ASSERT_EQ(couriers.size(), 1);
    EXPECT_EQ(couriers.first()["id"].toString(), courierId);
    EXPECT_EQ(couriers.first()["fullName"].toString(), kCourierName);

    // One order was created, the closed screen stored none; it went out with
    // the delivery's details as the cashier typed them.
    const QList<QJsonObject> creates = pushedOrderCreates(demo);
    ASSERT_EQ(creates.size(), 1);
    const QJsonObject payload = creates.first().value("payload").toObject();
    EXPECT_EQ(payload.value("orderType").toString(), QStringLiteral("DELIVERY"));
    EXPECT_EQ(payload.value("customerId").toString(), customerId);
    EXPECT_EQ(payload.value("deliveryAddress").toString(), kCustomerAddress);
    EXPECT_EQ(payload.value("deliveryPhone").toString(), kCustomerPhone);
    EXPECT_EQ(payload.value("courierId").toString(), courierId);
    EXPECT_TRUE(payload.value("deliveryFee").isDouble());
    EXPECT_DOUBLE_EQ(payload.value("deliveryFee").toDouble(), 2.5);
    const QDateTime eta =
            QDateTime::fromString(payload.value("estimatedDeliveryAt").toString(), Qt::ISODate);
    ASSERT_TRUE(eta.isValid()) << payload.value("estimatedDeliveryAt").toString().toStdString();
    EXPECT_GE(eta.toUTC(), started.addSecs(45 * 60 - 60));
    EXPECT_LE(eta.toUTC(), finished.addSecs(45 * 60 + 60));

    const auto order = demo.request("GET", "/orders/" + orderId, {}, token);
    ASSERT_EQ(order.status, 200);
    const QJsonObject held = order.body["data"].toObject();
    EXPECT_EQ(held.value("orderType").toString(), QStringLiteral("DELIVERY"));
    EXPECT_EQ(held.value("customerId").toString(), customerId);
    QStringList products;
    for (const QJsonValue &line : held.value("items").toArray())
        products << line["productId"].toString();
    products.sort();
    EXPECT_EQ(products, (QStringList{"prd_cheese_plate", "prd_omelette"}));
}

// --- the terminal's part, run by the test above -------------------------------

using demorun::kWaitMs;
using demorun::pushEverything;
using demorun::shownWidget;
using demorun::tap;
using demorun::tapProduct;
using demorun::waitShown;

bool waitGone(const QString &name)
{
    return QTest::qWaitFor([&] { return shownWidget(name) == nullptr; }, kWaitMs);
}

// Types `text` key by key over what the field held, as a keyboard would
// (QTest::keyClicks takes ASCII only).
void typeInto(const QString &name, const QString &text)
{
    ASSERT_TRUE(waitShown(name)) << name.toStdString();
    QWidget *field = shownWidget(name);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->selectAll();
    else if (auto *area = qobject_cast<QPlainTextEdit *>(field))
        area->selectAll();
    else
        FAIL() << name.toStdString() << " is no text field";
    field->setFocus();
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

int storedOrders()
{
    return int(waitOrThrow(TerminalServices::current().database().orders().select(Query{})).size());
}

TEST(DeliverySession, CloseStoresNothingThenTheDeliveryGoesOutWithItsDetails)
{
    if (!qEnvironmentVariableIsSet(kDeliverySessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by DeliveryE2E";

    AuthService &auth = TerminalServices::current().authService();
    ASSERT_NO_FATAL_FAILURE(demorun::signInDemoCashier(auth));

    SyncService &sync = TerminalServices::current().sync();
    waitOrThrow(sync.syncNow());

    FakeRawPrinter kitchen, receipts;
    ASSERT_NO_FATAL_FAILURE(demorun::printTo(kitchen, receipts));
    StandInFrame frame;
    std::unique_ptr<PosScreen> screen;
    ASSERT_NO_FATAL_FAILURE(demorun::showSellingScreen(auth, frame.pos(), screen));
    CatalogColumn &catalog = *screen->catalog();
    CartNotifier &cart = screen->cart();

    // Delivery, then two breakfast products.
    ASSERT_TRUE(waitShown(QStringLiteral("orderTypeDelivery")));
    tap(shownWidget(QStringLiteral("orderTypeDelivery")));
    ASSERT_EQ(cart.state().orderType, QStringLiteral("DELIVERY"));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"); },
            kWaitMs));
    tap(catalog.categorySelector()->findChild<QWidget *>("chip-cat_breakfast"));
    tapProduct(catalog, QStringLiteral("Omlet"));
    tapProduct(catalog, QStringLiteral("Pendir boşqabı"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().items.size() == 2; }, kWaitMs));

    // Send opens the delivery details; closing them stores and prints nothing.
    QWidget *send = screen->cartPanel()->findChild<QWidget *>(QStringLiteral("cartSend"));
    tap(send);
    ASSERT_TRUE(waitShown(QStringLiteral("deliveryDetailsScreen")));
    tap(shownWidget(QStringLiteral("deliveryDetailsCancel")));
    ASSERT_TRUE(waitGone(QStringLiteral("deliveryDetailsScreen")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return send->isEnabled(); }, kWaitMs));
    EXPECT_EQ(storedOrders(), 0);
    EXPECT_EQ(demorun::pendingEntries(), 0);
    EXPECT_EQ(kitchen.connectionCount(), 0);
    EXPECT_EQ(cart.state().items.size(), 2);

    // Send again: a new customer in the customer sheet...
    tap(send);
    ASSERT_TRUE(waitShown(QStringLiteral("deliveryDetailsScreen")));
    tap(shownWidget(QStringLiteral("deliveryPickCustomer")));
    ASSERT_TRUE(waitShown(QStringLiteral("deliveryCustomerPicker")));
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return shownWidget(QStringLiteral("deliveryCustomerEmpty"))
                        || shownWidget(QStringLiteral("deliveryCustomerList"));
            },
            kWaitMs));
    tap(shownWidget(QStringLiteral("deliveryCustomerNew")));
    typeInto(QStringLiteral("deliveryCustomerName"), kCustomerName);
    typeInto(QStringLiteral("deliveryCustomerCompany"), QStringLiteral("Nar MMC"));
    typeInto(QStringLiteral("deliveryCustomerPhone"), kCustomerPhone);
    typeInto(QStringLiteral("deliveryCustomerAddress"), kCustomerAddress);
    typeInto(QStringLiteral("deliveryCustomerLandmark"), QStringLiteral("28 May metrosu"));
    tap(shownWidget(QStringLiteral("deliveryCustomerForm_save")));
    ASSERT_TRUE(waitGone(QStringLiteral("deliveryCustomerPicker")));
    ASSERT_TRUE(cart.state().customerId.has_value());
    const QString customerId = *cart.state().customerId;
    EXPECT_EQ(shownWidget<QLineEdit>(QStringLiteral("deliveryPhoneField"))->text(), kCustomerPhone);
    EXPECT_EQ(shownWidget<QPlainTextEdit>(QStringLiteral("deliveryAddressField"))->toPlainText(),
              kCustomerAddress);

    // ...a new courier in the other (the restaurant has none, so it opens on the form)...
    tap(shownWidget(QStringLiteral("deliveryPickCourier")));
    typeInto(QStringLiteral("courierName"), kCourierName);
    typeInto(QStringLiteral("courierPhone"), QStringLiteral("+994 55 200 10 10"));
    tap(shownWidget(QStringLiteral("courierForm_save")));
    ASSERT_TRUE(waitGone(QStringLiteral("courierPicker")));
    ASSERT_TRUE(cart.state().courierId.has_value());
    const QString courierId = *cart.state().courierId;
    EXPECT_EQ(shownWidget<QLabel>(QStringLiteral("deliveryCourierName"))->text(), kCourierName);

    // ...the fee with a decimal comma and 45 minutes, and Send goes on.
    typeInto(QStringLiteral("deliveryFeeField"), QStringLiteral("2,5"));
    typeInto(QStringLiteral("deliveryEtaField"), QStringLiteral("45"));
    tap(shownWidget(QStringLiteral("deliveryDetailsConfirm")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return cart.state().isEmpty() && kitchen.finishedCount() >= 1; }, kWaitMs))
            << "no kitchen ticket arrived";
    const QByteArray ticket = kitchen.connections().first();
    EXPECT_TRUE(ticket.contains("Omlet")) << ticket.toStdString();
    ASSERT_EQ(storedOrders(), 1);
    ASSERT_NO_FATAL_FAILURE(pushEverything(sync));
    const QList<OrderEntity> orders =
            waitOrThrow(TerminalServices::current().database().orders().select(Query{}));
    ASSERT_TRUE(orders.first().serverId().has_value());

    // The customer picker finds the new customer by its number, "+" and all.
    std::optional<std::optional<CustomerEntity>> chosen;
    CustomerSearchDialog(customerPickerServicesOf(TerminalServices::current()))
            .open(screen.get(),
                  [&chosen](std::optional<CustomerEntity> customer) { chosen = customer; });
    typeInto(QStringLiteral("customerSearch"), QStringLiteral("+994 50 700"));
    QWidget *row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                row = shownWidget(QStringLiteral("customerRow"));
                return row != nullptr;
            },
            kWaitMs))
            << "the customer picker did not find the new customer";
    EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("customerRowName"))->text(), kCustomerName);
    tap(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, kWaitMs));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((*chosen)->id(), customerId);

    QFile result(qEnvironmentVariable(kDeliveryResultVariable));
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(QJsonDocument(QJsonObject{{"orderId", *orders.first().serverId()},
                                           {"customerId", customerId},
                                           {"courierId", courierId}})
                         .toJson());
}

} // namespace
