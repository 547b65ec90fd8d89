// The delivery screen's two sheets against the demo back end: what the
// cashier types in their forms is what the server stores, blanks left out.
#include "DemoBackendProcess.h"
#include "PickerTestSupport.h"
#include "TempHome.h"
#include "fixtures/DialogOnScreen.h"

#include "platform/api/ApiClient.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "features/customers/CourierPickerDialog.h"
#include "features/customers/DeliveryCustomerPickerDialog.h"
#include "platform/i18n/keys/flow.h"
#include "fixtures/ProgramServices.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// The customers the demo restaurant starts with.
constexpr int kSeededCustomers = 3;

// GoogleTest builds a fresh fixture for each test, so every test gets its own DemoBackendProcess
// object, access token and client. The exact record counts checked below rely on nobody else
// writing to that back end.
class DeliverySheetsDemoTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // A fatal failure here or further down skips the test body, but TearDown still runs and
        // may then find api null, which reset() accepts.
        ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
        useInMemorySecureStore();
        token = demo.signIn();
        // The write is waited for, so the token is already in the store when the client is built
        // over the same storage. The client is handed the store, not the token.
        QCoro::waitFor(programSecureStorage().write(SecureStoreKeys::kAccessToken, token));
        api = std::make_unique<ApiClient>(demo.baseUrl(), programSecureStorage());
        window.resize(1366, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // A test can end with a sheet still open: the customer test does so on purpose, and a
        // failed ASSERT can leave one too. The sheet was given the client by reference, so it is
        // dismissed and waited out before api is destroyed.
        if (auto *dialog = dialogOnScreen(100))
            dialog->reject();
        (void)QTest::qWaitFor([] { return !dialogOnScreen(10); }, 2000);
        api.reset();
        TempHomeTest::TearDown();
    }

    // Opens the courier sheet over the window. The flag says that the callback ran, and picked
    // says whether it brought a courier, so tests wait on the first and then check the second.
    AppDialog *openCouriers(std::optional<PickedCourier> &picked, bool &answered)
    {
        // Cleared on every opening because a test reuses the same flag. Otherwise the wait for the
        // second answer would end at once on the first one's true. picked is not cleared and keeps
        // its earlier value until the callback overwrites it.
        answered = false;
        showCourierPicker(&window, *api, [&](std::optional<PickedCourier> courier) {
            answered = true;
            picked = courier;
        });
        return dialogOnScreen(3000, QStringLiteral("courierPicker"));
    }
    AppDialog *openCustomers(std::optional<PickedCustomer> &picked, bool &answered)
    {
        answered = false;
        showDeliveryCustomerPicker(
                &window, *api,
                [&](std::optional<PickedCustomer> customer) {
                    answered = true;
                    picked = customer;
                },
                [this] {
                    auto own = std::make_unique<ManualDebounce>();
                    // The sheet takes ownership of the debounce. The raw pointer kept here only
                    // lets the test call elapse(), and it refers to the one made for the latest
                    // opening.
                    debounce = own.get();
                    return own;
                });
        return dialogOnScreen(3000, QStringLiteral("deliveryCustomerPicker"));
    }
    // Asks the back end directly with the token instead of going through api, so the checks see
    // what the server holds and not what the client believes.
    QJsonArray serverCouriers()
    {
        return demo.request("GET", "/couriers", {}, token).body["data"].toArray();
    }

    // Declared first and therefore destroyed last, so the process outlives both the client and the
    // window.
    DemoBackendProcess demo;
    QString token;
    std::unique_ptr<ApiClient> api;
    // Not owned. Null until openCustomers has had its factory called.
    ManualDebounce *debounce = nullptr;
    QWidget window;
};

