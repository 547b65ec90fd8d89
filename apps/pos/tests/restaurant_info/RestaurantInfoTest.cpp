// The restaurant information: how typed texts become settings (percentages
// with either separator, empty ones defaulted, nonsense and out-of-range ones
// refused) and the screen on the real widgets storing them, refusing, failing
// and saving once for two quick presses.
#include "TempHome.h"
#include "fixtures/RecordingSecureStore.h"

#include "printing/PrintLayout.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/RestaurantInfoForm.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/DeviceConfigBackup.h"
#include "features/restaurantinfo/RestaurantInfoScreen.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/set.h"
#include "uikit/TopToast.h"
#include "fixtures/ProgramServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::uikit;

namespace {

using BadField = RestaurantInfoForm::BadField;

// The form either yields both percentages or names the one field that stopped it. Both ends of the
// range are accepted ("0" and "100"), "100,01" is refused just above it, and an empty text takes
// its default, so two empty texts give 18.0 and 0.0.
TEST(RestaurantInfoFormTest, PercentagesAreReadWithEitherSeparatorAndRefusedOutsideTheirRange)
{
    struct Case
    {
        const char *vat;
        const char *service;
        // Holds the two numbers, VAT first, or the field to be blamed; the loop picks its checks
        // by which of them a case carries.
        std::variant<std::pair<double, double>, BadField> expected;
    };
    // The texts "nan" and "inf" need cases of their own: Qt's number parsing accepts both, and NaN
    // compares false with either bound, so a plain "below 0 or above 100" check would let it
    // through.
    const Case cases[] = {
            {"18,5", "12.5", std::pair{18.5, 12.5}}, {" 18 ", " 12,5 ", std::pair{18.0, 12.5}},
            {"", "", std::pair{18.0, 0.0}},          {"0", "100", std::pair{0.0, 100.0}},
            {"abc", "0", BadField::vatRate},         {"18", "-5", BadField::serviceCharge},
            {"18", "150", BadField::serviceCharge},  {"100,01", "0", BadField::vatRate},
            {"nan", "0", BadField::vatRate},         {"18", "inf", BadField::serviceCharge},
            {"1.2.3", "0", BadField::vatRate},       {"18%", "0", BadField::vatRate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.vat) + " / " + c.service);
        const RestaurantInfoForm form{.vatRate = QString::fromUtf8(c.vat),
                                      .serviceCharge = QString::fromUtf8(c.service)};
        const auto changes = form.changes();
        if (const auto *bad = std::get_if<BadField>(&c.expected)) {
            // A fatal check comes first because std::get throws on the wrong alternative.
            ASSERT_TRUE(std::holds_alternative<BadField>(changes));
            EXPECT_EQ(std::get<BadField>(changes), *bad);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<RestaurantSettingsChanges>(changes));
        const auto &values = std::get<RestaurantSettingsChanges>(changes);
        const auto [vat, service] = std::get<std::pair<double, double>>(c.expected);
        // The changes must hold a value even for an empty text: "" sets 18.0 or 0.0 rather than
        // leaving the setting out.
        EXPECT_DOUBLE_EQ(*values.vatRate, vat);
        EXPECT_DOUBLE_EQ(*values.serviceChargePercent, service);
    }
}

