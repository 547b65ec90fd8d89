#include "PickerTestSupport.h"
#include "fixtures/DialogOnScreen.h"
#include "fixtures/SyncFixture.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "features/customers/CourierPickerDialog.h"
#include "features/customers/DeliveryCustomerPickerDialog.h"
#include "features/customers/DeliveryDetailsScreen.h"
#include "platform/i18n/keys/flow.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

const QString kCourierPath = QStringLiteral("/api/v1/couriers");
const QString kCustomerPath = QStringLiteral("/api/v1/customers");

// Owns only the window. The members of derived fixtures are destroyed before it, and dialog
// callbacks write to those members, so TearDown has to close any open dialog while the whole
// fixture still exists.
class DeliveryScreensTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        signIn();
        window.resize(1366, 768);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // A test that stops early may leave more than one dialog behind, so up to three are
        // rejected in turn. With none open, each try costs at most a short wait.
        for (int i = 0; i < 3; ++i)
            if (auto *dialog = dialogOnScreen(100))
                dialog->reject();
        (void)QTest::qWaitFor([] { return !dialogOnScreen(10); }, 2000);
        SyncFixture::TearDown();
    }

    QWidget window;
};

// --- the courier picker ----------------------------------------------------

class CourierPickerTest : public DeliveryScreensTest
{
protected:
    // Clears the last result, shows the picker and returns its dialog, or null if none appears in
    // 3000 ms. One test opens it twice, which is why the old answer has to be forgotten first.
    AppDialog *open()
    {
        answered = false;
        picked.reset();
        showCourierPicker(&window, *api, [this](std::optional<PickedCourier> courier) {
            answered = true;
            picked = courier;
        });
        return dialogOnScreen(3000, QStringLiteral("courierPicker"));
    }
    bool answered = false;
    std::optional<PickedCourier> picked;
};

// With no couriers there is no list to show, so the picker starts on the form and cancel has
// nowhere to go. The test then walks through the checks in order: the name is missing, the phone
// is too short, and finally a valid courier is posted and picked.
TEST_F(CourierPickerTest, ARestaurantWithoutCouriersOpensOnTheFormAndAddsOne)
{
    backend.onJson("GET", kCourierPath, 200, QJsonObject{{"data", QJsonArray{}}});
    backend.onJson("POST", kCourierPath, 201,
                   QJsonObject{{"data", QJsonObject{{"id", "k1"}, {"fullName", "Rəşad"}}}});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    auto *name = named<QLineEdit>(dialog, "courierName");
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->isVisible(); }));
    EXPECT_FALSE(named<QWidget>(dialog, "courierNew")->isVisible());
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_cancel"), Qt::LeftButton);
    EXPECT_TRUE(name->isVisible()) << "no list to go back to";

    auto *message = named<QLabel>(dialog, "courierMessage");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    // Name and phone are both empty at this point, and the message is about the name, so the name
    // is checked first.
    EXPECT_EQ(message->text(), t(tr::flowCourierNameRequired));
    name->setText(" Rəşad ");
    // Four characters are refused here and five are accepted below, which pins the shortest phone
    // at five.
    named<QLineEdit>(dialog, "courierPhone")->setText("1234");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    EXPECT_EQ(message->text(), t(tr::flowCourierPhoneTooShort));
    // Both refusals happened in the form itself, so the server has not been asked to create
    // anything.
    EXPECT_EQ(backend.countOf("POST", kCourierPath), 0);
    // The message takes up room in the sheet. Waiting lets the layout settle before checking that
    // the save button is still fully visible.
    EXPECT_TRUE(QTest::qWaitFor([dialog] {
        return shownWhole(named<QPushButton>(dialog, "courierForm_save"));
    })) << "the message grew the sheet, not cut its buttons";

    named<QLineEdit>(dialog, "courierPhone")->setText("12345");
    // A plate of blanks counts as not given, so the body compared below has no field for it.
    named<QLineEdit>(dialog, "courierPlate")->setText("   ");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, "k1");
    EXPECT_EQ(picked->fullName, "Rəşad");
    // The body is compared byte for byte, so field order matters as well. The name is sent without
    // its outer blanks, and "motorcycle" is sent although the test never chose a vehicle.
    EXPECT_EQ(backend.requestsTo(kCourierPath).last().body,
              QByteArray(R"({"fullName":"Rəşad","phone":"12345","vehicleType":"motorcycle"})"));
}

