// The service mode's gate: choosing the first password, entering it, the lock
// after runs of wrong entries (on a clock the test moves, kept across a new
// gate over the same store) and an older terminal's SHA-256 digest; then the
// screen's stages over the same rules.
#include "fixtures/FakeLanSync.h"
#include "platform/i18n/LanguageCase.h"
#include "fixtures/RecordingSecureStore.h"
#include "TaskWait.h"

#include "core/app/TerminalServices.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/diagnostics/ServiceModePassword.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "features/servicemode/ServicePanel.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <tuple>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

using V = ServiceGateVerdict;

// The tests read and write the store directly under these two names, so they must stay equal to
// the names the gate uses; otherwise the checks on stored values would look at entries the gate
// never touches.
const QString kPasswordKey = QStringLiteral("service_mode_password");
const QString kLockoutKey = QStringLiteral("service_mode_lockout");

class ServiceGateTest : public ::testing::Test
{
protected:
    // Building storage calls makeStore(), which also sets the store pointer, so a test can steer
    // the fake store while the code under test goes through AppSecureStorage.
    ServiceGateTest()
        : storage(QStringLiteral("velmora_test"), makeStore(), nullptr)
    {
    }

    // Ownership leaves with the returned pointer; the plain pointer kept in store is only a view
    // and must not be deleted here.
    std::unique_ptr<RecordingSecureStore> makeStore()
    {
        auto made = std::make_unique<RecordingSecureStore>();
        store = made.get();
        return made;
    }

    // Each call builds a separate gate over the same storage, so whatever a second gate knows must
    // have come from the store. The clock reads now at the moment it is asked, so moving now also
    // moves time for gates that already exist.
    ServiceModePassword gate()
    {
        return ServiceModePassword(storage, [this] { return now; });
    }

    // An empty optional means there is no entry, which differs from an entry holding an empty
    // string; the tests depend on that difference.
    std::optional<QString> stored(const QString &key) { return waitOrThrow(storage.read(key)); }

    // A failed result is reported with its message but does not stop the test: the caller goes on
    // with a default answer, so its own comparison may fail as well.
    static ServiceGateAnswer answerOf(const Result<ServiceGateAnswer> &result)
    {
        EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.failure().message.toStdString());
        return result.ok() ? result.value() : ServiceGateAnswer{};
    }

    // Must stay declared before storage. Members are initialised in declaration order, so placed
    // after it this nullptr would overwrite the pointer that makeStore() had just set.
    RecordingSecureStore *store = nullptr;
    AppSecureStorage storage;
    // Stands still until a test moves it, which lets lock ends be compared to the exact second.
    // UTC keeps clock changes for summer time out of the sums.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

