#include "fixtures/FileSecureStore.h"
#include "fixtures/KilledChild.h"

#include "BuildFlavour.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include "platform/api/ApiClient.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/catalog/CatalogRepository.h"
#include "core/inventory/InventoryService.h"
#include "core/reports/ExpensesService.h"
#include "core/staff/StaffRepository.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/SecureStoreKeys.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace velmora::platform;
using namespace velmora::pos;

// A terminal killed at any moment while it writes to the server (a staff PIN
// change, a stock movement, an expense, a new product) leaves each write on
// the server once or not at all. Started again on the same home folder, the
// write repeated under the key it was first sent with is still recorded once,
// and a PIN the server no longer takes does not open the terminal offline.
namespace {
// Its own names: the folder's tests are built as one unit.
namespace server_write_crash {

const char *kCaseVariable = "VELMORA_SERVER_WRITE_CRASH_CASE";
const char *kServerVariable = "VELMORA_SERVER_WRITE_CRASH_SERVER";
const char *kTokenVariable = "VELMORA_SERVER_WRITE_CRASH_TOKEN";
const char *kHomeVariable = "VELMORA_SERVER_WRITE_CRASH_HOME";
const char *kRunVariable = "VELMORA_SERVER_WRITE_CRASH_RUN";

// At most four runs: the staff case spends one thousand of PINs on each.
const int kRuns = sanitizedBuild() ? 2 : 4;
// A child writes no more than this, so that every run's records fit in one
// list the server gives (200 movements, 100 expenses).
const int kMostWritesPerRun = 30;

const QString kCashierId = QStringLiteral("usr_demo_cashier");
const QString kCashierPin = QStringLiteral("3333");
const QString kStockItem = QStringLiteral("stk_rice");

// The terminal's services for these writes, on a server and a home folder
// whose secure store outlives the process.
struct Terminal
{
    Terminal(const QString &server, const QString &token, const QString &home)
        : storage(terminalStoreOver(
                std::make_unique<FileSecureStore>(home + QStringLiteral("/secure.json"))))
        , api(server, storage)
        , credentials(api, storage)
        , staff(api,
                {.writerRole = [] { return QStringLiteral("MANAGER"); },
                 .credentials = &credentials})
        , inventory(api, [] { return true; })
        , expenses(api)
        , catalog(api,
                  {.pullMasterData = []() -> QCoro::Task<> { co_return; },
                   .mayEditCatalog = [] { return true; }})
    {
        waitOrThrow(storage.write(SecureStoreKeys::kAccessToken, token));
    }