// Covers a list with gaps in its data and a creation the server refuses. The second courier has no
// name or phone and an unknown vehicle, and can still be picked.
TEST_F(CourierPickerTest, ListRowsPickAndAFailedCreationKeepsTheForm)
{
    backend.onJson("GET", kCourierPath, 200,
                   QJsonObject{{"items",
                                QJsonArray{QJsonObject{{"id", "k1"},
                                                       {"fullName", "A"},
                                                       {"phone", "555"},
                                                       {"vehicleType", "bike"}},
                                           QJsonObject{{"id", "k2"}, {"vehicleType", "boat"}}}}});
    backend.onJson("POST", kCourierPath, 400, QJsonObject{{"message", "\"phone\" is taken"}});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return visibleNamed<QLabel>(dialog, "courierRowName").size() == 2; }));
    const auto details = visibleNamed<QLabel>(dialog, "courierRowDetails");
    // A known vehicle type is shown translated. An unknown one such as "boat" is shown as it came,
    // and a missing phone becomes a dash.
    EXPECT_EQ(details[0]->text(), "555 · " + t(tr::flowCourierVehicleBike));
    EXPECT_EQ(details[1]->text(), "— · boat");
    EXPECT_EQ(visibleNamed<QLabel>(dialog, "courierRowName")[1]->text(), "—");

    QTest::mouseClick(named<QPushButton>(dialog, "courierNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "courierName")->setText("B");
    named<QLineEdit>(dialog, "courierPhone")->setText("55555");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    auto *message = named<QLabel>(dialog, "courierMessage");
    // The server's own message is shown word for word, quotes included. The save button is usable
    // again, so the cashier can correct the phone and retry.
    ASSERT_TRUE(QTest::qWaitFor([message] { return message->text() == "\"phone\" is taken"; }));
    EXPECT_TRUE(named<QPushButton>(dialog, "courierForm_save")->isEnabled());
    // Here a list exists, so cancel goes back to it. The rows are looked up only afterwards,
    // because they have to be visible to be found.
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_cancel"), Qt::LeftButton);
    auto rows = visibleNamed<QWidget>(dialog, "courierRow");
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    EXPECT_EQ(picked->id, "k2");
    // The dash is not just for display: a courier without a name is handed to the caller with the
    // dash as the name.
    EXPECT_EQ(picked->fullName, "—");
}

// --- the delivery customer picker --------------------------------------------

class DeliveryCustomerPickerTest : public DeliveryScreensTest
{
protected:
    // Opens the picker with a debounce factory that keeps a plain pointer for the test. The picker
    // owns the object, so the pointer is for use while the dialog is open.
    AppDialog *open()
    {
        answered = false;
        picked.reset();
        showDeliveryCustomerPicker(
                &window, *api,
                [this](std::optional<PickedCustomer> customer) {
                    answered = true;
                    picked = customer;
                },
                [this] {
                    auto own = std::make_unique<ManualDebounce>();
                    debounce = own.get();
                    return own;
                });
        return dialogOnScreen(3000, QStringLiteral("deliveryCustomerPicker"));
    }
    ManualDebounce *debounce = nullptr;
    bool answered = false;
    std::optional<PickedCustomer> picked;
};

// Checks which list shapes the picker accepts and where the search text lands in the form. Text
// made of digits and blanks such as "050 123" goes to the phone, while "Aysel 2" contains letters
// and goes to the name.
TEST_F(DeliveryCustomerPickerTest, SearchesAndTheFormTakesTheTextWhereItBelongs)
{
    backend.onJson("GET", kCustomerPath, 200, QJsonObject{{"data", QJsonArray{}}});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    auto *error = named<QLabel>(dialog, "deliveryCustomerError");
    // A list directly under "data" counts as a failure here, although the courier picker takes
    // that shape. A bare array is accepted further down.
    ASSERT_TRUE(QTest::qWaitFor([error] { return error->isVisible(); }))
            << "\"data\" as a list fails";
    const RecordedRequest first = backend.requestsTo(kCustomerPath).first();
    // The request sent on opening leaves the search parameter out altogether instead of sending it
    // empty, and asks for at most 30 customers.
    EXPECT_FALSE(first.query.hasQueryItem("search"));
    EXPECT_EQ(first.query.queryItemValue("limit"), "30");

    backend.onJson("GET", kCustomerPath, 200, QJsonArray{});
    auto *search = named<QLineEdit>(dialog, "deliveryCustomerSearch");
    search->setText("050 123");
    // Setting the text only starts the pause. Elapsing it by hand sends the search, whose empty
    // reply brings up the "empty" view and its own button to the form.
    debounce->elapse();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "deliveryCustomerEmpty")->isVisible(); }));
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerEmptyNew"), Qt::LeftButton);
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerPhone")->text(), "050 123");
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerName")->text(), "");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_cancel"), Qt::LeftButton);

    search->setText("Aysel 2");
    // No pause has elapsed since the text changed, so the form takes it from the search field and
    // not from the last search sent.
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerNew"), Qt::LeftButton);
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerName")->text(), "Aysel 2");
}