// Follows one gate from an empty store through refused choices to a stored hash, then checks
// entries against that hash and tries to choose again.
TEST_F(ServiceGateTest, TheFirstPasswordIsChosenTrimmedAndStoredOnlyAsArgon2id)
{
    ServiceModePassword password = gate();
    EXPECT_EQ(waitOrThrow(password.readStage()).value(), ServiceGateStage::setPassword);
    // An entry that exists but is empty counts as no password, so the gate must still offer to
    // choose one.
    waitOrThrow(storage.write(kPasswordKey, QString()));
    EXPECT_EQ(waitOrThrow(password.readStage()).value(), ServiceGateStage::setPassword);

    struct Case
    {
        const char *name;
        QString first;
        QString repeat;
        V verdict;
    };
    // The lengths are judged after trimming: "  abc  " has seven characters but only three count,
    // one below the minimum. The last pair is long enough on both sides, so only the difference
    // can refuse it.
    const QList<Case> refused{
            {"empty", QString(), QString(), V::tooShort},
            {"blanks only", QStringLiteral("      "), QStringLiteral("      "), V::tooShort},
            {"three once trimmed", QStringLiteral("  abc  "), QStringLiteral("  abc  "),
             V::tooShort},
            {"different repetition", QStringLiteral("abcd"), QStringLiteral("abce"), V::mismatch},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerOf(waitOrThrow(password.setPassword(c.first, c.repeat))).verdict,
                  c.verdict);
        // The empty entry written above must still be there. A refusal that removed it would give
        // an empty optional, which does not equal an empty string.
        EXPECT_EQ(stored(kPasswordKey), QString());
    }

    // Blanks around either input do not count; four characters are enough.
    EXPECT_EQ(answerOf(waitOrThrow(password.setPassword(QStringLiteral(" 4ab€ "),
                                                        QStringLiteral("4ab€\t"))))
                      .verdict,
              V::unlocked);
    // A missing entry becomes an empty string here, so it fails the prefix check below instead of
    // throwing.
    const QString hashed = stored(kPasswordKey).value_or(QString());
    EXPECT_TRUE(hashed.startsWith(QStringLiteral("$argon2id$"))) << hashed.toStdString();
    EXPECT_FALSE(hashed.contains(QStringLiteral("4ab")));
    EXPECT_EQ(waitOrThrow(password.readStage()).value(), ServiceGateStage::enterPassword);

    // Entries are trimmed like the choice was, but case and length count, and an empty entry is a
    // wrong one rather than an error. The three wrong ones come in a row; adding more could reach
    // kWrongEntriesPerLock and turn the expected wrong into locked.
    const QList<std::pair<QString, V>> entries{
            {QStringLiteral("4ab€"), V::unlocked},
            {QStringLiteral("  4ab€ \n"), V::unlocked},
            {QStringLiteral("4AB€"), V::wrong},
            {QStringLiteral("4ab"), V::wrong},
            {QString(), V::wrong},
    };
    for (const auto &[entry, verdict] : entries) {
        SCOPED_TRACE(entry.toStdString());
        EXPECT_EQ(answerOf(waitOrThrow(password.enter(entry))).verdict, verdict);
    }

    // A stored password is never replaced from the gate.
    const Result<ServiceGateAnswer> again =
            waitOrThrow(password.setPassword(QStringLiteral("zzzz"), QStringLiteral("zzzz")));
    // Stops the test here because the next line reads failure(), which has meaning only for a
    // result that is not ok.
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.failure().kind, FailureKind::refused);
    // Comparing the whole text shows that the refused call left the entry as it was, not merely
    // that some hash is still stored.
    EXPECT_EQ(stored(kPasswordKey), hashed);
}

TEST_F(ServiceGateTest, LockLengthsDoubleUpToFifteenMinutes)
{
    // Minutes double from one, so lock 4 gives 8; lock 5 would give 16 and is cut to 15. Lock 40
    // stands for a very long series: doubling 39 times no longer fits a 32-bit int, so the limit
    // has to hold there too.
    const QList<std::pair<int, int>> cases{{1, 1},  {2, 2},  {3, 4},  {4, 8},
                                           {5, 15}, {6, 15}, {40, 15}};
    for (const auto &[lock, minutes] : cases)
        EXPECT_EQ(ServiceModePassword::lockLength(lock).count(), minutes) << lock;
}