TEST_F(DeliverySheetsDemoTest, CouriersAreAddedOnTheFormOfAnEmptyRestaurantThenListed)
{
    std::optional<PickedCourier> picked;
    bool answered = false;
    AppDialog *dialog = openCouriers(picked, answered);
    ASSERT_TRUE(dialog);
    auto *name = named<QLineEdit>(dialog, "courierName");
    // The field can be found while it is still hidden, so its visibility is polled for up to ten
    // seconds instead of being checked once.
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->isVisible(); }, 10000))
            << "a restaurant without couriers opens on the form";
    EXPECT_FALSE(named<QWidget>(dialog, "courierNew")->isVisible());

    name->setText("Rəşad");
    named<QLineEdit>(dialog, "courierPhone")->setText("1234");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    // Read straight after the click with no wait, so the refusal has to be shown by the click
    // itself. "1234" is refused here and "12345" passes below, which pins the shortest accepted
    // phone at five characters.
    EXPECT_EQ(named<QLabel>(dialog, "courierMessage")->text(), t(tr::flowCourierPhoneTooShort));
    EXPECT_TRUE(serverCouriers().isEmpty());

    named<QLineEdit>(dialog, "courierPhone")->setText("12345");
    named<QLineEdit>(dialog, "courierPlate")->setText("   ");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 10000));
    ASSERT_TRUE(picked);
    QJsonArray stored = serverCouriers();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject()["id"].toString(), picked->id);
    // The whole object is compared, so an unexpected extra key such as an empty vehiclePlate would
    // fail the test. The vehicle box was never touched, so "motorcycle" is what the form gives by
    // default.
    EXPECT_EQ(stored[0].toObject(),
              (QJsonObject{{"id", picked->id},
                           {"fullName", "Rəşad"},
                           {"phone", "12345"},
                           {"vehicleType", "motorcycle"},
                           {"isActive", true}}))
            << "a blank plate is left out";

    // Opened again it lists the courier; a second one by car with a plate.
    dialog = openCouriers(picked, answered);
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return visibleNamed<QWidget>(dialog, "courierRow").size() == 1; }, 10000));
    // Without a plate the details line stops after the vehicle.
    EXPECT_EQ(visibleNamed<QLabel>(dialog, "courierRowDetails").first()->text(),
              "12345 · " + t(tr::flowCourierVehicleMotorcycle));
    QTest::mouseClick(named<QPushButton>(dialog, "courierNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "courierName")->setText(" Tural ");
    named<QLineEdit>(dialog, "courierPhone")->setText("+994 55 1");
    auto *vehicle = named<QComboBox>(dialog, "courierVehicle");
    // Chosen by the item's data and not by its label, so the choice does not depend on the
    // language shown.
    vehicle->setCurrentIndex(vehicle->findData(QStringLiteral("car")));
    named<QLineEdit>(dialog, "courierPlate")->setText(" 10-AA-100 ");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 10000));
    ASSERT_TRUE(picked);
    // The name was typed as " Tural ", so the picked courier must carry the trimmed form. The
    // plate, also typed with spaces around it, is checked the same way on the server's copy.
    EXPECT_EQ(picked->fullName, "Tural");
    stored = serverCouriers();
    ASSERT_EQ(stored.size(), 2);
    // Index 1 relies on the server listing couriers in the order they were added.
    EXPECT_EQ(stored[1].toObject()["vehicleType"].toString(), "car");
    EXPECT_EQ(stored[1].toObject()["vehiclePlate"].toString(), "10-AA-100");
}