// Typing goes to the window and must end up in the search field. The blank in "050 12" would press
// a focused button, and an opened form would give that away.
TEST_F(DeliveryCustomerPickerTest, WhatTheCashierTypesFirstIsSearchedAndABlankOpensNoForm)
{
    backend.onJson("GET", kCustomerPath, 200, QJsonArray{});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    typeOnWindow(window, QStringLiteral("050 12"));
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerSearch")->text(), "050 12");
    EXPECT_FALSE(named<QWidget>(dialog, "deliveryCustomerName")->isVisible())
            << "the blank pressed no button";
    // A waiting debounce shows that the typed text did schedule a search and did not merely appear
    // in the field.
    EXPECT_TRUE(debounce->pending());
}

// The first reply is held while a newer search is answered, then let go. The list has to keep
// "New" and ignore "Old" when it comes in late.
TEST_F(DeliveryCustomerPickerTest, ASupersededSearchsReplyIsDropped)
{
    FakeResponse old =
            FakeResponse::json(200, QJsonArray{QJsonObject{{"id", "old"}, {"fullName", "Old"}}});
    old.held = true;
    backend.on("GET", kCustomerPath, old);
    AppDialog *dialog = open();
    // The held reply has to be tied to the first request before the script is changed, or that
    // request would be answered with "New" as well.
    ASSERT_TRUE(QTest::qWaitFor([this] { return backend.heldCount() == 1; }));
    backend.onJson("GET", kCustomerPath, 200,
                   QJsonArray{QJsonObject{{"id", "new"}, {"fullName", "New"}}});
    named<QLineEdit>(dialog, "deliveryCustomerSearch")->setText("new");
    debounce->elapse();
    ASSERT_TRUE(QTest::qWaitFor([dialog] {
        const auto names = visibleNamed<QLabel>(dialog, "deliveryCustomerRowName");
        return names.size() == 1 && names.first()->text() == "New";
    }));
    backend.releaseHeld();
    // Leaves time for the late reply to be handled, so the check below does not pass merely
    // because nothing has arrived yet.
    QTest::qWait(200);
    const auto names = visibleNamed<QLabel>(dialog, "deliveryCustomerRowName");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.first()->text(), "New");
}