// Runs five locks in a row, so the lengths 1, 2, 4, 8 and 15 minutes are all met through real
// entries, then shows that only a right password after the lock resets the series.
TEST_F(ServiceGateTest, EveryFifthWrongEntryLocksAndNeitherANewGateNorTheRightPasswordEndsIt)
{
    {
        // This gate lives only inside the block, so the entries that follow can rely on nothing
        // but what it stored.
        ServiceModePassword password = gate();
        ASSERT_EQ(answerOf(waitOrThrow(password.setPassword(QStringLiteral("1234"),
                                                            QStringLiteral("1234"))))
                          .verdict,
                  V::unlocked);
    }
    // Makes count wrong entries and returns the last answer. The entries before the last must be
    // plain wrong, while the last is left for the caller to judge, since it is the one that may
    // lock.
    const auto wrongRun = [this](int count) {
        ServiceGateAnswer last;
        for (int i = 0; i < count; ++i) {
            // Each run on a gate of its own: closing the screen or restarting keeps the count.
            ServiceModePassword password = gate();
            last = answerOf(waitOrThrow(password.enter(QStringLiteral("9999"))));
            // A lock that came too early would show here, with the number of the entry that caused
            // it.
            if (i + 1 < count)
                EXPECT_EQ(last.verdict, V::wrong) << "entry " << i + 1;
        }
        return last;
    };

    // An expired lock does not start the series again: the next run of wrong entries must give the
    // next longer lock.
    for (int lock = 1; lock <= 5; ++lock) {
        SCOPED_TRACE(lock);
        const ServiceGateAnswer locked = wrongRun(ServiceModePassword::kWrongEntriesPerLock);
        const auto length = ServiceModePassword::lockLength(lock);
        ASSERT_EQ(locked.verdict, V::locked);
        // The clock did not move during the run, so the end is exact. The length is converted
        // because addSecs counts seconds: lock 3 is 4 minutes, so 240 seconds.
        EXPECT_EQ(locked.lockedUntil, now.addSecs(std::chrono::seconds(length).count()));

        // Locked: even the right password is not checked, on a new gate too.
        now = now.addSecs(std::chrono::seconds(length).count() - 1);
        ServiceModePassword reopened = gate();
        EXPECT_EQ(waitOrThrow(reopened.lockedUntil()).value(), locked.lockedUntil);
        // This refused entry must not count either way. If it were added to the wrong entries, the
        // next run would lock one entry early and fail inside wrongRun.
        EXPECT_EQ(answerOf(waitOrThrow(reopened.enter(QStringLiteral("1234")))).verdict, V::locked);
        // Now the clock stands exactly at the lock's end, which already counts as open. The same
        // gate notices it, so the end is compared with the clock at each question.
        now = now.addSecs(1);
        EXPECT_EQ(waitOrThrow(reopened.lockedUntil()).value(), std::nullopt);
    }

    // The right password after the lock unlocks and starts the count afresh.
    ServiceModePassword password = gate();
    // No waiting is needed: the loop's last step moved the clock to the end of the fifth lock.
    EXPECT_EQ(answerOf(waitOrThrow(password.enter(QStringLiteral("1234")))).verdict, V::unlocked);
    // Success removes the whole lockout entry rather than storing zeros in it.
    EXPECT_FALSE(stored(kLockoutKey).has_value());
    const ServiceGateAnswer first = wrongRun(ServiceModePassword::kWrongEntriesPerLock);
    // Sixty seconds is the length of lock 1. Had the series gone on, this would be lock 6 and last
    // 15 minutes.
    EXPECT_EQ(first.lockedUntil, now.addSecs(60));
}

// The older form can be upgraded only when a right entry arrives, because the password itself
// cannot be got back from its digest.
TEST_F(ServiceGateTest, AnOlderDigestUnlocksAndIsReplacedByArgon2id)
{
    // toHex() writes 64 lower-case characters, the form that the checks at the end of this test
    // vary.
    const QString older = QString::fromLatin1(
            QCryptographicHash::hash("2468", QCryptographicHash::Sha256).toHex());
    waitOrThrow(storage.write(kPasswordKey, older));
    ServiceModePassword password = gate();
    EXPECT_EQ(waitOrThrow(password.readStage()).value(), ServiceGateStage::enterPassword);
    EXPECT_EQ(answerOf(waitOrThrow(password.enter(QStringLiteral("2469")))).verdict, V::wrong);
    // A wrong entry must leave the digest alone; replacing it then would store a hash of the wrong
    // password.
    EXPECT_EQ(stored(kPasswordKey), older);

    // The blanks are trimmed before the digest is compared, so this matches the digest of "2468"
    // and sets off the replacement.
    EXPECT_EQ(answerOf(waitOrThrow(password.enter(QStringLiteral(" 2468 ")))).verdict, V::unlocked);
    const QString replaced = stored(kPasswordKey).value_or(QString());
    EXPECT_TRUE(replaced.startsWith(QStringLiteral("$argon2id$"))) << replaced.toStdString();
    // Shows that the new hash was made from the trimmed text: one made with the blanks would turn
    // this entry away.
    EXPECT_EQ(answerOf(waitOrThrow(password.enter(QStringLiteral("2468")))).verdict, V::unlocked);
    // The stored digest's own text is not a password, so a copy of the old entry does not open the
    // gate.
    EXPECT_EQ(answerOf(waitOrThrow(password.enter(older))).verdict, V::wrong);

    // The same digest in capitals, or cut short, is no digest of ours.
    for (const QString &text : {upperAscii(older), older.left(63)})
        EXPECT_FALSE(ServiceModePassword::matchesBlocking(text, QStringLiteral("2468")));
}

