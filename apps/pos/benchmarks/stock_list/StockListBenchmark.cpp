// The inventory list of a restaurant with 5,000 stock items and 20,000
// movements on the demo back end: the GET through InventoryService until the
// grouped, counted list model holds it, against a bare GET with
// QNetworkAccessManager and QJsonDocument's parse; and a search keystroke on
// the model, against the same lower-cased containment over names lowered once.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockListModel.h"
#include "core/app/TerminalServices.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kStockItems = 5000;
constexpr int kStockMovements = 20000;
constexpr int kStockRounds = 10;

// Typed letter by letter, these make 9 + 6 + 3 + 3 = 21 keystrokes a round. "süd" brings a letter
// beyond ASCII into the lower-casing.
const QStringList kStockTyped = {QStringLiteral("xammal 01"), QStringLiteral("sku-49"),
                                 QStringLiteral("süd"), QStringLiteral("xyz")};

// The list, or none when it failed (waitFor needs a value it can default).
QCoro::Task<std::optional<QList<StockItem>>> stockListed(InventoryService &service)
{
    const Result<QList<StockItem>> listed = co_await service.listStock();
    if (!listed)
        co_return std::nullopt;
    co_return listed.value();
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QCoreApplication> process(argc, argv, {.demo = true});
    DemoBackendProcess &demo = *process.demo;
    // Seeding comes before the first GET, so both sides of each pair read the same stock.
    const DemoBackendProcess::Reply seeded = demo.request(
            "POST", QStringLiteral("/control/inventory/seed"),
            QJsonObject{
                    {"items", kStockItems}, {"movements", kStockMovements}, {"categories", 40}});
    if (seeded.status != 200)
        qFatal("the stock was not seeded");
    // Kept for the bare requests, which write their own Authorization header.
    const QString token = BenchStart::signInTerminal(demo, QStringLiteral("2222"));
    ApiClient api(demo.baseUrl(), TerminalServices::current().secureStorage());
    InventoryService service(api, [] { return true; });
    StockListModel model;
    QNetworkAccessManager manager;
    // Rows and matches from the timed parts add up here, which keeps their results in use; a zero
    // at the end stops the run before anything is reported.
    qsizetype held = 0;

    const BenchPair::Samples load = BenchPair::alternate(
            kStockRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                // The time runs from the request until the model has been filled and has counted
                // its rows. The model is the same one in each round, so setItems replaces the list
                // of the round before, and the last list stays for the search below.
                std::optional<QList<StockItem>> listed = QCoro::waitFor(stockListed(service));
                if (!listed)
                    qFatal("the stock list failed");
                model.setItems(std::move(*listed));
                held += model.rowCount();
                return BenchPair::millisecondsOf(timer);
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                QNetworkRequest request(QUrl(demo.baseUrl() + QStringLiteral("/inventory/stock")));
                request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
                QNetworkReply *reply = manager.get(request);
                // The local loop turns the asynchronous GET into a blocking one. finished is
                // delivered from the event loop, so connecting after get() does not miss it. The
                // manager lives across the rounds and can reuse its connection.
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
                held += document.object().value(QStringLiteral("data")).toArray().size();
                reply->deleteLater();
                return BenchPair::millisecondsOf(timer);
            });
    // Where the time goes: the client's GET alone against the same bare GET.
    const BenchPair::Samples client = BenchPair::alternate(
            kStockRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                // Stops at the parsed JSON, without StockItems or the model. What the first pair's
                // project time has on top of this is roughly the cost of building the items and
                // grouping them.
                const QJsonValue body = QCoro::waitFor(api.get(QStringLiteral("/inventory/stock")));
                held += body.toObject().value(QStringLiteral("data")).toArray().size();
                return BenchPair::millisecondsOf(timer);
            },
            [&] {
                QElapsedTimer timer;
                timer.start();
                // A second bare series rather than the first one reused: it runs beside the
                // client's GET, so both meet about the same conditions on the machine.
                QNetworkRequest request(QUrl(demo.baseUrl() + QStringLiteral("/inventory/stock")));
                request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
                QNetworkReply *reply = manager.get(request);
                QEventLoop loop;
                QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                loop.exec();
                const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
                held += document.object().value(QStringLiteral("data")).toArray().size();
                reply->deleteLater();
                return BenchPair::millisecondsOf(timer);
            });
    // Checked before the search rounds, which would otherwise time a short list. More items than
    // seeded are accepted.
    if (model.items().size() < kStockItems)
        qFatal("the list holds fewer items than seeded");

    // Lowered once and outside the timing: the bare search pays for lowering the typed text, not
    // the 5,000 names.
    QStringList lowered;
    for (const StockItem &item : model.items())
        lowered << item.name.toLower();
    // A round holds 21 keystrokes but alternate() takes one figure from it, so the lambdas put
    // each keystroke's time here and return 0.0, and alternate()'s own samples are dropped.
    std::vector<double> project;
    std::vector<double> bare;
    BenchPair::alternate(
            kStockRounds,
            [&] {
                for (const QString &query : kStockTyped) {
                    // Prefixes stand for the typing: "süd" is searched as "s", "sü" and "süd".
                    for (qsizetype length = 1; length <= query.size(); ++length) {
                        QElapsedTimer timer;
                        timer.start();
                        model.setSearch(query.left(length));
                        held += model.rowCount();
                        project.push_back(BenchPair::millisecondsOf(timer));
                    }
                    // Cleared outside the timing, so the next text's first letter starts from the
                    // unfiltered list.
                    model.setSearch(QString());
                }
                return 0.0;
            },
            [&] {
                for (const QString &query : kStockTyped) {
                    for (qsizetype length = 1; length <= query.size(); ++length) {
                        QElapsedTimer timer;
                        timer.start();
                        // The typed text is lowered inside the timing, since it changes with each
                        // keystroke, and the matches are gathered as indexes so that a usable
                        // result comes out, not just a count.
                        const QString wanted = query.left(length).toLower();
                        std::vector<int> matches;
                        for (qsizetype i = 0; i < lowered.size(); ++i)
                            if (lowered[i].contains(wanted))
                                matches.push_back(int(i));
                        held += qsizetype(matches.size());
                        bare.push_back(BenchPair::millisecondsOf(timer));
                    }
                }
                return 0.0;
            });
    if (held == 0)
        qFatal("nothing was listed");
    const QString note = QStringLiteral("%1 items, %2 movements on the server; goal 1.3x")
                                 .arg(kStockItems)
                                 .arg(kStockMovements);
    BenchPair::reportMedians(QStringLiteral("stock list GET to grouped model"),
                             QStringLiteral("ms"), load, note);
    BenchPair::reportMedians(QStringLiteral("stock list GET through the client alone"),
                             QStringLiteral("ms"), client,
                             QStringLiteral("the share of the shared HTTP client"));
    BenchPair::report(QStringLiteral("stock search keystroke median"), QStringLiteral("ms"),
                      BenchPair::median(project), BenchPair::median(bare),
                      QStringLiteral("goal <= 2 ms"));
    // Taken over the single keystrokes of all rounds, so it shows the slow ones that a median
    // hides.
    BenchPair::report(QStringLiteral("stock search keystroke p95"), QStringLiteral("ms"),
                      BenchPair::percentile(project, 0.95), BenchPair::percentile(bare, 0.95),
                      QStringLiteral("goal <= 2 ms"));
    return 0;
}
