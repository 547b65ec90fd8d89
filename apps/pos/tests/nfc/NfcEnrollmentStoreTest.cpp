/*
 * Checks how NFC cards are linked to staff and customers: the links are JSON maps in QSettings,
 * keyed by upper-case card uid, while a staff PIN sits in the secure store under "nfc.pin." plus
 * that uid. The tests change links through the store, then look both at its answers and straight
 * at the two places behind it. Those two places are shared state, so the fixture gives each test a
 * temporary home and an in-memory secure store first, and two tests swap in a slow or failing one.
 * The last pair runs across two processes: a child rewrites one customer's card in a loop until it
 * is killed, and the parent reads the settings it left.
 */
#include "core/app/TerminalServices.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/storage/AppSecureStorage.h"

#include "KilledChild.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <QCoroTimer>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

using namespace std::chrono_literals;

namespace {

// A secure store whose writes take a scripted time and can be made to fail, so
// tests can let two changes overlap or see a failure reach the caller.
class SlowSecureStore : public SecureStoreBackend
{
public:
    QList<std::chrono::milliseconds> writeDelays; // taken in order, then 0
    bool failWrites = false;
    QMap<QString, QString> values;

    // Answers without waiting. A missing key gives nullopt, which stays distinct from a key stored
    // with an empty text.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        // The delay is taken before the first suspension, so overlapping writes get their delays
        // in the order they were started, not the order they finish.
        const auto delay = writeDelays.isEmpty() ? 0ms : writeDelays.takeFirst();
        co_await QCoro::sleepFor(delay);
        // Looked at after the delay, so the flag's value at the end of the wait decides. A failed
        // write throws before the insert and leaves the old value in place.
        if (failWrites)
            throw std::runtime_error("secure store locked");
        values.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        // A removal also suspends, so other pending changes get a chance to run in between. It
        // ignores failWrites.
        co_await QCoro::sleepFor(1ms);
        values.remove(key);
    }
    QCoro::Task<QMap<QString, QString>> readAll() override { co_return values; }
    QCoro::Task<> deleteAll() override
    {
        values.clear();
        co_return;
    }
};

class NfcEnrollmentStoreTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        // The temporary home comes first, then the secure store is replaced, so neither links nor
        // PINs from another test are seen.
        TempHomeTest::SetUp();
        useInMemorySecureStore();
    }

    NfcEnrollmentStore &store() { return TerminalServices::current().nfcEnrollmentStore(); }
    // Reads the secure storage directly, past the enrollment store, to show where a PIN really
    // lies and under which key.
    std::optional<QString> secret(const QString &key)
    {
        return QCoro::waitFor(programSecureStorage().read(key));
    }
    // Parses the raw setting with a fresh QSettings. A missing setting, broken JSON and a JSON
    // list all come back as an empty object, so an empty result does not tell them apart.
    static QJsonObject storedMap(const char *key)
    {
        return QJsonDocument::fromJson(QSettings().value(QLatin1String(key)).toString().toUtf8())
                .object();
    }
};

} // namespace

TEST_F(NfcEnrollmentStoreTest, StaffLinkIsStoredUpperCaseAndItsPinOnlyInTheSecureStore)
{
    QCoro::waitFor(store().linkStaff(QStringLiteral("04a7"), QStringLiteral("s1"),
                                     QStringLiteral("4821")));

    EXPECT_EQ(storedMap("nfc.staff_map"),
              QJsonObject({{QStringLiteral("04A7"), QStringLiteral("s1")}}));
    EXPECT_EQ(secret(QStringLiteral("nfc.pin.04A7")), QStringLiteral("4821"));
    // Goes through the values of all settings, not just the staff map, so a PIN copied under some
    // other key would be caught as well.
    QSettings settings;
    for (const QString &key : settings.allKeys())
        EXPECT_FALSE(settings.value(key).toString().contains(QStringLiteral("4821")))
                << qPrintable(key);

    // The card was linked as "04a7"; lookups in either spelling must reach the one entry "04A7".
    for (const QString &uid : {QStringLiteral("04a7"), QStringLiteral("04A7")}) {
        SCOPED_TRACE(qPrintable(uid));
        EXPECT_EQ(QCoro::waitFor(store().findStaffByUid(uid)), QStringLiteral("s1"));
        EXPECT_EQ(QCoro::waitFor(store().pinForUid(uid)), QStringLiteral("4821"));
        EXPECT_EQ(QCoro::waitFor(store().match(uid)), NfcMatch::staff(QStringLiteral("s1")));
    }
}

