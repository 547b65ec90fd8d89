// The selling screen's product list while someone types a search: 5,000
// active products in the local store, named in Azerbaijani and Russian, the query growing one
// keystroke at a time, each keystroke timed from setting the search text until the filtered list
// has been recomputed. Reports the median, 95th percentile and slowest keystroke (the goal is at
// most 2 ms each).
#include "core/catalog/FilteredProducts.h"
#include "core/database/AppDatabase.h"
#include "core/orders/SellingScreenData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kProducts = 5000;

// Half the menu is named in Azerbaijani, half in Russian.
const QStringList kAzWords = {
        QStringLiteral("Toyuq"),    QStringLiteral("Şorba"),   QStringLiteral("Lülə"),
        QStringLiteral("kabab"),    QStringLiteral("Plov"),    QStringLiteral("Dolma"),
        QStringLiteral("Salat"),    QStringLiteral("Çoban"),   QStringLiteral("Qutab"),
        QStringLiteral("Paxlava"),  QStringLiteral("Ayran"),   QStringLiteral("Limonad"),
        QStringLiteral("Mərci"),    QStringLiteral("Düşbərə"), QStringLiteral("Xəngəl"),
        QStringLiteral("Pizza"),    QStringLiteral("Burger"),  QStringLiteral("(acılı)"),
        QStringLiteral("ev-üsulu"), QStringLiteral("Göbələk")};
const QStringList kRuWords = {
        QStringLiteral("Борщ"),         QStringLiteral("Пельмени"), QStringLiteral("Шашлык"),
        QStringLiteral("куриный"),      QStringLiteral("Оливье"),   QStringLiteral("Блины"),
        QStringLiteral("Солянка"),      QStringLiteral("Винегрет"), QStringLiteral("Котлета"),
        QStringLiteral("Морс"),         QStringLiteral("Компот"),   QStringLiteral("Квас"),
        QStringLiteral("Жаркое"),       QStringLiteral("Щи"),       QStringLiteral("Ёрш"),
        QStringLiteral("Пицца"),        QStringLiteral("Бургер"),   QStringLiteral("(острый)"),
        QStringLiteral("по-домашнему"), QStringLiteral("Грибной")};

// The queries typed, each from its first letter on.
const QStringList kQueries = {QStringLiteral("toyuq şorba"), QStringLiteral("kabab 12"),
                              QStringLiteral("SKU-04"),      QStringLiteral("göbələkli"),
                              QStringLiteral("шашлык кур"),  QStringLiteral("пельмени 13"),
                              QStringLiteral("грибной суп"), QStringLiteral("xyz")};

void fill(AppDatabase &db)
{
    QCoro::waitFor(db.transaction([&db](Session &s) {
        for (int i = 0; i < kProducts; ++i) {
            const QStringList &words = i % 2 == 0 ? kAzWords : kRuWords;
            const int k = i / 2;
            const QString name = words[k % words.size()] + QLatin1Char(' ')
                    + words[(k / words.size()) % words.size()] + QLatin1Char(' ')
                    + QString::number(i);
            const QString sku = QStringLiteral("SKU-%1").arg(i, 4, 10, QLatin1Char('0'));
            db.products().insert(s,
                                 ProductsCompanion::insert(
                                         QStringLiteral("prd_%1").arg(i), QStringLiteral("tenant"),
                                         name, 1.0 + (i % 400) * 0.25,
                                         {.categoryId = QStringLiteral("cat_%1").arg(i % 20),
                                          .sku = sku,
                                          .barcode = i % 3 == 0 ? std::optional<QString>(
                                                             QStringLiteral("476%1").arg(
                                                                     i, 10, 10, QLatin1Char('0')))
                                                                : std::nullopt,
                                          .trackStock = i % 7 == 0,
                                          .stockQuantity = double(i % 5)}));
        }
    }));
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

void typeSearchKeystrokeByKeystroke(benchmark::State &state)
{
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    fill(db);
    SellingScreenData data(db);
    const FilteredProductsFeed &list = data.filteredProducts();
    while (!list.state().hasData())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (list.state().value.size() != kProducts) {
        state.SkipWithError("the store did not come back with every product");
        return;
    }

    std::vector<double> keystrokeMs;
    qsizetype shown = 0;
    for (auto _ : state) {
        for (const QString &query : kQueries) {
            for (qsizetype length = 1; length <= query.size(); ++length) {
                QElapsedTimer timer;
                timer.start();
                data.searchQuery().set(query.left(length));
                keystrokeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                shown += list.state().value.size();
            }
            data.searchQuery().set(QString());
        }
    }
    benchmark::DoNotOptimize(shown);
    state.counters["keystrokes"] = double(keystrokeMs.size());
    state.counters["median_ms"] = percentile(keystrokeMs, 0.5);
    state.counters["p95_ms"] = percentile(keystrokeMs, 0.95);
    state.counters["max_ms"] = *std::max_element(keystrokeMs.begin(), keystrokeMs.end());
}

} // namespace

BENCHMARK(typeSearchKeystrokeByKeystroke)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The favourites are read from the preference store: keep it away from the
    // user's own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("catalog-search-benchmark"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