// Fills in the whole form, first with a phone that is one character short. After the correction
// the customer is created on the server and returned to the caller.
TEST_F(DeliveryCustomerPickerTest, ANewCustomerIsCreatedOnTheServerAndPicked)
{
    backend.onJson("GET", kCustomerPath, 200, QJsonArray{});
    // Echoes the posted customer back with an id added. The address checked on the picked customer
    // has therefore gone from the form to the server and back.
    backend.on("POST", kCustomerPath, [](const RecordedRequest &request) {
        QJsonObject made = request.json();
        made.insert("id", "c9");
        return FakeResponse::json(201, QJsonObject{{"data", made}});
    });
    AppDialog *dialog = open();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "deliveryCustomerEmpty")->isVisible(); }));
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerNew"), Qt::LeftButton);
    auto *message = named<QLabel>(dialog, "deliveryCustomerMessage");
    named<QLineEdit>(dialog, "deliveryCustomerName")->setText("Aysel");
    named<QLineEdit>(dialog, "deliveryCustomerPhone")->setText("1234");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_save"), Qt::LeftButton);
    EXPECT_EQ(message->text(), "Telefon nömrəsi qısadır");
    EXPECT_TRUE(QTest::qWaitFor([dialog] {
        return shownWhole(named<QPushButton>(dialog, "deliveryCustomerForm_save"));
    })) << "the message grew the sheet, not cut its buttons";
    named<QLineEdit>(dialog, "deliveryCustomerPhone")->setText("12345");
    named<QLineEdit>(dialog, "deliveryCustomerCompany")->setText("Nar");
    named<QPlainTextEdit>(dialog, "deliveryCustomerAddress")->setPlainText("Nizami 12");
    named<QLineEdit>(dialog, "deliveryCustomerLandmark")->setText("Metro");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_save"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, "c9");
    EXPECT_EQ(picked->address, QStringLiteral("Nizami 12"));
    ASSERT_EQ(picked->addresses.size(), 1);
    // Compares raw bytes, so the order of the fields is fixed too. It differs from the sorted
    // order QJsonObject would write, where companyName comes before fullName. The one address is
    // sent twice: as plain text and as the default entry of the list, which also carries the
    // landmark.
    EXPECT_EQ(
            backend.requestsTo(kCustomerPath).last().body,
            QByteArray(
                    R"({"fullName":"Aysel","companyName":"Nar","phone":"12345","address":"Nizami 12",)"
                    R"("addresses":[{"label":"Ev","address":"Nizami 12","landmark":"Metro","isDefault":true}]})"));
}

// --- the delivery details screen ----------------------------------------------

class DeliveryDetailsTest : public DeliveryScreensTest
{
protected:
    AppDialog *open()
    {
        result.reset();
        DeliveryDetailsSources sources;
        sources.cart = &cart;
        sources.api = api.get();
        sources.pickCustomer = [this](QWidget *,
                                      std::function<void(std::optional<PickedCustomer>)> done) {
            done(nextCustomer);
        };
        sources.pickCourier = [this](QWidget *,
                                     std::function<void(std::optional<PickedCourier>)> done) {
            done(nextCourier);
        };
        // The delivery time is worked out from this clock, so a fixed value makes it exact to
        // compare.
        sources.now = [this] { return now; };
        showDeliveryDetailsScreen(&window, sources, [this](bool saved) { result = saved; });
        return dialogOnScreen(3000, QStringLiteral("deliveryDetailsScreen"));
    }
    // Sets a field by name whether it is a single line or a text area, which lets the tests treat
    // the address like the other fields. It replaces the content and does not send key presses.
    void type(AppDialog *dialog, const char *field, const QString &text)
    {
        if (auto *line = named<QLineEdit>(dialog, field))
            line->setText(text);
        else if (auto *area = named<QPlainTextEdit>(dialog, field))
            area->setPlainText(text);
    }

    CartNotifier cart;
    QDateTime now = QDateTime(QDate(2025, 3, 7), QTime(14, 0));
    std::optional<PickedCustomer> nextCustomer;
    std::optional<PickedCourier> nextCourier;
    // Empty while the screen is open, then true after saving or false after cancelling or closing.
    // Tests wait for a value first and read it second.
    std::optional<bool> result;
};