TEST_F(NfcEnrollmentStoreTest, MatchPrefersStaffThenCustomerThenUnknown)
{
    // One card gets both kinds of link, in different spellings. The customer link does not push
    // out the staff link: both stay stored, and only match() ranks them.
    QCoro::waitFor(store().linkStaff(QStringLiteral("BOTH"), QStringLiteral("s1"), QString()));
    QCoro::waitFor(store().linkCustomer(QStringLiteral("both"), QStringLiteral("c1")));
    QCoro::waitFor(store().linkCustomer(QStringLiteral("c0ffee"), QStringLiteral("c2")));

    EXPECT_EQ(QCoro::waitFor(store().match(QStringLiteral("both"))),
              NfcMatch::staff(QStringLiteral("s1")));
    EXPECT_EQ(QCoro::waitFor(store().match(QStringLiteral("C0FFEE"))),
              NfcMatch::customer(QStringLiteral("c2")));
    EXPECT_EQ(QCoro::waitFor(store().match(QStringLiteral("NONE"))), NfcMatch::unknown());
    EXPECT_FALSE(QCoro::waitFor(store().pinForUid(QStringLiteral("NONE"))).has_value());
    EXPECT_FALSE(QCoro::waitFor(store().pinForUid(QStringLiteral("BOTH"))).has_value())
            << "linked without a PIN";

    const QMap<QString, QString> customers = QCoro::waitFor(store().allCustomerLinks());
    EXPECT_EQ(customers,
              (QMap<QString, QString>{{QStringLiteral("BOTH"), QStringLiteral("c1")},
                                      {QStringLiteral("C0FFEE"), QStringLiteral("c2")}}));

    // Unlinking ignores case too, and it touches the customer map only: the staff link of BOTH is
    // still counted below.
    QCoro::waitFor(store().unlinkCustomer(QStringLiteral("c0ffee")));
    EXPECT_EQ(QCoro::waitFor(store().match(QStringLiteral("C0FFEE"))), NfcMatch::unknown());
    EXPECT_EQ(QCoro::waitFor(store().allStaffLinks()).size(), 1);
}