TEST(RestaurantInfoFormTest, TextsAreTrimmedTheCodeRaisedAndTheSettingsShownBack)
{
    const RestaurantInfoForm form{.name = QStringLiteral("  Dəniz  "),
                                  .address = QStringLiteral("   "),
                                  .phone = QStringLiteral(" +994 50 "),
                                  .vatNumber = QStringLiteral("123 "),
                                  .vatRate = QStringLiteral("18"),
                                  .currency = QStringLiteral(" ₼ "),
                                  .currencyCode = QStringLiteral(" azn "),
                                  .serviceCharge = QStringLiteral("5")};
    const auto changes = std::get<RestaurantSettingsChanges>(form.changes());
    const RestaurantSettings stored = RestaurantSettings{}.copyWith(changes);
    EXPECT_EQ(stored.name, QStringLiteral("Dəniz"));
    // Three spaces trim to an empty text that still counts as a given value; an absent optional
    // would compare unequal here.
    EXPECT_EQ(stored.address, std::optional<QString>(QString())) << "cleared, not absent";
    EXPECT_EQ(stored.phone, std::optional<QString>(QStringLiteral("+994 50")));
    EXPECT_EQ(stored.vatNumber, std::optional<QString>(QStringLiteral("123")));
    EXPECT_EQ(stored.currency, QStringLiteral("₼"));
    EXPECT_EQ(stored.currencyCode, QStringLiteral("AZN"));

    const RestaurantInfoForm shown = RestaurantInfoForm::of(stored);
    // A whole percentage is shown with one decimal, 18 as "18.0", while 12.25 keeps both of its
    // own.
    EXPECT_EQ(shown.vatRate, QStringLiteral("18.0"));
    EXPECT_EQ(shown.serviceCharge, QStringLiteral("5.0"));
    EXPECT_EQ(RestaurantInfoForm::percentText(12.25), QStringLiteral("12.25"));
    EXPECT_EQ(RestaurantInfoForm::of(RestaurantSettings{}).address, QString());
}

// A store whose writes can be held back, so a save is still running when the
// owner presses again.
class HeldWritesStore : public RecordingSecureStore
{
public:
    // Writes begun from now on wait at a new gate. Release before holding again, since
    // releaseWrites() opens just the latest gate.
    void holdWrites() { m_gate = std::make_shared<AsyncGate>(); }
    void releaseWrites()
    {
        // The member is emptied before the gate opens, so a write that starts while the waiting
        // ones resume goes straight through. Without a held gate the call does nothing.
        if (m_gate)
            std::exchange(m_gate, nullptr)->open();
    }
    // Key and value come by value, so they live in the coroutine frame and survive the wait at the
    // gate.
    QCoro::Task<> write(QString key, QString value) override
    {
        // The coroutine keeps its own share of the gate, because releaseWrites() gives up the
        // member's while this write is still suspended on it.
        if (const std::shared_ptr<AsyncGate> gate = m_gate)
            co_await gate->wait();
        co_await RecordingSecureStore::write(std::move(key), std::move(value));
    }

private:
    std::shared_ptr<AsyncGate> m_gate;
};

class RestaurantInfoScreenTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The storage takes ownership of the store; the raw pointer stays behind so tests can hold
        // writes and read what was recorded.
        auto held = std::make_unique<HeldWritesStore>();
        store = held.get();
        programSecureStorage().setBackend(std::move(held));
        programBackup().resetForTests();
        settings = std::make_unique<SettingsService>(programSecureStorage(), printLayout);
        // The service may have loaded already; waiting for the signal then would only time out, as
        // it would have been sent before the spy existed.
        if (!settings->isLoaded()) {
            QSignalSpy loaded(settings.get(), &SettingsService::loaded);
            ASSERT_TRUE(loaded.wait(5000));
        }
        screen = std::make_unique<RestaurantInfoScreen>(
                RestaurantInfoSources{.settings = *settings, .back = {}});
        screen->resize(1366, 768);
        screen->show();
    }
    void TearDown() override
    {
        // The screen refers to the settings service, so it goes first, and both go before the base
        // class's own tear-down.
        screen.reset();
        settings.reset();
        TempHomeTest::TearDown();
    }

    QLineEdit *edit(const char *name) const
    {
        return screen->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    void type(const char *name, const QString &text)
    {
        // insert() adds at the cursor, so the shown text, such as "18.0", has to be cleared first.
        edit(name)->clear();
        edit(name)->insert(text);
    }
    void press()
    {
        screen->findChild<QPushButton *>(QStringLiteral("restaurantInfoSave"))->click();
    }
    // Joins the labels of the current toast with "|", or gives an empty text when none is shown.
    // Checks with startsWith() rely on the message being the first label.
    static QString toast()
    {
        QWidget *shown = TopToast::current();
        if (!shown)
            return {};
        QStringList texts;
        for (auto *label : shown->findChildren<QLabel *>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    }
    qsizetype nameWrites() const
    {
        // A save writes the name once, so this count tells how many saves reached the store.
        return store->writtenKeys.count(QStringLiteral("settings_name"));
    }

    HeldWritesStore *store = nullptr;
    PrintLayoutHolder printLayout;
    std::unique_ptr<SettingsService> settings;
    std::unique_ptr<RestaurantInfoScreen> screen;
};

TEST_F(RestaurantInfoScreenTest, SavesWhatWasTypedOnceForTwoQuickPresses)
{
    EXPECT_EQ(edit("restaurantVatRate")->text(), QStringLiteral("18.0"));
    EXPECT_EQ(edit("restaurantServiceCharge")->text(), QStringLiteral("0.0"));
    type("restaurantName", QStringLiteral(" Dəniz "));
    type("restaurantAddress", QString());
    type("restaurantVatRate", QStringLiteral("18,5"));
    type("restaurantServiceCharge", QString());
    type("restaurantCurrencyCode", QStringLiteral(" usd "));
    // Held before the press, so the save stops at its first write and the saving state can be
    // observed.
    store->holdWrites();
    press();
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(screen->findChild<QPushButton *>(QStringLiteral("restaurantInfoBottomSave"))
                         ->isEnabled());
    press(); // ignored while the first save runs
    // Calling save() directly passes by the disabled buttons and shows that the screen itself
    // refuses a second save.
    screen->save();
    store->releaseWrites();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isSaving(); }, 5000));
    EXPECT_EQ(nameWrites(), 1);
    const RestaurantSettings &now = settings->state();
    EXPECT_EQ(now.name, QStringLiteral("Dəniz"));
    EXPECT_EQ(now.address, std::optional<QString>(QString()));
    EXPECT_DOUBLE_EQ(now.vatRate, 18.5);
    EXPECT_DOUBLE_EQ(now.serviceChargePercent, 0.0);
    EXPECT_EQ(now.currencyCode, QStringLiteral("USD"));
    EXPECT_EQ(edit("restaurantVatRate")->text(), QStringLiteral("18,5")) << "not reformatted";
    EXPECT_TRUE(toast().contains(t(tr::setRestaurantInfoSavedToast))) << toast().toStdString();
}

