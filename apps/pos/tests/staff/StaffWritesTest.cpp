// The staff writes: what they send, how answers and failures read, the rank
// check before sending, what this terminal forgets after a PIN change or a
// deletion, and that no PIN or password reaches the log.
#include "FakeBackend.h"
#include "EventWait.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "core/auth/PinCredential.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/staff/StaffListNotifier.h"
#include "core/staff/StaffRepository.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "platform/i18n/keys/mod.h"
#include "fixtures/ProgramServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QLoggingCategory>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The fake back end matches on the full path, while the client adds "/api/v1" through the base URL
// given in SetUp. The two prefixes have to change together.
const QString kStaffApi = QStringLiteral("/api/v1/hr/employees");

// Name and e-mail are fixed here, so two members built from the same id and role come out equal
// and can be compared whole.
QJsonObject memberJson(const QString &id, const QString &role)
{
    return QJsonObject{{"id", id},
                       {"fullName", "Aysel Məmmədova"},
                       {"email", "aysel@velmora.test"},
                       {"role", role}};
}

// Goes through fromJson rather than setting fields, so whatever a member gets for keys missing
// from the JSON is the same here as in one read from an answer.
StaffMember existing(const QString &id, const QString &role)
{
    return StaffMember::fromJson(memberJson(id, role));
}

// An empty pin or password stands for "not given": the cases expect such a form to send neither
// key rather than an empty text.
StaffAccountForm formFor(const QString &role, const QString &pin = {}, const QString &password = {})
{
    StaffAccountForm form;
    form.fullName = QStringLiteral("Aysel Məmmədova");
    form.email = QStringLiteral("aysel@velmora.test");
    form.role = role;
    form.pin = pin;
    form.password = password;
    return form;
}

// Runs the real client, offline credentials cache and repository against a fake back end. A case
// sets the answers, calls create, update or remove, which wait for the result, then looks at the
// recorded requests, the cache, the cards or the secure storage. Assigning `writer` changes the
// rank that the next write is checked against.
class StaffWrites : public TempHomeTest
{
public: // the cases' lambdas write through the fixture
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // Comes before the client and the cache are built on programSecureStorage() and before a
        // case writes a PIN or a card link.
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        // The repository is handed the client by reference and the cache and the cards by pointer,
        // so all three must outlive it. The role is a callback, not a value, which lets a case
        // change `writer` after SetUp.
        repository = std::make_unique<StaffRepository>(
                *api,
                StaffRepository::Neighbours{.writerRole = [this] { return writer; },
                                            .credentials = cache.get(),
                                            .cards = &cards});
    }

    // Waits for the cache's background work first, then lets go in the reverse order of building:
    // the repository before the cache it points to, and the client after both.
    void TearDown() override
    {
        settle([this] { return !cache->isBusy(); });
        repository.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Keeps the event loop turning until the condition holds or the time is up; a condition that
    // already holds costs no wait. The condition is asked once more at the end, so one that came
    // true in the last slice still counts as met.
    template<typename Predicate>
    static bool settle(Predicate done, int ms = 5000)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            processOrAwaitEvents(20);
        return done();
    }

    // Waits for the repository's task to end, so a case can look at the recorded requests and the
    // stores on its next line.
    Result<StaffMember> create(StaffAccountForm form)
    {
        return waitOrThrow(repository->create(std::move(form)));
    }
    Result<StaffMember> update(const StaffMember &member, StaffAccountForm form)
    {
        return waitOrThrow(repository->update(member, std::move(form)));
    }
    Result<> remove(const StaffMember &member) { return waitOrThrow(repository->remove(member)); }

    // Gives the first request with this method, not the latest, so a case that sends several must
    // clear the recorded ones in between. With no match it gives an empty object, which fails
    // against any body with fields.
    QJsonObject sentBody(const QByteArray &method) const
    {
        for (const RecordedRequest &request : backend.requests())
            if (request.method == method)
                return request.json();
        return {};
    }

    void remember(const QString &id, const QString &pin)
    {
        waitOrThrow(cache->recordSuccessfulLogin(id, id + "@velmora.test", id, "WAITER", pin, true,
                                                 false));
        settle([this] { return !cache->isBusy(); });
    }
    QStringList rememberedIds()
    {
        QStringList ids;
        for (const CachedStaff &staff : waitOrThrow(cache->list()))
            ids << staff.id;
        return ids;
    }
    // Reads the storage itself and not through the repository or the cache, so it shows what is
    // really left; nullopt means the key is gone.
    static std::optional<QString> stored(const QString &key)
    {
        return waitOrThrow(programSecureStorage().read(key));
    }
    static void store(const QString &key, const QString &value)
    {
        waitOrThrow(programSecureStorage().write(key, value));
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    // Built with the fixture, before SetUp runs, and held by value: the repository keeps its
    // address for the whole case.
    NfcEnrollmentStore cards{programSecureStorage()};
    std::unique_ptr<StaffRepository> repository;
    // The default passes the rank check for the accounts used in the cases that are not about
    // rank.
    QString writer = QStringLiteral("OWNER");
};

