// The movement history's sales on a restaurant with 20,000 movements on the
// demo back end: the "Satış" filter's load of 200 through InventoryService
// until the history's day-grouped model holds it, against a bare GET with
// QNetworkAccessManager and QJsonDocument's parse of the same filtered answer.
// The sales sit between two runs of purchases and waste, so the server passes
// over thousands of other movements before it finds them.
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/MovementHistory.h"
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

constexpr int kHistoryItems = 100;      // per seeding, two seedings
constexpr int kHistoryOthers = 6900;    // purchases and waste per seeding
constexpr int kHistoryIngredients = 10; // the tea's recipe lines
// With ten recipe lines these make 6,000 sale movements, far more than the one page of 200 that is
// loaded.
constexpr int kHistorySoldTeas = 600;   // paid orders of one tea each
constexpr int kHistoryRounds = 100;

// The service is taken by reference and used across the suspension, so it has to outlive the task;
// the caller ensures this by waiting for it. A failed load becomes an empty optional, which keeps
// it apart from a list with no sales.
QCoro::Task<std::optional<QList<StockMovement>>> salesListed(InventoryService &service)
{
    const Result<QList<StockMovement>> listed =
            co_await service.movements(MovementsQuery{.type = StockMovementType::sale});
    if (!listed)
        co_return std::nullopt;
    co_return listed.value();
}