// What one Argon2id derivation costs here (each set, check and upgrade does one).
TEST_F(ServiceGateTest, Argon2idTime)
{
    QElapsedTimer timer;
    timer.start();
    const QString hashed = ServiceModePassword::hashBlocking(QStringLiteral("service-1234"));
    // restart() returns the time so far and begins again from zero, so the next reading covers the
    // check alone.
    const qint64 hashMs = timer.restart();
    EXPECT_TRUE(ServiceModePassword::matchesBlocking(hashed, QStringLiteral("service-1234")));
    const qint64 verifyMs = timer.elapsed();
    std::cout << "Argon2id (interactive limits): hash " << hashMs << " ms, verify " << verifyMs
              << " ms\n";
    // The times go into the test report as properties. No limit is asserted, so a slow machine
    // does not fail the test.
    RecordProperty("argon2id_hash_ms", int(hashMs));
    RecordProperty("argon2id_verify_ms", int(verifyMs));
}

// The screen over the same rules, with the store and log of its own.
class ServiceGateScreenTest : public ServiceGateTest
{
protected:
    // Each call is one opening of the service mode over the fixture's shared password and log, so
    // a second call shows what carries over between openings.
    std::unique_ptr<ServiceModeScreen> open()
    {
        auto screen = std::make_unique<ServiceModeScreen>(
                ServiceModeDeps{.password = password,
                                .log = log,
                                .lan = lan,
                                .hardware = TerminalServices::current().hardwareConfig(),
                                .routing = TerminalServices::current().printRouting(),
                                .dispatch = TerminalServices::current().printDispatch(),
                                .version = QStringLiteral("2.8.0"),
                                .back = [this] { ++backs; }});
        screen->resize(1366, 768);
        // The screen has to be shown because a test later asks whether its panel is visible, and a
        // child of a hidden window is not.
        screen->show();
        return screen;
    }

    // Keeps the event loop running while it waits, since the stage may change only after the store
    // has answered. After ten seconds it returns false and the caller decides what that means.
    static bool waitForStage(ServiceModeScreen &screen, ServiceModeScreen::Stage stage)
    {
        return QTest::qWaitFor([&] { return screen.stage() == stage; }, 10000);
    }

    // Fills in the gate and submits it as a person would, then waits for the answer. An ASSERT
    // that fails here leaves only this helper, not the test that called it.
    static void press(ServiceModeScreen &screen, const QString &first, const QString &second = {})
    {
        auto *firstInput = screen.findChild<QLineEdit *>(QStringLiteral("svcPassword"));
        ASSERT_NE(firstInput, nullptr);
        firstInput->setText(first);
        // The second input exists only while a password is being chosen. When one is entered there
        // is none, and second is left unused.
        if (auto *repeat = screen.findChild<QLineEdit *>(QStringLiteral("svcPasswordRepeat")))
            repeat->setText(second);
        auto *submit = screen.findChild<QPushButton *>(QStringLiteral("svcGateSubmit"));
        ASSERT_NE(submit, nullptr);
        submit->click();
        // The enabled button is taken as the sign that the entry has been dealt with, so callers
        // can read stage and error straight afterwards. The button must therefore still exist
        // after the gate has unlocked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return submit->isEnabled(); }, 10000));
    }

    // A missing input gives a text of its own, so a comparison fails readably and is not mistaken
    // for an empty input.
    static QString firstText(ServiceModeScreen &screen)
    {
        auto *input = screen.findChild<QLineEdit *>(QStringLiteral("svcPassword"));
        return input ? input->text() : QStringLiteral("<none>");
    }

    // Uses the base class's storage and clock, both ready by now because base members are built
    // first. Tests also call it directly to prepare a password without the screen.
    ServiceModePassword password{storage, [this] { return now; }};
    DiagnosticsLog log{storage};
    FakeLanSync lan;
    int backs = 0;
};