// Runs the save button through a table of inputs. A refused case has to show its message, leave
// the cart alone and allow a retry; an accepted one has to write the converted values. "2,5" is
// read as 2.5, an empty fee as no fee, and an unreadable time such as "soon" falls back to 30
// minutes.
TEST_F(DeliveryDetailsTest, SavesWhatTheRulesAllowAndShowsWhyNot)
{
    struct Case
    {
        const char *name;
        QString address, phone, fee, eta, note;
        QString error; // empty: saved
        // This and the minutes are compared only for cases that save, so the refused ones carry
        // placeholders.
        std::optional<double> fee0;
        int minutes;
    };
    const Case cases[] = {
            {"comma fee", "Nizami 12", "+994 50 1", "2,5", "45", "Domofon", "", 2.5, 45},
            {"empty fee, letters eta", "Nizami 12", "12345", "", "soon", "", "", std::nullopt, 30},
            {"blank address",
             "  ",
             "12345",
             "",
             "30",
             "",
             "Çatdırılma ünvanı boş ola bilməz",
             {},
             0},
            {"short phone", "Nizami 12", "1234", "", "30", "", "Telefon nömrəsi qısadır", {}, 0},
            {"letters fee",
             "Nizami 12",
             "12345",
             "abc",
             "30",
             "",
             "Çatdırılma haqqı rəqəm olmalıdır",
             {},
             0},
            {"negative fee",
             "Nizami 12",
             "12345",
             "-2",
             "30",
             "",
             "Çatdırılma haqqı mənfi ola bilməz",
             {},
             0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same cart. The old note and the fee of 9.0 are there so that a
        // refused save can be seen to have changed nothing, and an empty note to have kept the old
        // one.
        cart.clear();
        cart.setOrderNotes(QStringLiteral("old note"));
        cart.setDeliveryDetails({.deliveryFee = 9.0});
        AppDialog *dialog = open();
        ASSERT_TRUE(dialog);
        // The screen shows the cart's fee with two decimals and offers 30 minutes as the default
        // time.
        EXPECT_EQ(named<QLineEdit>(dialog, "deliveryFeeField")->text(), "9.00");
        EXPECT_EQ(named<QLineEdit>(dialog, "deliveryEtaField")->text(), "30");
        type(dialog, "deliveryAddressField", c.address);
        type(dialog, "deliveryPhoneField", c.phone);
        type(dialog, "deliveryFeeField", c.fee);
        type(dialog, "deliveryEtaField", c.eta);
        type(dialog, "deliveryNoteField", c.note);
        QTest::mouseClick(named<QPushButton>(dialog, "deliveryDetailsConfirm"), Qt::LeftButton);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(named<QLabel>(dialog, "deliveryDetailsError")->text(), c.error);
            EXPECT_FALSE(cart.state().deliveryAddress) << "nothing written";
            EXPECT_EQ(cart.state().deliveryFee, 9.0);
            EXPECT_TRUE(named<QPushButton>(dialog, "deliveryDetailsConfirm")->isEnabled());
            // A refused save leaves the screen open, so it is cancelled before the next case opens
            // its own.
            QTest::mouseClick(named<QPushButton>(dialog, "deliveryDetailsCancel"), Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }));
            EXPECT_FALSE(*result);
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }));
        EXPECT_TRUE(*result);
        EXPECT_EQ(cart.state().deliveryAddress, c.address.trimmed());
        // An empty fee field clears the fee: the cart held 9.0 and ends up with no value, not with
        // 0 and not with the old amount.
        EXPECT_EQ(cart.state().deliveryFee, c.fee0);
        // The minutes are added to the fixed clock, so 45 gives 2700 seconds and a delivery time
        // of 14:45.
        EXPECT_EQ(cart.state().estimatedDeliveryAt, now.addSecs(c.minutes * 60));
        EXPECT_EQ(cart.state().notes, c.note.isEmpty() ? QStringLiteral("old note") : c.note);
    }
}

