// The selling screen's product list while someone types a search: 5,000
// active products in the local store, named in Azerbaijani and Russian, the query growing one
// keystroke at a time, each keystroke timed from setting the search text until the filtered list
// has been recomputed. The bare baseline scores the same folded texts with the same rule and
// keeps only the indices of the matches. Reports the median and 95th percentile keystroke of
// both.
#include "../BenchPair.h"

#include "core/catalog/FilteredProducts.h"
#include "core/database/AppDatabase.h"
#include "core/checkout/SellingScreenData.h"
#include "core/utils/ProductSearch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoroTask>

#include <vector>

using namespace velmora::pos;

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

constexpr int kRounds = 10;

// One pass over every query, each keystroke timed through the selling
// screen's filtered list.
void typeThroughTheFeed(SellingScreenData &data, std::vector<double> &keystrokeMs)
{
    const FilteredProductsFeed &list = data.filteredProducts();
    qsizetype shown = 0;
    for (const QString &query : kQueries) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            data.searchQuery().set(query.left(length));
            shown += list.state().value.size();
            keystrokeMs.push_back(BenchPair::millisecondsOf(timer));
        }
        data.searchQuery().set(QString());
    }
    if (shown == 0)
        qFatal("the search found nothing");
}

// The same pass over texts folded once, keeping the matching indices only.
void typeThroughABareLoop(const QList<FoldedProductText> &folded, std::vector<double> &keystrokeMs)
{
    qsizetype shown = 0;
    for (const QString &query : kQueries) {
        for (qsizetype length = 1; length <= query.size(); ++length) {
            QElapsedTimer timer;
            timer.start();
            const QString wanted = azFold(query.left(length).trimmed());
            std::vector<int> matches;
            if (!wanted.isEmpty()) {
                for (qsizetype i = 0; i < folded.size(); ++i) {
                    if (foldedMatchScore(folded[i], wanted) > 0)
                        matches.push_back(int(i));
                }
            }
            shown += qsizetype(matches.size());
            keystrokeMs.push_back(BenchPair::millisecondsOf(timer));
        }
    }
    if (shown == 0)
        qFatal("the bare search found nothing");
}

} // namespace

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

    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    fill(db);
    SellingScreenData data(db);
    const FilteredProductsFeed &list = data.filteredProducts();
    while (!list.state().hasData())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (list.state().value.size() != kProducts)
        qFatal("the store did not come back with every product");
    const QList<FoldedProductText> folded = foldProducts(list.state().value);

    std::vector<double> project;
    std::vector<double> bare;
    BenchPair::alternate(
            kRounds,
            [&] {
                typeThroughTheFeed(data, project);
                return 0.0;
            },
            [&] {
                typeThroughABareLoop(folded, bare);
                return 0.0;
            });
    const QString note = QStringLiteral("%1 keystrokes each, 5,000 products").arg(project.size());
    BenchPair::report(QStringLiteral("search keystroke median"), QStringLiteral("ms"),
                      BenchPair::median(project), BenchPair::median(bare), note);
    BenchPair::report(QStringLiteral("search keystroke p95"), QStringLiteral("ms"),
                      BenchPair::percentile(project, 0.95), BenchPair::percentile(bare, 0.95),
                      note);
    return 0;
}