// Compares the whole body with the expected object, so a key too many fails just as a missing one
// does.
TEST_F(StaffWrites, BodiesSendTidiedTextsAndLeaveOutWhatWasNotGiven)
{
    struct Case
    {
        const char *name;
        bool creating;
        StaffAccountForm form;
        QJsonObject expected;
    };
    // Name and e-mail lose their outer blanks and the e-mail its capitals, but the password keeps
    // its blanks, since they may be part of it. canAcceptPayment is false to show that a false is
    // sent and not dropped as if it were unset.
    StaffAccountForm typed = formFor("WAITER", "1234", " pass word ");
    typed.fullName = "  Aysel Məmmədova  ";
    typed.email = "  Aysel@Velmora.TEST ";
    typed.canAcceptPayment = false;
    const QJsonObject tidied{{"fullName", "Aysel Məmmədova"},
                             {"email", "aysel@velmora.test"},
                             {"password", " pass word "},
                             {"role", "WAITER"},
                             {"pin", "1234"},
                             {"canAcceptPayment", false}};
    // The expected bodies are cut down step by step in the same way as the forms below: first
    // without the PIN, then without the password too.
    QJsonObject withoutPin = tidied;
    withoutPin.remove("pin");
    QJsonObject withoutSecrets = withoutPin;
    withoutSecrets.remove("password");
    StaffAccountForm noPin = typed;
    noPin.pin.clear();
    StaffAccountForm noSecrets = noPin;
    noSecrets.password.clear();

    const QList<Case> cases = {
            {"create: trimmed name, lower-case e-mail, password as typed", true, typed, tidied},
            {"create without a PIN", true, noPin, withoutPin},
            {"update with every field", false, typed, tidied},
            {"update without a PIN keeps it", false, noPin, withoutPin},
            {"update without a password or PIN", false, noSecrets, withoutSecrets},
    };
    // One answer wraps the account in "data" and the other is the bare account; both shapes must
    // be read.
    backend.onJson("POST", kStaffApi, 201, QJsonObject{{"data", memberJson("u-9", "WAITER")}});
    backend.onJson("PATCH", kStaffApi + "/u-9", 200, memberJson("u-9", "WAITER"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because sentBody takes the first match: without it the second create would be
        // compared with the body of the first.
        backend.clearRequests();
        // The member starts as a cashier while the form says waiter, so the role in the body is
        // shown to come from the form.
        const Result<StaffMember> result =
                c.creating ? create(c.form) : update(existing("u-9", "CASHIER"), c.form);
        ASSERT_TRUE(result) << result.failure().message.toStdString();
        EXPECT_EQ(result.value().id, "u-9");
        EXPECT_EQ(sentBody(c.creating ? "POST" : "PATCH"), c.expected);
    }
}

// Runs each answer through a create and an update: both agree on which answers hold an account,
// but each fails with a message of its own.
TEST_F(StaffWrites, AnAnswerWithoutAnAccountFailsWithItsOwnMessage)
{
    struct Case
    {
        const char *name;
        QJsonValue answer;
        bool ok;
    };
    // An account is taken from the object itself or from an object under "data". A list is refused
    // even when it holds a perfectly good account, as in the third row.
    const QList<Case> cases = {
            {"the account under \"data\"", QJsonObject{{"data", memberJson("u-9", "KITCHEN")}},
             true},
            {"the bare account", memberJson("u-9", "KITCHEN"), true},
            {"a list", QJsonArray{memberJson("u-9", "KITCHEN")}, false},
            {"a text", QJsonValue("saved"), false},
            {"\"data\" is a list", QJsonObject{{"data", QJsonArray{}}}, false},
            {"\"data\" is a text", QJsonObject{{"data", "saved"}}, false},
    };
    backend.onJson("PATCH", kStaffApi + "/u-9", 200, QJsonObject{});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting an answer again for the same method and path replaces the one from the row
        // before.
        backend.onJson("POST", kStaffApi, 201, c.answer);
        backend.onJson("PATCH", kStaffApi + "/u-9", 200, c.answer);
        const Result<StaffMember> created = create(formFor("KITCHEN", "1234", "pass"));
        const Result<StaffMember> updated = update(existing("u-9", "KITCHEN"), formFor("KITCHEN"));
        ASSERT_EQ(created.ok(), c.ok);
        ASSERT_EQ(updated.ok(), c.ok);
        if (c.ok) {
            // Both accepted shapes must give the same member, so the wrapper leaves no trace in
            // the result.
            EXPECT_EQ(created.value(), existing("u-9", "KITCHEN"));
            EXPECT_EQ(updated.value(), existing("u-9", "KITCHEN"));
        } else {
            EXPECT_EQ(created.failure().message,
                      QString::fromUtf8("Server cavabında istifadəçi məlumatı yoxdur"));
            EXPECT_EQ(updated.failure().message, QString::fromUtf8("Yeniləmə uğursuz"));
        }
    }
    // An account that cannot be read is a format failure, not a missing account.
    backend.onJson("POST", kStaffApi, 201, QJsonObject{{"data", QJsonObject{{"id", 9}}}});
    // Here "data" is an object, so an account counts as present, but its id is a number and the
    // other fields are missing. The test pins only that the message differs from the
    // missing-account one, not its wording.
    const Result<StaffMember> broken = create(formFor("KITCHEN", "1234", "pass"));
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.failure().message,
              QString::fromUtf8("Server cavabında istifadəçi məlumatı yoxdur"));
}