// Follows three sources of the same fields: the cart, the customer's stored details and the
// cashier's picks. Stored details fill gaps only, a saved address chip replaces the address, and
// picks reach the cart without a save.
TEST_F(DeliveryDetailsTest, PicksWriteTheCartAtOnceAndStoredDetailsFillOnlyEmptyFields)
{
    backend.onJson(
            "GET", "/api/v1/customers/c1", 200,
            QJsonObject{{"data",
                         QJsonObject{{"phone", "555 11"},
                                     {"address", "Stored street"},
                                     {"addresses",
                                      QJsonArray{QJsonObject{{"label", "Ofis"},
                                                             {"address", QString(41, 'x')}}}}}}});
    // The cart already names a customer with an id, whose stored details are scripted above. The
    // phone in the cart differs from the stored one on purpose, while the address is left empty.
    cart.setCustomerLite(QStringLiteral("Aysel"), QStringLiteral("c1"));
    cart.setDeliveryDetails({.phone = QStringLiteral("+994 70")});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerNameField")->text(), "Aysel");
    EXPECT_EQ(named<QPushButton>(dialog, "deliveryPickCustomer")->text(), "Dəyiş");
    auto *chips = &*dialog; // the chips appear once the stored details came
    // The chip comes from the server's reply, so its arrival means the phone and address checked
    // below have had their chance to be filled.
    ASSERT_TRUE(QTest::qWaitFor(
            [chips] { return visibleNamed<QPushButton>(chips, "savedAddressChip").size() == 1; }));
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryPhoneField")->text(), "+994 70")
            << "the cart's phone wins";
    EXPECT_EQ(named<QPlainTextEdit>(dialog, "deliveryAddressField")->toPlainText(),
              "Stored street");
    QPushButton *chip = visibleNamed<QPushButton>(dialog, "savedAddressChip").first();
    // The button cuts the 41 character address to 40 and adds dots. Clicking it still enters the
    // full 41 characters, and does so over the address already in the field.
    EXPECT_EQ(chip->text(), "Ofis: " + QString(40, 'x') + "...");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(named<QPlainTextEdit>(dialog, "deliveryAddressField")->toPlainText(),
              QString(41, 'x'));

    nextCustomer =
            PickedCustomer{"c2", "Orxan", QStringLiteral("999 99"), QStringLiteral("Other"), {}};
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryPickCustomer"), Qt::LeftButton);
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryCustomerNameField")->text(), "Orxan");
    // The phone field was not empty, so the new customer's "999 99" does not replace it. The chip
    // belonged to the previous customer and goes away, since this one has no saved addresses.
    EXPECT_EQ(named<QLineEdit>(dialog, "deliveryPhoneField")->text(), "+994 70");
    EXPECT_TRUE(visibleNamed<QPushButton>(dialog, "savedAddressChip").isEmpty());
    EXPECT_EQ(cart.state().customerId, QStringLiteral("c2"));

    nextCourier = PickedCourier{"k1", "Rəşad"};
    EXPECT_EQ(named<QLabel>(dialog, "deliveryCourierName")->text(), "Kuryer seçilməyib");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryPickCourier"), Qt::LeftButton);
    EXPECT_EQ(cart.state().courierId, QStringLiteral("k1"));
    EXPECT_EQ(cart.state().deliveryPhone, QStringLiteral("+994 70"))
            << "a courier pick changes nothing else";
    EXPECT_EQ(named<QLabel>(dialog, "deliveryCourierName")->text(), "Rəşad");

    // Closing keeps both picks, and answers false.
    QTest::mouseClick(named<QToolButton>(dialog, "deliveryDetailsClose"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return result.has_value(); }));
    // False means only that the details were not saved. The caller cannot take it as an unchanged
    // cart, because both picks were written when they were made.
    EXPECT_FALSE(*result);
    EXPECT_EQ(cart.state().customerName, QStringLiteral("Orxan"));
    EXPECT_EQ(cart.state().courierName, QStringLiteral("Rəşad"));
}