TEST_F(NfcEnrollmentStoreTest, RelinkingDecidesWhetherTheOldPinStays)
{
    struct Case
    {
        const char *name;
        QString newStaff;
        QString newPin;
        std::optional<QString> pinAfter;
    };
    // A null newPin means no PIN was given. Whether 1111 survives then depends on the staff id
    // alone: s1 to s1 keeps it, s1 to s2 must drop it, or s2 would be tied to the PIN of s1.
    const Case cases[] = {
            {"same staff member, no PIN: the PIN stays", QStringLiteral("s1"), QString(),
             QStringLiteral("1111")},
            {"same staff member, new PIN", QStringLiteral("s1"), QStringLiteral("2222"),
             QStringLiteral("2222")},
            {"someone else, no PIN: the old PIN is gone", QStringLiteral("s2"), QString(),
             std::nullopt},
            {"someone else with their PIN", QStringLiteral("s2"), QStringLiteral("3333"),
             QStringLiteral("3333")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the card back to s1 with 1111 whatever the previous case left, for example s2
        // without a PIN after the third case.
        QCoro::waitFor(store().linkStaff(QStringLiteral("CARD1"), QStringLiteral("s1"),
                                         QStringLiteral("1111")));
        QCoro::waitFor(store().linkStaff(QStringLiteral("card1"), c.newStaff, c.newPin));
        EXPECT_EQ(QCoro::waitFor(store().findStaffByUid(QStringLiteral("CARD1"))), c.newStaff);
        EXPECT_EQ(QCoro::waitFor(store().pinForUid(QStringLiteral("CARD1"))), c.pinAfter);
    }
}

TEST_F(NfcEnrollmentStoreTest, UnlinkStaffAlwaysDeletesThePin)
{
    QCoro::waitFor(store().linkStaff(QStringLiteral("KEEP"), QStringLiteral("s1"),
                                     QStringLiteral("1234")));
    // Written past the store, so there is a PIN for STRAY but no staff link. Unlinking must delete
    // the PIN without first finding a link.
    QCoro::waitFor(
            programSecureStorage().write(QStringLiteral("nfc.pin.STRAY"), QStringLiteral("9999")));

    QCoro::waitFor(store().unlinkStaff(QStringLiteral("stray")));
    EXPECT_FALSE(secret(QStringLiteral("nfc.pin.STRAY")).has_value());
    EXPECT_EQ(storedMap("nfc.staff_map"),
              QJsonObject({{QStringLiteral("KEEP"), QStringLiteral("s1")}}));

    QCoro::waitFor(store().unlinkStaff(QStringLiteral("keep")));
    EXPECT_FALSE(secret(QStringLiteral("nfc.pin.KEEP")).has_value());
    EXPECT_TRUE(QCoro::waitFor(store().allStaffLinks()).isEmpty());
}

TEST_F(NfcEnrollmentStoreTest, UnreadableMapsCountAsEmptyAndAreReplacedOnTheNextChange)
{
    const struct
    {
        const char *name;
        QString stored;
    } cases[] = {
            {"not JSON", QStringLiteral("{oops")},
            {"a JSON list", QStringLiteral("[\"04A7\"]")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Set behind the store's back. In the second round the store has just linked 04A7 to c9,
        // so the empty answer below needs it to read the setting again instead of keeping a copy.
        QSettings().setValue(QStringLiteral("nfc.customer_map"), c.stored);
        EXPECT_TRUE(QCoro::waitFor(store().allCustomerLinks()).isEmpty());
        EXPECT_FALSE(QCoro::waitFor(store().findCustomerByUid(QStringLiteral("04A7"))).has_value());
        QCoro::waitFor(store().linkCustomer(QStringLiteral("04a7"), QStringLiteral("c9")));
        EXPECT_EQ(storedMap("nfc.customer_map"),
                  QJsonObject({{QStringLiteral("04A7"), QStringLiteral("c9")}}));
    }

    // Values that are not texts are read as their text form.
    QSettings().setValue(QStringLiteral("nfc.staff_map"),
                         QStringLiteral("{\"A1\":12,\"B2\":null,\"C3\":\"s3\"}"));
    // A null does not drop its entry: B2 counts as linked to the text "null", and the number 12
    // becomes "12".
    EXPECT_EQ(QCoro::waitFor(store().allStaffLinks()),
              (QMap<QString, QString>{{QStringLiteral("A1"), QStringLiteral("12")},
                                      {QStringLiteral("B2"), QStringLiteral("null")},
                                      {QStringLiteral("C3"), QStringLiteral("s3")}}));
}

TEST_F(NfcEnrollmentStoreTest, OverlappingLinksOfOneCardEndWithTheLastLinkAndItsPin)
{
    auto backend = std::make_unique<SlowSecureStore>();
    // Taken before the move below hands ownership to the secure storage; it is valid only as long
    // as the storage keeps this backend.
    SlowSecureStore *secure = backend.get();
    secure->writeDelays = {80ms, 5ms}; // the first PIN write is the slower one
    programSecureStorage().setBackend(std::move(backend));

    // QCoro tasks start running when called, so all three changes are under way before the first
    // waitFor. If the PIN writes ran side by side, 2222 would land after about 5 ms and 1111 over
    // it after 80 ms, leaving s2 with the PIN of s1.
    auto first = store().linkStaff(QStringLiteral("SHARED"), QStringLiteral("s1"),
                                   QStringLiteral("1111"));
    auto second = store().linkStaff(QStringLiteral("SHARED"), QStringLiteral("s2"),
                                    QStringLiteral("2222"));
    auto other = store().linkCustomer(QStringLiteral("CUST"), QStringLiteral("c1"));
    QCoro::waitFor(first);
    QCoro::waitFor(second);
    QCoro::waitFor(other);

    // Never the link of one staff member with the PIN of another.
    EXPECT_EQ(QCoro::waitFor(store().findStaffByUid(QStringLiteral("SHARED"))),
              QStringLiteral("s2"));
    // Read from the backend's own map, so this is the PIN that was really written last.
    EXPECT_EQ(secure->values.value(QStringLiteral("nfc.pin.SHARED")), QStringLiteral("2222"));
    EXPECT_EQ(QCoro::waitFor(store().findCustomerByUid(QStringLiteral("CUST"))),
              QStringLiteral("c1"));
}

TEST_F(NfcEnrollmentStoreTest, AFailedPinWriteReachesTheCallerAndDoesNotBlockLaterChanges)
{
    auto backend = std::make_unique<SlowSecureStore>();
    SlowSecureStore *secure = backend.get();
    secure->failWrites = true;
    programSecureStorage().setBackend(std::move(backend));

    EXPECT_TRUE(waitForFailure(store().linkStaff(QStringLiteral("F41L"), QStringLiteral("s1"),
                                                 QStringLiteral("1234"))));

    // Links the same card again after the failure. If the failed change still held up later ones,
    // this wait would not end.
    secure->failWrites = false;
    QCoro::waitFor(store().linkStaff(QStringLiteral("F41L"), QStringLiteral("s1"),
                                     QStringLiteral("1234")));
    EXPECT_EQ(QCoro::waitFor(store().pinForUid(QStringLiteral("F41L"))), QStringLiteral("1234"));
}

TEST_F(NfcEnrollmentStoreTest, ReplacingOrDroppingACustomersCardsTouchesOnlyThatCustomer)
{
    const auto links = [this] { return QCoro::waitFor(store().allCustomerLinks()); };
    // Each case starts from the same three cards: two of cust-1 and one of cust-2. The map is
    // removed first because the previous case's links would otherwise remain.
    const auto seed = [this] {
        QSettings().remove(QStringLiteral("nfc.customer_map"));
        for (const auto &[uid, customer] : QList<QPair<QString, QString>>{
                     {"AA01", "cust-1"}, {"BB02", "cust-1"}, {"CC03", "cust-2"}})
            QCoro::waitFor(store().linkCustomer(uid, customer));
    };
    struct Case
    {
        const char *name;
        // Kept as a function so that the change starts only when the loop calls it, after seed();
        // a task built in the table would already be running.
        std::function<QCoro::Task<>()> change;
        QMap<QString, QString> expected;
    };
    // The uid is given in either case but expected in upper case. Moving CC03 to cust-1 leaves a
    // single entry: AA01 and BB02 go, and cust-2 loses the card.
    const QList<Case> cases = {
            {"a new card replaces both of the customer's",
             [this] { return store().replaceCustomerCards("dd04", "cust-1"); },
             {{"CC03", "cust-2"}, {"DD04", "cust-1"}}},
            {"one of the customer's own cards keeps only that one",
             [this] { return store().replaceCustomerCards("bb02", "cust-1"); },
             {{"BB02", "cust-1"}, {"CC03", "cust-2"}}},
            {"another customer's card moves over, that customer keeps nothing of it",
             [this] { return store().replaceCustomerCards("CC03", "cust-1"); },
             {{"CC03", "cust-1"}}},
            {"dropping all of the customer's cards",
             [this] { return store().unlinkCustomerCards("cust-1"); },
             {{"CC03", "cust-2"}}},
            {"dropping the cards of a customer without any",
             [this] { return store().unlinkCustomerCards("cust-9"); },
             {{"AA01", "cust-1"}, {"BB02", "cust-1"}, {"CC03", "cust-2"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        QCoro::waitFor(c.change());
        EXPECT_EQ(links(), c.expected);
        // Counts the raw entries in the setting as well, so a leftover that the store's own
        // reading merged or hid would still show.
        EXPECT_EQ(storedMap("nfc.customer_map").toVariantMap().size(), c.expected.size());
    }
}

namespace {

// Serves as both switch and message: when set, it makes the child test run, and its value is the
// settings directory the child must write to.
const char *kCardKillVariable = "VELMORA_CARD_KILL_CHILD";

} // namespace

// A terminal killed while it changes a customer's card leaves the old links or
// the new ones: the map stays readable, the other customer's card stays, and
// the customer has exactly one card (never none half-way, never two).
TEST_F(NfcEnrollmentStoreTest, KilledWhileChangingACustomersCardItLeavesTheOldOrTheNewLinks)
{
    // A bystander's card, linked once before the runs. Each change rewrites a map that holds it,
    // so a lost or half-written map would lose it.
    QCoro::waitFor(store().linkCustomer("OTHER1", "c9"));
    const int runs = 6;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        const KilledChildRun child = runChildUntilKilled(
                QStringLiteral("NfcCardKillChild.*"),
                {{kCardKillVariable, qEnvironmentVariable("XDG_CONFIG_HOME")}}, 20, 300);
        ASSERT_TRUE(child.started) << child.output.toStdString();
        QSettings().sync(); // reads what the child left, not this process's copy
        const QMap<QString, QString> links = QCoro::waitFor(store().allCustomerLinks());
        EXPECT_EQ(links.value("OTHER1"), "c9");
        // No card of c1 is linked beforehand, so even the first run needs one finished change
        // before the kill. Later runs start from the card the previous child left.
        EXPECT_EQ(links.keys("c1").size(), 1) << QStringList(links.keys()).join(',').toStdString();
        // Text cut off in the middle would fail to parse and come back as an empty object here.
        EXPECT_FALSE(storedMap("nfc.customer_map").isEmpty());
        // A child killed inside a write leaves the settings' lock file, which the
        // next one would wait out (about half a minute) before writing at all.
        QFile::remove(QSettings().fileName() + QStringLiteral(".lock"));
    }
}

// The child: changes customer c1's card again and again until it is killed,
// in the parent's preferences (named by the variable).
TEST(NfcCardKillChild, ChangesCardsUntilKilled)
{
    // Must skip in an ordinary run of the test program, because the loop below has no end of its
    // own.
    if (qEnvironmentVariableIsEmpty(kCardKillVariable))
        GTEST_SKIP() << "runs only as the child of the card kill test";
    // The parent's preferences, where it looks after the kill.
    qputenv("XDG_CONFIG_HOME", qgetenv(kCardKillVariable));
    // Made after XDG_CONFIG_HOME is set, since QSettings takes its directory from that variable on
    // Linux; settings opened earlier could point elsewhere.
    NfcEnrollmentStore cards{programSecureStorage()};
    WritingAnnouncement writing;
    for (int round = 0;; ++round) {
        writing.beforeRound();
        // Each round uses a new uid, CARD0, CARD1 and so on, so the old card must go and a new one
        // come in. Waiting for each change keeps rounds from overlapping, so a kill interrupts one
        // change at most.
        QCoro::waitFor(cards.replaceCustomerCards(QStringLiteral("CARD%1").arg(round), "c1"));
    }
}