TEST_F(DeliverySheetsDemoTest, NewCustomersAreStoredWithTheirBlanksLeftOutAndFoundByPhone)
{
    // One filled form and what the server must hold afterwards. The first group of strings is
    // typed as it stands; the stored values and the address list are the expected result.
    struct Case
    {
        const char *name;
        QString fullName, company, phone, address, landmark;
        QJsonValue storedCompany, storedAddress;
        QJsonArray addresses;
    };
    // The three cases cover a full form, an address whose blank landmark leaves no landmark key,
    // and a landmark with no address. In the last one the landmark is dropped, because the
    // expected address list is empty. The label "Ev" and the default mark are never typed.
    const Case cases[] = {
            {"everything",
             "Aysel",
             "Nar MMC",
             "+994 50 123 45 67",
             "Nizami 12",
             "Metro",
             "Nar MMC",
             "Nizami 12",
             {QJsonObject{{"label", "Ev"},
                          {"address", "Nizami 12"},
                          {"landmark", "Metro"},
                          {"isDefault", true}}}},
            {"address without landmark",
             "Orxan",
             "  ",
             "055 111 22",
             "Füzuli 3",
             " ",
             QJsonValue::Null,
             "Füzuli 3",
             {QJsonObject{{"label", "Ev"}, {"address", "Füzuli 3"}, {"isDefault", true}}}},
            {"landmark without address",
             "Leyla",
             "",
             "12345",
             "  ",
             "Park",
             QJsonValue::Null,
             QJsonValue::Null,
             {}},
    };
    // All cases write to the same back end, so the customers add up. The total after the loop
    // depends on that.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<PickedCustomer> picked;
        bool answered = false;
        AppDialog *dialog = openCustomers(picked, answered);
        ASSERT_TRUE(dialog);
        // Either view will do: the case only needs the sheet to have settled before the new
        // customer button is clicked.
        ASSERT_TRUE(QTest::qWaitFor(
                [dialog] {
                    return named<QWidget>(dialog, "deliveryCustomerEmpty")->isVisible()
                            || named<QWidget>(dialog, "deliveryCustomerList")->isVisible();
                },
                10000));
        QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerNew"), Qt::LeftButton);
        named<QLineEdit>(dialog, "deliveryCustomerName")->setText(c.fullName);
        named<QLineEdit>(dialog, "deliveryCustomerCompany")->setText(c.company);
        // The first four characters give "+994", "055 " and "1234", all too short. Only the phone
        // is corrected before the second save, so the checks on the stored record also show that a
        // refusal keeps the other fields as typed.
        named<QLineEdit>(dialog, "deliveryCustomerPhone")->setText(c.phone.left(4));
        named<QPlainTextEdit>(dialog, "deliveryCustomerAddress")->setPlainText(c.address);
        named<QLineEdit>(dialog, "deliveryCustomerLandmark")->setText(c.landmark);
        QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_save"), Qt::LeftButton);
        EXPECT_EQ(named<QLabel>(dialog, "deliveryCustomerMessage")->text(),
                  "Telefon nömrəsi qısadır");
        named<QLineEdit>(dialog, "deliveryCustomerPhone")->setText(c.phone);
        QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_save"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 10000));
        ASSERT_TRUE(picked);
        const auto reply = demo.request("GET", "/customers/" + picked->id, {}, token);
        ASSERT_EQ(reply.status, 200);
        const QJsonObject stored = reply.body["data"].toObject();
        EXPECT_EQ(stored.value("fullName").toString(), c.fullName);
        EXPECT_EQ(stored.value("phone").toString(), c.phone);
        // A missing key would read as Undefined, which is not equal to Null. A blank company or
        // address must therefore come back as an explicit null.
        EXPECT_EQ(stored.value("companyName"), c.storedCompany);
        EXPECT_EQ(stored.value("address"), c.storedAddress);
        EXPECT_EQ(stored.value("addresses").toArray(), c.addresses);
    }
    const auto all = demo.request("GET", "/customers", {}, token);
    // Three cases plus three seeded customers make six. A refused first save that still reached
    // the server would raise the number.
    EXPECT_EQ(all.body["data"]["items"].toArray().size(), 3 + kSeededCustomers)
            << "the short phones made nobody";

    // The sheet's search reaches the server with its "+".
    std::optional<PickedCustomer> picked;
    bool answered = false;
    AppDialog *dialog = openCustomers(picked, answered);
    // All six rows must be there before the search is typed. The single row awaited later is then
    // the outcome of the search and not a list still loading.
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] {
                return visibleNamed<QWidget>(dialog, "deliveryCustomerRow").size()
                        == 3 + kSeededCustomers;
            },
            10000));
    named<QLineEdit>(dialog, "deliveryCustomerSearch")->setText("+994 50");
    // Setting the text runs no search by itself with the manual debounce; this call stands for the
    // pause after typing.
    debounce->elapse();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] {
                // Both the count and the name are polled, since the list may still show its old
                // rows while the answer is on its way.
                const auto names = visibleNamed<QLabel>(dialog, "deliveryCustomerRowName");
                return names.size() == 1 && names.first()->text() == "Aysel";
            },
            10000));
    EXPECT_EQ(visibleNamed<QLabel>(dialog, "deliveryCustomerRowDetails").first()->text(),
              "Nar MMC · +994 50 123 45 67");
}

} // namespace