TEST_F(RestaurantInfoScreenTest, ANonsensePercentageIsRefusedAndNothingIsStored)
{
    const struct
    {
        const char *field;
        const char *typed;
        const char *label;
    } cases[] = {
            {"restaurantVatRate", "abc", tr::setFieldVatRate},
            {"restaurantServiceCharge", "-5", tr::setFieldServiceCharge},
            {"restaurantServiceCharge", "150", tr::setFieldServiceCharge},
    };
    const RestaurantSettings before = settings->state();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The screen is shared by the cases, so valid values are typed first; otherwise the bad
        // text of the previous case would still be there and be refused in its place.
        type("restaurantVatRate", QStringLiteral("18"));
        type("restaurantServiceCharge", QStringLiteral("0"));
        type("restaurantName", QStringLiteral("Yeni ad"));
        type(c.field, QString::fromLatin1(c.typed));
        press();
        // The refusal is decided within the click, so nothing has to be waited for.
        EXPECT_FALSE(screen->isSaving());
        EXPECT_TRUE(
                toast().startsWith(t(tr::commonErrorPrefix) + QStringLiteral(": ") + t(c.label)))
                << toast().toStdString();
        EXPECT_EQ(nameWrites(), 0);
        EXPECT_EQ(settings->state().name, before.name);
    }
}

TEST_F(RestaurantInfoScreenTest, AFailedStoreShowsItsReasonAndTheInputsStay)
{
    // The failing key makes the save break in the store, after the form itself has accepted 20.
    store->failWriteOfKey = QStringLiteral("settings_vat_rate");
    type("restaurantVatRate", QStringLiteral("20"));
    press();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isSaving(); }, 5000));
    EXPECT_TRUE(toast().startsWith(t(tr::commonErrorPrefix) + QStringLiteral(": ")))
            << toast().toStdString();
    EXPECT_GT(toast().size(), t(tr::commonErrorPrefix).size() + 2) << "the reason follows";
    EXPECT_EQ(edit("restaurantVatRate")->text(), QStringLiteral("20"));
    // Enabled again, so the owner can retry with the same inputs.
    EXPECT_TRUE(
            screen->findChild<QPushButton *>(QStringLiteral("restaurantInfoSave"))->isEnabled());
}

} // namespace