TEST_F(ServiceGateScreenTest, ChoosingThenEnteringThePasswordAndEveryOpeningStartsLocked)
{
    {
        // While the store has not answered, the gate shows only its progress.
        store->holdAnswers();
        auto screen = open();
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::loading);
        store->releaseHeld();
        ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::setPassword));
        // The first pair is empty once trimmed and fails on length. The second is long enough and
        // differs only in the order of two letters, so it reaches the comparison.
        const QList<std::tuple<QString, QString, QString>> refused{
                {QStringLiteral("   "), QStringLiteral("   "),
                 QStringLiteral("Şifrə ən azı 4 simvol olmalıdır")},
                {QStringLiteral("abcd"), QStringLiteral("abdc"),
                 QStringLiteral("Şifrələr uyğun gəlmir")},
        };
        for (const auto &[first, second, error] : refused) {
            SCOPED_TRACE(error.toStdString());
            press(*screen, first, second);
            EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::setPassword);
            EXPECT_EQ(screen->errorText(), error);
        }
        // Four identical characters in both: stored and open at once.
        press(*screen, QStringLiteral(" 7777"), QStringLiteral("7777 "));
        ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::unlocked));
        ASSERT_NE(screen->panel(), nullptr);
        EXPECT_TRUE(screen->panel()->isVisible());
    }
    // The password object is the one that was just unlocked, yet a new screen must ask again:
    // being unlocked belongs to the screen, not to the password.
    auto screen = open();
    ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::enterPassword));
    EXPECT_EQ(screen->findChild<QLineEdit *>(QStringLiteral("svcPasswordRepeat")), nullptr);
    press(*screen, QStringLiteral("7778"));
    EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::enterPassword);
    EXPECT_EQ(screen->errorText(), QStringLiteral("Şifrə yanlışdır"));
    EXPECT_EQ(firstText(*screen), QStringLiteral("7778")); // kept to correct
    press(*screen, QStringLiteral("  7777  "));
    ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::unlocked));
    // Unlocking must not call the way back, which would close the screen just as it opened.
    EXPECT_EQ(backs, 0);
}

// Shows the lock twice: on the screen whose entries caused it, then on a new screen before
// anything is typed.
TEST_F(ServiceGateScreenTest, ALockShowsWhenItHappensAndAtTheNextOpening)
{
    ASSERT_TRUE(answerOf(waitOrThrow(password.setPassword(QStringLiteral("1357"),
                                                          QStringLiteral("1357"))))
                        .verdict
                == V::unlocked);
    {
        auto screen = open();
        ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::enterPassword));
        // press() waits for each answer, so every entry is counted before the next is made.
        for (int i = 0; i < ServiceModePassword::kWrongEntriesPerLock; ++i)
            press(*screen, QStringLiteral("0000"));
        // The clock runs in UTC but the message gives local time, so the expected text is
        // converted too. Sixty seconds is the first lock: it ends at 12:01:00 UTC, written in the
        // hours of the machine's zone.
        EXPECT_TRUE(screen->errorText().contains(
                now.addSecs(60).toLocalTime().toString(QStringLiteral("HH:mm:ss"))))
                << screen->errorText().toStdString();
    }
    auto screen = open();
    ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::enterPassword));
    // Nothing was submitted on this screen, so the message can only come from the lock read at
    // opening.
    EXPECT_FALSE(screen->errorText().isEmpty());
    // The clock has not moved, so the lock still holds and even the right password leaves the
    // stage unchanged.
    press(*screen, QStringLiteral("1357"));
    EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::enterPassword);
}

// Covers a read that fails at opening and a write that fails on choosing a password.
TEST_F(ServiceGateScreenTest, AStoreThatFailsKeepsTheScreenWhereItWas)
{
    store->failEveryRead = true;
    {
        auto screen = open();
        // The in-memory store fails at once: the read has ended by now.
        QCoreApplication::processEvents();
        // A failed read must not be taken for an empty store, or the gate would offer to choose a
        // new password over one that may exist.
        EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::loading);
    }
    store->failEveryRead = false;
    // Reads work again and only writing the password fails, so a valid choice passes the rules and
    // then fails at the store.
    store->failWriteOfKey = kPasswordKey;
    auto screen = open();
    ASSERT_TRUE(waitForStage(*screen, ServiceModeScreen::Stage::setPassword));
    press(*screen, QStringLiteral("abc"), QStringLiteral("abc"));
    // The message for a password that is too short serves as the reference: the failed write that
    // follows must leave exactly this text standing.
    const QString error = screen->errorText();
    press(*screen, QStringLiteral("abcd"), QStringLiteral("abcd"));
    EXPECT_EQ(screen->stage(), ServiceModeScreen::Stage::setPassword);
    EXPECT_EQ(screen->errorText(), error);
    // The input keeps the text, so the same choice can be submitted again without typing it anew.
    EXPECT_EQ(firstText(*screen), QStringLiteral("abcd"));
    EXPECT_FALSE(stored(kPasswordKey).has_value());
}

} // namespace