// Saves pictures of the list, the form with a phone that is too short, and the failed load. The
// picker is closed and opened again for the last one, so that it loads its list anew with the 500
// in place.
TEST_F(CourierPickerTest, RendersOfListFormAndError)
{
    backend.onJson(
            "GET", kCourierPath, 200,
            QJsonArray{QJsonObject{{"id", "k1"},
                                   {"fullName", "Rəşad Quliyev"},
                                   {"phone", "+994 55 200 10 10"},
                                   {"vehicleType", "motorcycle"}},
                       QJsonObject{{"id", "k2"}, {"fullName", "Tural"}, {"vehicleType", "car"}}});
    AppDialog *dialog = open();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return visibleNamed<QWidget>(dialog, "courierRow").size() == 2; }));
    EXPECT_TRUE(saveRender(window, "courier_sheet_list"));
    QTest::mouseClick(named<QPushButton>(dialog, "courierNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "courierName")->setText("Elvin");
    named<QLineEdit>(dialog, "courierPhone")->setText("123");
    QTest::mouseClick(named<QPushButton>(dialog, "courierForm_save"), Qt::LeftButton);
    EXPECT_TRUE(saveRender(window, "courier_sheet_form"));
    dialog->reject();
    ASSERT_TRUE(QTest::qWaitFor([this] { return answered; }));
    backend.onJson("GET", kCourierPath, 500, QJsonObject{{"message", "Server xətası"}});
    dialog = open();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "courierError")->isVisible(); }));
    EXPECT_TRUE(saveRender(window, "courier_sheet_error"));
}

// Saves the same three views for the customer picker, here within one opening. A new search is
// enough to load the list again, so the failing reply is set just before the debounce elapses.
TEST_F(DeliveryCustomerPickerTest, RendersOfListFormAndError)
{
    backend.onJson("GET", kCustomerPath, 200,
                   QJsonObject{{"items",
                                QJsonArray{QJsonObject{{"id", "c1"},
                                                       {"fullName", "Aysel Məmmədova"},
                                                       {"companyName", "Nar MMC"},
                                                       {"phone", "+994 50 123 45 67"}},
                                           QJsonObject{{"id", "c2"}, {"fullName", "Orxan"}}}}});
    AppDialog *dialog = open();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return visibleNamed<QWidget>(dialog, "deliveryCustomerRow").size() == 2; }));
    EXPECT_TRUE(saveRender(window, "delivery_customer_sheet_list"));
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerNew"), Qt::LeftButton);
    named<QLineEdit>(dialog, "deliveryCustomerName")->setText("Nigar");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_save"), Qt::LeftButton);
    EXPECT_TRUE(saveRender(window, "delivery_customer_sheet_form"));
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryCustomerForm_cancel"), Qt::LeftButton);
    backend.onJson("GET", kCustomerPath, 500, QJsonObject{{"message", "Server xətası"}});
    named<QLineEdit>(dialog, "deliveryCustomerSearch")->setText("x");
    debounce->elapse();
    ASSERT_TRUE(QTest::qWaitFor(
            [dialog] { return named<QWidget>(dialog, "deliveryCustomerError")->isVisible(); }));
    EXPECT_TRUE(saveRender(window, "delivery_customer_sheet_error"));
}

TEST_F(DeliveryDetailsTest, RendersFilledAndWithAnError)
{
    // The name is given without an id, unlike in the test of stored details above, so the filled
    // picture relies on the values put into the cart here.
    cart.setCustomerLite(QStringLiteral("Aysel Məmmədova"), std::nullopt);
    cart.setDeliveryDetails({.address = QStringLiteral("Bakı, Nizami küç. 12, mənzil 5"),
                             .phone = QStringLiteral("+994 50 123 45 67"),
                             .courierId = QStringLiteral("k1"),
                             .courierName = QStringLiteral("Rəşad Quliyev"),
                             .deliveryFee = 2.5});
    AppDialog *dialog = open();
    ASSERT_TRUE(dialog);
    type(dialog, "deliveryNoteField", "Domofon 5");
    EXPECT_TRUE(saveRender(window, "delivery_details_filled"));
    // Letters in the fee make the save fail, which keeps the screen open with its message for the
    // second picture.
    type(dialog, "deliveryFeeField", "iki");
    QTest::mouseClick(named<QPushButton>(dialog, "deliveryDetailsConfirm"), Qt::LeftButton);
    EXPECT_TRUE(named<QWidget>(dialog, "deliveryDetailsError")->isVisible());
    EXPECT_TRUE(saveRender(window, "delivery_details_error"));
}

} // namespace