// The order is: a usable server message, then a text for the status, then the client's general
// text. With 409, a "message" of 42 is not a text, so the status text is used; with 403, a list
// gives its first entry, and an empty list falls back to the status.
TEST_F(StaffWrites, FriendlyErrorPrefersTheServersMessageThenTheStatus)
{
    // Builds the exception directly, so the choice of text is tested without a request.
    const auto answered = [](int status, const QJsonValue &body) {
        return ApiException(ApiErrorKind::badResponse, QStringLiteral("HTTP %1").arg(status),
                            "POST", QUrl("https://api.velmora.test/api/v1/hr/employees"), status,
                            body);
    };
    struct Case
    {
        const char *name;
        ApiException error;
        QString expected; // empty: the client's own friendly text
    };
    const QList<Case> cases = {
            {"409 with a message",
             answered(409, QJsonObject{{"message", "Son sahib silinə bilməz"}}),
             QString::fromUtf8("Son sahib silinə bilməz")},
            {"409 without one", answered(409, QJsonObject{}),
             QString::fromUtf8("Bu e-mail artıq qeydiyyatdadır")},
            {"409 with a number message", answered(409, QJsonObject{{"message", 42}}),
             QString::fromUtf8("Bu e-mail artıq qeydiyyatdadır")},
            {"403 with a list of messages",
             answered(403, QJsonObject{{"message", QJsonArray{"role too high", "second"}}}),
             "role too high"},
            {"403 with an empty list", answered(403, QJsonObject{{"message", QJsonArray{}}}),
             QString::fromUtf8("Bu əməliyyat üçün Menecer/Admin icazəsi lazımdır")},
            {"401 with a text body", answered(401, QJsonValue("Unauthorized")),
             QString::fromUtf8("Səlahiyyət yoxdur")},
            {"500 with a message", answered(500, QJsonObject{{"message", "db down"}}), "db down"},
            {"422 without a message", answered(422, QJsonObject{}), {}},
            {"no answer",
             ApiException(ApiErrorKind::connectionError, "Connection refused", "POST",
                          QUrl("https://api.velmora.test/api/v1/hr/employees")),
             {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expectation means the status has no staff text of its own, as with 422, and the
        // client's wording must come through unchanged.
        const QString expected = c.expected.isEmpty() ? friendlyMessageOf(c.error) : c.expected;
        // Guards the comparison below: two empty texts would agree and hide a failure without a
        // message.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(StaffRepository::friendlyError(c.error), expected);
    }

    // Through a call: the server's refusal of a self-deletion is what the screen shows.
    backend.onJson("DELETE", kStaffApi + "/u-1", 409,
                   QJsonObject{{"message", "Öz hesabınızı silə bilməzsiniz"}});
    // An owner may remove an owner as far as rank goes, so this request does leave and the refusal
    // is the server's.
    const Result<> removed = remove(existing("u-1", "OWNER"));
    ASSERT_FALSE(removed);
    // The rank check on the terminal gives the same kind, so `refused` alone does not tell whether
    // a request was sent.
    EXPECT_EQ(removed.failure().kind, FailureKind::refused);
    EXPECT_EQ(removed.failure().message, QString::fromUtf8("Öz hesabınızı silə bilməzsiniz"));
}

// Covers each kind of write. For an update both ends count: a manager may not raise a cashier to
// owner, and an admin may not touch an owner even to lower the role.
TEST_F(StaffWrites, AWriterRankedBelowTheAccountIsRefusedBeforeAnythingIsSent)
{
    struct Case
    {
        const char *name;
        const char *writer;
        std::function<bool(StaffWrites &)> write; // true when it succeeded
    };
    // These helpers turn roles into a write to be run later, once the row's writer is set. The
    // captured pointers are to string literals, which live as long as the program.
    const auto creates = [](const char *role) {
        return [role](StaffWrites &t) { return t.create(formFor(role, "1234", "pass")).ok(); };
    };
    const auto updates = [](const char *from, const char *to) {
        return [from, to](StaffWrites &t) {
            return t.update(existing("u-9", from), formFor(to)).ok();
        };
    };
    const auto removes = [](const char *role) {
        return [role](StaffWrites &t) { return t.remove(existing("u-9", role)).ok(); };
    };
    const QList<Case> cases = {
            {"a manager creating an admin", "MANAGER", creates("ADMIN")},
            {"a manager promoting a cashier to owner", "MANAGER", updates("CASHIER", "OWNER")},
            {"an admin demoting an owner", "ADMIN", updates("OWNER", "MANAGER")},
            {"an owner deleting a super admin", "OWNER", removes("SUPER_ADMIN")},
            {"a cashier creating a waiter", "CASHIER", creates("WAITER")},
            {"nobody signed in", "", creates("WAITER")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The repository asks for the role through its callback, so the assignment holds for the
        // write just below.
        writer = c.writer;
        backend.clearRequests();
        EXPECT_FALSE(c.write(*this));
        // This is what shows the refusal was made on the terminal; a failed result alone could
        // also come from the server.
        EXPECT_TRUE(backend.requests().isEmpty());
    }
    // The writer is still the empty role of the last row here, so nobody is signed in.
    const Result<> refused = remove(existing("u-9", "OWNER"));
    EXPECT_EQ(refused.failure().kind, FailureKind::refused);
    EXPECT_EQ(refused.failure().message, t(tr::modStaffErrNotAllowed));

    // Within its rank the same writer goes through.
    writer = "MANAGER";
    // Equal rank is enough: a manager may make a cashier a manager, but no more than that.
    backend.onJson("PATCH", kStaffApi + "/u-9", 200, memberJson("u-9", "MANAGER"));
    EXPECT_TRUE(update(existing("u-9", "CASHIER"), formFor("MANAGER")));
    EXPECT_EQ(backend.countOf("PATCH", kStaffApi + "/u-9"), 1);
}

// A PIN lives in three places on the terminal: the offline records, the last user's PIN and the
// card links. Each row says what must be left in them after one kind of write.
TEST_F(StaffWrites, APinChangeOrADeletionIsForgottenOnThisTerminal)
{
    struct Case
    {
        const char *name;
        // True when the write went as the row intends, so the two failing rows negate the result.
        std::function<bool(StaffWrites &)> write;
        bool forgotten;  // the offline records of u-7 are gone
        QString cardPin; // the PIN of u-7's cards afterwards; empty: unlinked
    };
    const QList<Case> cases = {
            {"a save with a new PIN",
             [](StaffWrites &t) {
                 // A confirmed new PIN drops the offline records made with the old one but keeps
                 // the cards linked and moves them to "4321".
                 return t.update(existing("u-7", "WAITER"), formFor("WAITER", "4321")).ok();
             },
             true, "4321"},
            {"a save that keeps the PIN",
             [](StaffWrites &t) {
                 return t.update(existing("u-7", "WAITER"), formFor("WAITER")).ok();
             },
             false, "1111"},
            {"a deletion",
             [](StaffWrites &t) { return t.remove(existing("u-7", "WAITER")).ok(); },
             true,
             {}},
            // The change may have been made all the same: the old PIN no
            // longer opens this terminal offline; the cards keep it until a
            // save is confirmed.
            {"a save with a new PIN that failed",
             [](StaffWrites &t) {
                 // Replaces the 200 that the loop has set up, so it has to be done inside the
                 // write, after the loop's own answers.
                 t.backend.onJson("PATCH", kStaffApi + "/u-7", 500, QJsonObject{});
                 return !t.update(existing("u-7", "WAITER"), formFor("WAITER", "4321")).ok();
             },
             true, "1111"},
            {"a save without a new PIN that failed",
             [](StaffWrites &t) {
                 t.backend.onJson("PATCH", kStaffApi + "/u-7", 500, QJsonObject{});
                 return !t.update(existing("u-7", "WAITER"), formFor("WAITER")).ok();
             },
             false, "1111"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without offline records, so what an earlier row left or removed cannot
        // decide the next one.
        waitOrThrow(programSecureStorage().remove(SecureStoreKeys::kStaffCredentialsCache));
        // u-8 is the bystander: the writes touch u-7, and the records and the card of u-8 must
        // come through every row.
        remember("u-8", "2222");
        remember("u-7", "1111");
        // Names u-7 as the terminal's user, so the last user's PIN stored next belongs to the
        // account being changed.
        store(SecureStoreKeys::kUserId, "u-7");
        store(SecureStoreKeys::kLastUserPin, PinCredential::create("1111").toCombined());
        waitOrThrow(cards.linkStaff("AA01", "u-7", "1111"));
        // A second card for the same member shows that a change reaches all of her cards and not
        // just the first one found.
        waitOrThrow(cards.linkStaff("CC03", "u-7", "1111"));
        waitOrThrow(cards.linkStaff("BB02", "u-8", "2222"));
        backend.onJson("PATCH", kStaffApi + "/u-7", 200, memberJson("u-7", "WAITER"));
        backend.onJson("DELETE", kStaffApi + "/u-7", 204, QJsonValue());

        ASSERT_TRUE(c.write(*this));

        // The expected order is the one the cache lists in: u-7 stands before u-8 although u-8 was
        // remembered first.
        const QStringList remembered = c.forgotten ? QStringList{"u-8"} : QStringList{"u-7", "u-8"};
        EXPECT_EQ(rememberedIds(), remembered);
        // The last user's PIN goes or stays together with the offline records, including after a
        // save that failed.
        EXPECT_EQ(stored(SecureStoreKeys::kLastUserPin).has_value(), !c.forgotten);
        for (const char *uid : {"AA01", "CC03"}) {
            SCOPED_TRACE(uid);
            // An empty cardPin means unlinked, so both the owner and the PIN of the card must be
            // gone; otherwise the owner stays u-7 whichever PIN the card has.
            EXPECT_EQ(waitOrThrow(cards.findStaffByUid(uid)),
                      c.cardPin.isEmpty() ? std::nullopt : std::optional<QString>("u-7"));
            EXPECT_EQ(waitOrThrow(cards.pinForUid(uid)),
                      c.cardPin.isEmpty() ? std::nullopt : std::optional<QString>(c.cardPin));
        }
        // Another member's card stays as it was.
        EXPECT_EQ(waitOrThrow(cards.pinForUid("BB02")), "2222");
    }
}

// Sends the same PIN and password through a success, a conflict and a server error, because a
// failure may write other log lines than a success.
TEST_F(StaffWrites, NoPinOrPasswordReachesTheLog)
{
    // A message handler is a plain function pointer, so its lambda cannot capture and needs a
    // static list. The list outlives the test, hence the clearing.
    static QStringList lines;
    lines.clear();
    // Turns on debug output for all categories, so a secret in a line that is normally silent is
    // caught too.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                      const QString &message) { lines << message; });

    backend.onJson("POST", kStaffApi, 201, memberJson("u-9", "WAITER"));
    EXPECT_TRUE(create(formFor("WAITER", "8642", "Sirr-9753")));
    backend.onJson("POST", kStaffApi, 409, QJsonObject{{"error", "conflict"}});
    EXPECT_FALSE(create(formFor("WAITER", "8642", "Sirr-9753")));
    backend.onJson("PATCH", kStaffApi + "/u-9", 500, QJsonObject{});
    EXPECT_FALSE(update(existing("u-9", "WAITER"), formFor("WAITER", "8642", "Sirr-9753")));

    // Put back before the checks, so later messages no longer land in the list; the empty rules
    // drop the debug filter set above.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lines.isEmpty()); // the failures were logged, so the capture worked
    const QString log = lines.join('\n');
    // The PIN as a number of its own: the logged request heads carry random
    // idempotency keys, whose hex digits can hold "8642" by chance.
    const QRegularExpression pin(QStringLiteral("(?<![0-9A-Fa-f])8642(?![0-9A-Fa-f])"));
    EXPECT_FALSE(log.contains(pin)) << log.toStdString();
    EXPECT_FALSE(log.contains("Sirr-9753")) << log.toStdString();
    // Protects first() below, which must not be called on an empty list.
    ASSERT_FALSE(backend.requests().isEmpty());
    EXPECT_TRUE(backend.requests().first().body.contains("Sirr-9753")); // it was sent
}

// Three reloads in a row, one good, one unreadable and one refused, show that an error is set
// beside the last good list and does not replace it.
TEST_F(StaffWrites, TheListHolderKeepsItsListThroughAFailedReload)
{
    StaffListNotifier holder(*repository);
    int changes = 0;
    QObject::connect(&holder, &Observable::changed, [&] { ++changes; });
    // A holder that has read nothing yet counts as loading, not as an empty list.
    EXPECT_TRUE(holder.state().isLoading());

    backend.onJson("GET", kStaffApi, 200,
                   QJsonObject{{"data", QJsonArray{memberJson("u-1", "CASHIER")}}});
    waitOrThrow(holder.reload());
    ASSERT_TRUE(holder.state().hasData());
    EXPECT_EQ(holder.state().value, QList<StaffMember>{existing("u-1", "CASHIER")});

    // The status is 200 but the id is a number, so the failure comes from reading the row and not
    // from the request.
    backend.onJson("GET", kStaffApi, 200, QJsonArray{QJsonObject{{"id", 7}}});
    waitOrThrow(holder.reload());
    EXPECT_TRUE(holder.state().hasError());
    EXPECT_FALSE(holder.state().error.isEmpty());
    EXPECT_EQ(holder.state().value, QList<StaffMember>{existing("u-1", "CASHIER")});

    // Without a server message, the list uses the same status text as the staff writes do.
    backend.onJson("GET", kStaffApi, 403, QJsonObject{});
    waitOrThrow(holder.reload());
    EXPECT_EQ(holder.state().error,
              QString::fromUtf8("Bu əməliyyat üçün Menecer/Admin icazəsi lazımdır"));
    // One signal for each of the three reloads: a reload that also announced its start would raise
    // the count.
    EXPECT_EQ(changes, 3);
}

} // namespace