// Called once before the sales and once after them, which is what puts other movements on both
// sides. It ends the process on failure, since a smaller history would make the timings
// meaningless.
void seedOthers(DemoBackendProcess &demo)
{
    const DemoBackendProcess::Reply seeded =
            demo.request("POST", QStringLiteral("/control/inventory/seed"),
                         QJsonObject{{"items", kHistoryItems}, {"movements", kHistoryOthers}});
    if (seeded.status != 200)
        qFatal("the stock was not seeded");
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QCoreApplication> process(argc, argv, {.demo = true});
    // Refers to the back end held by the process object, so it is valid only as long as that
    // object lives.
    DemoBackendProcess &demo = *process.demo;
    const QString token = BenchStart::signInTerminal(demo, QStringLiteral("2222"));

    // Older purchases and waste; then the tea's recipe over ten of those items
    // and its sales (ten SALE movements per order); then newer purchases and waste.
    seedOthers(demo);
    QJsonArray ingredients;
    const DemoBackendProcess::Reply stock =
            demo.request("GET", QStringLiteral("/inventory/stock"), {}, token);
    // Takes the first ten items whose name starts with "Xammal" and passes over the rest of the
    // stock. At 0.01 per tea, the 600 teas use up 6 units of each.
    for (const QJsonValue &value : stock.body.toObject().value("data").toArray()) {
        const QJsonObject item = value.toObject();
        if (ingredients.size() < kHistoryIngredients
            && item.value("name").toString().startsWith(QStringLiteral("Xammal")))
            ingredients.append(QJsonObject{{"productId", item.value("id")}, {"quantity", 0.01}});
    }
    // The total reported at the end multiplies the orders by ten recipe lines, so a shorter recipe
    // would make it wrong.
    if (ingredients.size() < kHistoryIngredients)
        qFatal("too few seeded items for the recipe");
    const QJsonObject recipe{
            {"productId", "prd_tea"}, {"yieldQuantity", 1.0}, {"ingredients", ingredients}};
    // The recipe has to be in place before the teas are sold, since the sale movements of each
    // order come from its lines.
    if (demo.request("POST", QStringLiteral("/inventory/recipes"), recipe, token).status != 201)
        qFatal("the tea's recipe was refused");
    // All 600 orders go in one request. Each is already paid, with a cash payment that equals its
    // single line of 1.5.
    QJsonArray orders;
    for (int i = 0; i < kHistorySoldTeas; ++i)
        orders.append(QJsonObject{
                {"status", "PAID"},
                {"items",
                 QJsonArray{QJsonObject{
                         {"productId", "prd_tea"}, {"quantity", 1}, {"unitPrice", 1.5}}}},
                {"payments", QJsonArray{QJsonObject{{"method", "CASH"}, {"amount", 1.5}}}}});
    const DemoBackendProcess::Reply sold =
            demo.request("POST", QStringLiteral("/control/orders"), orders);
    if (sold.status != 200)
        qFatal("the teas were not sold: %s",
               qPrintable(QJsonDocument(sold.body.toObject()).toJson()));
    seedOthers(demo);

    ApiClient api(demo.baseUrl(), TerminalServices::current().secureStorage());
    InventoryService service(api, [] { return true; });
    MovementHistoryModel model;
    QNetworkAccessManager manager;
    // Takes its limit from a default MovementsQuery, the same one salesListed sends, so both sides
    // ask for a page of the same size.
    const QString salesPath = QStringLiteral("/inventory/stock/movements?type=SALE&limit=%1")
                                      .arg(MovementsQuery{}.limit);
    qsizetype held = 0;
    // Overwritten by each bare GET, so the check after the timing sees the size of the last
    // answer.
    qsizetype lastBare = 0;
    // Serves as the baseline of both comparisons. The single manager is kept across rounds, so its
    // connection can be reused and not every sample pays for opening one.
    const auto bareGet = [&] {
        QElapsedTimer timer;
        timer.start();
        QNetworkRequest request(QUrl(demo.baseUrl() + salesPath));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *reply = manager.get(request);
        // The reply finishes through the event loop, so connecting after the request was sent does
        // not miss the signal. The nested loop then makes the asynchronous GET a blocking one that
        // can be timed.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        // Counting the entries needs the parsed document, so the parse falls inside the timing, as
        // it does on the other side.
        lastBare = document.object().value(QStringLiteral("data")).toArray().size();
        held += lastBare;
        reply->deleteLater();
        return BenchPair::millisecondsOf(timer);
    };

    // Times the whole path: the request, turning the answer into movements and grouping them in
    // the model.
    const BenchPair::Samples load = BenchPair::alternate(
            kHistoryRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                std::optional<QList<StockMovement>> listed = QCoro::waitFor(salesListed(service));
                // Checked before the list is taken out, because an empty optional has nothing to
                // move from.
                if (!listed)
                    qFatal("the sales list failed");
                model.setMovements(std::move(*listed));
                held += model.rowCount();
                return BenchPair::millisecondsOf(timer);
            },
            bareGet);
    // Where the time goes: the client's GET alone against the same bare GET.
    const BenchPair::Samples client = BenchPair::alternate(
            kHistoryRounds,
            [&] {
                QElapsedTimer timer;
                timer.start();
                // Requests the same path but stops at the JSON body, with no movements or model
                // made. The gap between this figure and the full load is therefore the cost of
                // those later steps.
                const QJsonValue body = QCoro::waitFor(api.get(salesPath));
                held += body.toObject().value(QStringLiteral("data")).toArray().size();
                return BenchPair::millisecondsOf(timer);
            },
            bareGet);
    // Both sides must have ended on a full page, or they would have been timed over different
    // amounts of data.
    if (model.movements().size() != MovementsQuery{}.limit || lastBare != model.movements().size())
        qFatal("the sales list does not hold a full page");
    // A full page alone does not prove the filter worked, as purchases and waste would fill one
    // just as well.
    for (const StockMovement &movement : model.movements())
        if (movement.type != StockMovementType::sale)
            qFatal("the filtered list holds another type");
    if (held == 0)
        qFatal("nothing was listed");

    // Each seeded item brings one opening movement besides the others: 2 * (100 + 6,900) = 14,000,
    // plus 600 * 10 = 6,000 sales, gives 20,000.
    const int total = 2 * (kHistoryItems + kHistoryOthers) + kHistorySoldTeas * kHistoryIngredients;
    BenchPair::reportMedians(
            QStringLiteral("history sales load of 200 to the grouped model"), QStringLiteral("ms"),
            load,
            QStringLiteral("%1 movements on the server (openings included); goal 1.3x").arg(total));
    BenchPair::reportMedians(QStringLiteral("history sales GET through the client alone"),
                             QStringLiteral("ms"), client,
                             QStringLiteral("the share of the shared HTTP client"));
    // The bare median is given on both sides on purpose: this line reports the server's absolute
    // time against its goal, not a comparison. It uses only the bare samples of the first run.
    BenchPair::report(QStringLiteral("history sales: the demo's filtered answer (bare GET)"),
                      QStringLiteral("ms"), BenchPair::median(load.bare),
                      BenchPair::median(load.bare), QStringLiteral("goal < 50 ms median"));
    return 0;
}