    AppSecureStorage storage;
    ApiClient api;
    StaffCredentialsCache credentials;
    StaffRepository staff;
    InventoryService inventory;
    ExpensesService expenses;
    CatalogRepository catalog;
};

// One write of a run: its number in the run, its idempotency key and what
// it needs from the moment it was made (a count's expected stock).
struct Attempt
{
    int n = 0;
    QString key;
    QString argument;
};

// What a child said it did: each attempt before it was sent, and the numbers
// the server confirmed. Appended line by line, so a kill loses nothing written.
struct Journal
{
    QList<Attempt> attempted;
    QSet<int> confirmed;
};

QString journalPath(const QString &home, int run)
{
    return home + QStringLiteral("/journal-%1.txt").arg(run);
}

void appendLine(const QString &home, int run, const QString &line)
{
    QFile file(journalPath(home, run));
    if (!file.open(QIODevice::Append) || file.write((line + '\n').toUtf8()) < 0)
        qFatal("the journal could not be written");
    file.close();
}

Journal readJournal(const QString &home, int run)
{
    Journal journal;
    QFile file(journalPath(home, run));
    if (!file.open(QIODevice::ReadOnly))
        return journal;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QStringList words = QString::fromUtf8(raw).split(' ');
        if (words.size() >= 3 && words.at(0) == QLatin1String("try"))
            journal.attempted << Attempt{words.at(1).toInt(), words.at(2), words.value(3)};
        else if (words.size() == 2 && words.at(0) == QLatin1String("ok"))
            journal.confirmed.insert(words.at(1).toInt());
    }
    return journal;
}

QString marker(int run, int n)
{
    return QStringLiteral("kill %1 %2").arg(run).arg(n);
}

// Faults of a create: each attempt of the run on the server at most once,
// each confirmed one exactly once, nothing the child never sent.
QStringList onceEach(const QStringList &onServer, int run, const Journal &journal)
{
    QStringList faults;
    QHash<QString, int> counts;
    for (const QString &found : onServer)
        ++counts[found];
    for (const Attempt &attempt : journal.attempted) {
        const int count = counts.take(marker(run, attempt.n));
        if (count > 1)
            faults << QStringLiteral("write %1 recorded %2 times").arg(attempt.n).arg(count);
        if (count == 0 && journal.confirmed.contains(attempt.n))
            faults << QStringLiteral("write %1 confirmed but not on the server").arg(attempt.n);
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        faults << QStringLiteral("%1 on the server but never sent").arg(it.key());
    return faults;
}

QJsonArray dataOf(DemoBackendProcess &demo, const QString &token, const QString &path)
{
    return demo.request("GET", path, {}, token).body.toObject().value("data").toArray();
}

// ---- The staff PIN change: the cashier's PIN moves on with every write.

QString pinOf(int run, int n)
{
    return QString::number(6 + run) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The PIN the cashier has before attempt `n` of `run` is sent: the one before
// it, or the last of the run before (which the parent's repeat settled).
QString pinBefore(const QString &home, int run, int n)
{
    if (n > 0)
        return pinOf(run, n - 1);
    for (int earlier = run - 1; earlier >= 0; --earlier) {
        const Journal journal = readJournal(home, earlier);
        if (!journal.attempted.isEmpty())
            return pinOf(earlier, journal.attempted.last().n);
    }
    return kCashierPin;
}

bool serverTakesPin(DemoBackendProcess &demo, const QString &pin)
{
    return demo.request("POST", "/auth/login",
                        QJsonObject{{"pin", pin}, {"tenantSlug", "velmora-demo"}})
                    .status
            / 100
            == 2;
}

StaffMember cashierOf(Terminal &terminal)
{
    for (const StaffMember &member : waitOrThrow(terminal.staff.list()))
        if (member.id == kCashierId)
            return member;
    throw std::runtime_error("the demo cashier is not listed");
}

bool changePin(Terminal &terminal, int run, const Attempt &attempt)
{
    const StaffMember cashier = cashierOf(terminal);
    const StaffAccountForm form{.fullName = cashier.fullName,
                                .email = cashier.email,
                                .role = cashier.role,
                                .pin = pinOf(run, attempt.n),
                                .canAcceptPayment = cashier.canAcceptPayment};
    return bool(waitOrThrow(terminal.staff.update(cashier, form)));
}

QStringList checkPin(Terminal &terminal, DemoBackendProcess &demo, const QString &home, int run,
                     const Journal &journal)
{
    QStringList faults;
    const int last = journal.attempted.last().n;
    const QString before = pinBefore(home, run, last);
    const QString after = pinOf(run, last);
    const bool takesBefore = serverTakesPin(demo, before);
    const bool takesAfter = serverTakesPin(demo, after);
    if (takesBefore == takesAfter)
        faults << QStringLiteral("the server takes %1 of the PINs %2 and %3")
                          .arg(takesBefore ? "both" : "neither", before, after);
    if (journal.confirmed.contains(last) && !takesAfter)
        faults << "the confirmed PIN " + after + " is not the server's";
    for (const QString &pin : {before, after})
        if (waitOrThrow(terminal.credentials.verifyPinOf(kCashierId, pin))
            && !serverTakesPin(demo, pin))
            faults << "the PIN " + pin + " the server refuses still signs in offline here";
    return faults;
}

// ---- A stock movement: a purchase, a waste and a count in turn.

qint64 stockOnServer(DemoBackendProcess &demo, const QString &token)
{
    for (const QJsonValue &item : dataOf(demo, token, "/inventory/stock"))
        if (item.toObject().value("id").toString() == kStockItem)
            return qRound64(item.toObject().value("stockQuantity").toDouble() * 1000);
    return -1;
}

QString expectedStock(Terminal &terminal, int n)
{
    if (n % 3 != 2)
        return {};
    const Result<QList<StockItem>> stock = waitOrThrow(terminal.inventory.listStock());
    if (stock)
        for (const StockItem &item : stock.value())
            if (item.id == kStockItem)
                return QString::number(item.stockQuantity.thousandths());
    throw std::runtime_error("the stock item is not listed");
}

bool recordMovement(Terminal &terminal, int run, const Attempt &attempt)
{
    StockMovementForm form;
    form.productId = kStockItem;
    form.occurredAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    form.notes = marker(run, attempt.n);
    switch (attempt.n % 3) {
    case 0:
        form.type = StockMovementType::purchase;
        form.quantity = StockQuantity::fromThousandths(1500);
        form.unitCost = 2.0;
        break;
    case 1:
        form.type = StockMovementType::waste;
        form.quantity = StockQuantity::fromThousandths(500);
        break;
    default: {
        const qint64 expected = attempt.argument.toLongLong();
        form.type = StockMovementType::adjustment;
        form.quantity = StockQuantity::fromThousandths(250);
        form.expectedStockQuantity = StockQuantity::fromThousandths(expected);
        form.countedQuantity = StockQuantity::fromThousandths(expected + 250);
        break;
    }
    }
    return bool(waitOrThrow(terminal.inventory.recordMovement(form, attempt.key)));
}

QStringList checkMovements(DemoBackendProcess &demo, const QString &token, int run,
                           const Journal &journal)
{
    QStringList ours;
    qint64 sum = 0; // the item's journal, its opening stock included

    for (const QJsonValue &value : dataOf(demo, token, "/inventory/stock/movements?limit=200")) {
        const QJsonObject movement = value.toObject();
        if (movement.value("productId").toString() != kStockItem)
            continue;
        const qint64 quantity = qRound64(movement.value("quantity").toDouble() * 1000);
        sum += movement.value("type").toString() == QLatin1String("WASTE") ? -quantity : quantity;
        if (movement.value("notes").toString().startsWith(marker(run, 0).chopped(1)))
            ours << movement.value("notes").toString();
    }
    QStringList faults = onceEach(ours, run, journal);
    const qint64 stock = stockOnServer(demo, token);
    if (stock != sum)
        faults << QStringLiteral("the stock is %1 thousandths, its movements make %2")
                          .arg(stock)
                          .arg(sum);
    return faults;
}

// ---- An expense, dated on a day of its own for each run.

QDateTime expenseDay(int run)
{
    return QDateTime(QDate(2026, 11, 2 + run), QTime(0, 0));
}

QString expenseCategory(Terminal &terminal)
{
    const QJsonValue answer = waitOrThrow(terminal.api.get(QStringLiteral("/expense-categories")));
    const QJsonArray categories = answer.toObject().value("data").toArray();
    if (categories.isEmpty())
        throw std::runtime_error("no expense category");
    return categories.first().toObject().value("id").toString();
}

bool createExpense(Terminal &terminal, int run, const Attempt &attempt)
{
    const ExpenseDraft draft{.categoryId = expenseCategory(terminal),
                             .amountQepik = 100 + attempt.n,
                             .expenseDate = expenseDay(run).addSecs(12 * 3600),
                             .note = marker(run, attempt.n),
                             .paymentMethod = QStringLiteral("CASH")};
    return bool(waitOrThrow(terminal.expenses.createExpense(draft, attempt.key)));
}

QStringList checkExpenses(Terminal &terminal, int run, const Journal &journal)
{
    const Result<ExpensesLoad> load =
            waitOrThrow(terminal.expenses.load(expenseDay(run), expenseDay(run).addSecs(86399)));
    if (!load)
        return {QStringLiteral("the expenses could not be read")};
    if (load.value().expenses.size() >= ExpensesService::kListLimit)
        return {QStringLiteral("more expenses than one list shows")};
    QStringList notes;
    for (const QJsonObject &expense : load.value().expenses)
        notes << expense.value("note").toString();
    return onceEach(notes, run, journal);
}

// ---- A new product.

bool createProduct(Terminal &terminal, int run, const Attempt &attempt)
{
    const ProductForm form{.name = marker(run, attempt.n),
                           .priceCents = 100 + attempt.n,
                           .categoryId = QStringLiteral("cat_hot")};
    return bool(waitOrThrow(terminal.catalog.createProduct(form, attempt.key)));
}

QStringList checkProducts(DemoBackendProcess &demo, const QString &token, int run,
                          const Journal &journal)
{
    QStringList names;
    for (const QJsonValue &product : dataOf(demo, token, "/menu/products"))
        if (product.toObject().value("name").toString().startsWith(marker(run, 0).chopped(1)))
            names << product.toObject().value("name").toString();
    return onceEach(names, run, journal);
}

// What the parent hands a check, after the kill, on a terminal started again.
struct Restarted
{
    Terminal &terminal;
    DemoBackendProcess &demo;
    QString token;
    QString home;
    int run = 0;
};

struct WriteCase
{
    const char *name;
    // Where it is sent, below the API prefix.
    const char *path;
    // What the attempt needs from the moment it is made; empty by default.
    std::function<QString(Terminal &, int n)> prepare;
    // Sends the attempt; true when the server took it.
    std::function<bool(Terminal &, int run, const Attempt &)> send;
    std::function<QStringList(Restarted &, const Journal &)> check;
};

const QList<WriteCase> &writeCases()
{
    static const QList<WriteCase> cases{
            {"StaffPin", "/hr/employees/usr_demo_cashier", nullptr, changePin,
             [](Restarted &r, const Journal &j) {
                 return checkPin(r.terminal, r.demo, r.home, r.run, j);
             }},
            {"StockMovement", "/inventory/stock/movements", expectedStock, recordMovement,
             [](Restarted &r, const Journal &j) {
                 return checkMovements(r.demo, r.token, r.run, j);
             }},
            {"Expense", "/expenses", nullptr, createExpense,
             [](Restarted &r, const Journal &j) { return checkExpenses(r.terminal, r.run, j); }},
            {"Product", "/menu/products", nullptr, createProduct,
             [](Restarted &r, const Journal &j) {
                 return checkProducts(r.demo, r.token, r.run, j);
             }},
    };
    return cases;
}

const WriteCase *caseNamed(const QString &name)
{
    for (const WriteCase &write : writeCases())
        if (name == QLatin1String(write.name))
            return &write;
    return nullptr;
}

void PrintTo(const WriteCase &write, std::ostream *out)
{
    *out << write.name;
}

class ServerWriteCrash : public testing::TestWithParam<WriteCase>
{
};

TEST_P(ServerWriteCrash, KilledWhileWritingItLeavesEachWriteOnTheServerOnceOrNotAtAll)
{
    const WriteCase &write = GetParam();
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QString token = demo.signIn(QStringLiteral("2222"));
    ASSERT_FALSE(token.isEmpty());
    // The demo restaurant has no expense category of its own.
    ASSERT_EQ(demo.request("POST", "/expense-categories",
                           QJsonObject{{"name", "Kommunal"}, {"color", "#3B82F6"}}, token)
                      .status,
              201);
    QTemporaryDir home;
    int attempts = 0;
    int killedUnanswered = 0; // runs whose last write had no answer yet
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        // The first run is killed once its first write was taken and the
        // answer lost; the others at random. Twice: the network layer sends
        // a request once more by itself when its connection closes unanswered.
        for (int drop = 0; run == 0 && drop < 2; ++drop)
            ASSERT_EQ(demo.request("POST", "/control/drop-next-answer",
                                   QJsonObject{{"path", write.path}})
                              .status,
                      200);
        const KilledChildRun child = runChildUntilKilled(QStringLiteral("ServerWriteCrashChild.*"),
                                                         {{kCaseVariable, write.name},
                                                          {kServerVariable, demo.baseUrl()},
                                                          {kTokenVariable, token},
                                                          {kHomeVariable, home.path()},
                                                          {kRunVariable, QString::number(run)}},
                                                         10, 300);
        ASSERT_TRUE(child.started) << child.output.toStdString();
        Journal journal = readJournal(home.path(), run);
        ASSERT_FALSE(journal.attempted.isEmpty());
        if (run == 0)
            ASSERT_FALSE(journal.confirmed.contains(journal.attempted.last().n))
                    << "the first write's answer was not lost";
        attempts += int(journal.attempted.size());
        if (!journal.confirmed.contains(journal.attempted.last().n))
            ++killedUnanswered;

        Terminal terminal(demo.baseUrl(), token, home.path());
        Restarted restarted{terminal, demo, token, home.path(), run};
        const QStringList faults = write.check(restarted, journal);
        EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

        // The same write again after the restart, as its screen would repeat
        // it: still recorded once.
        const Attempt last = journal.attempted.last();
        ASSERT_TRUE(write.send(terminal, run, last));
        journal.confirmed.insert(last.n);
        const QStringList again = write.check(restarted, journal);
        EXPECT_TRUE(again.isEmpty()) << again.join('\n').toStdString();
    }
    RecordProperty("attempts", attempts);
    RecordProperty("killedUnanswered", killedUnanswered);
}

INSTANTIATE_TEST_SUITE_P(Writes, ServerWriteCrash, testing::ValuesIn(writeCases()),
                         [](const testing::TestParamInfo<WriteCase> &info) {
                             return std::string(info.param.name);
                         });

// The child: makes one kind of write after another against the server until
// it is killed, each said in the journal before it is sent and once confirmed.
TEST(ServerWriteCrashChild, WritesUntilKilled)
{
    const WriteCase *write = caseNamed(qEnvironmentVariable(kCaseVariable));
    if (!write)
        GTEST_SKIP() << "runs only as the child of ServerWriteCrash";
    const QString home = qEnvironmentVariable(kHomeVariable);
    const int run = qEnvironmentVariableIntValue(kRunVariable);
    Terminal terminal(qEnvironmentVariable(kServerVariable), qEnvironmentVariable(kTokenVariable),
                      home);
    QString pin = pinBefore(home, run, 0);
    WritingAnnouncement writing;
    for (int n = 0;; ++n) {
        writing.beforeRound();
        if (n == kMostWritesPerRun)
            for (;;)
                QThread::msleep(100);
        // The cashier signs in here online with the PIN they have, so this
        // terminal holds it for offline sign-in.
        if (QLatin1String(write->name) == QLatin1String("StaffPin"))
            waitOrThrow(terminal.credentials.recordSuccessfulLogin(
                    kCashierId, {}, QStringLiteral("Kassir"), QStringLiteral("CASHIER"), pin, true,
                    false));
        const Attempt attempt{n, QUuid::createUuid().toString(QUuid::WithoutBraces),
                              write->prepare ? write->prepare(terminal, n) : QString()};
        appendLine(home, run,
                   QStringLiteral("try %1 %2 %3").arg(n).arg(attempt.key, attempt.argument));
        if (!write->send(terminal, run, attempt)) {
            // Its answer was lost: the write may be on the server or not.
            printf("writing\n");
            fflush(stdout);
            for (;;)
                QThread::msleep(100);
        }
        appendLine(home, run, QStringLiteral("ok %1").arg(n));
        pin = pinOf(run, n);
        QThread::msleep(10);
    }
}

} // namespace server_write_crash
} // namespace
