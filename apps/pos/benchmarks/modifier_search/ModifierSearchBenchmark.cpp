// The modifier dialog's product list while a manager types a search: 5,000
// products named in Azerbaijani and Russian, the query growing one keystroke
// at a time, each keystroke timed from setting the search text until the
// list model holds the matching rows. The bare baseline runs the same
// lower-cased containment over names lower-cased once and keeps only the
// indices. Reports the median and 95th percentile keystroke of both.
#include "../BenchPair.h"

#include "features/modifiers/ModifierProductsModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <vector>

using namespace velmora::pos;

namespace {

// Products are numbered from 0 to 4999. The report's note spells the count out, so the two change
// together.
constexpr int kModifierProducts = 5000;
constexpr int kModifierRounds = 10;

// Twenty words in mixed case and two alphabets, so a match depends on lower-casing that handles
// more than ASCII.
const QStringList kNameWords = {
        QStringLiteral("Toyuq"),   QStringLiteral("Şorba"),   QStringLiteral("Lülə"),
        QStringLiteral("kabab"),   QStringLiteral("Plov"),    QStringLiteral("Dolma"),
        QStringLiteral("Salat"),   QStringLiteral("Çoban"),   QStringLiteral("Qutab"),
        QStringLiteral("Paxlava"), QStringLiteral("Борщ"),    QStringLiteral("Пельмени"),
        QStringLiteral("Шашлык"),  QStringLiteral("куриный"), QStringLiteral("Оливье"),
        QStringLiteral("Блины"),   QStringLiteral("Солянка"), QStringLiteral("Грибной"),
        QStringLiteral("Limonad"), QStringLiteral("İçki")};

// One pass types 44 keystrokes. The searches narrow differently: "toyuq şorba" ends on 13
// products, "kabab 12" on the twenty from 1260 to 1279, and "шашлык кур" on 12. "limonad 4999"
// ends on none, because product 4999 is "İçki Paxlava 4999", and "xyz" finds nothing from its
// second letter on.
const QStringList kTyped = {QStringLiteral("toyuq şorba"), QStringLiteral("kabab 12"),
                            QStringLiteral("шашлык кур"), QStringLiteral("limonad 4999"),
                            QStringLiteral("xyz")};

// The first word changes with every product and the second after every twenty, so all 400 pairs
// appear before they repeat, and the number keeps each name unique. Product 25 is "Dolma Şorba
// 25": 25 % 20 = 5 and 25 / 20 = 1.
QList<OfferedProduct> menu()
{
    QList<OfferedProduct> products;
    for (int i = 0; i < kModifierProducts; ++i)
        products << OfferedProduct{QStringLiteral("prd_%1").arg(i),
                                   kNameWords[i % kNameWords.size()] + QLatin1Char(' ')
                                           + kNameWords[(i / kNameWords.size()) % kNameWords.size()]
                                           + QLatin1Char(' ') + QString::number(i)};
    return products;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QList<OfferedProduct> products = menu();
    ModifierProductsModel model;
    model.setProducts(products);
    // Filled before any timing and in the order of the products, so an index found in it also
    // points at the right product.
    QStringList lowered;
    for (const OfferedProduct &product : products)
        lowered << product.name.toLower();

    std::vector<double> project;
    std::vector<double> bare;
    // Adds up the matches of both sides, so the results of the timed work are used and an entirely
    // empty run can be noticed at the end.
    qsizetype shown = 0;
    // The samples wanted here are single keystrokes, not whole rounds, so both sides push their
    // own timings into the vectors and return a dummy 0.0, and the result of the call is dropped.
    BenchPair::alternate(
            kModifierRounds,
            [&] {
                for (const QString &query : kTyped) {
                    for (qsizetype length = 1; length <= query.size(); ++length) {
                        QElapsedTimer timer;
                        timer.start();
                        model.setSearch(query.left(length));
                        // The rows are counted straight after the search is set, with no turn of
                        // the event loop between, so the timing relies on the model having
                        // filtered by the time setSearch returns.
                        shown += model.rowCount();
                        project.push_back(BenchPair::millisecondsOf(timer));
                    }
                    // Cleared outside the timer, so the next query's first letter follows an empty
                    // search and not the previous query's full text.
                    model.setSearch(QString());
                }
                return 0.0;
            },
            [&] {
                for (const QString &query : kTyped) {
                    for (qsizetype length = 1; length <= query.size(); ++length) {
                        QElapsedTimer timer;
                        timer.start();
                        // Preparing the query is timed here too. Trimming makes "toyuq " search
                        // for the same text as "toyuq".
                        const QString wanted = query.left(length).trimmed().toLower();
                        std::vector<int> matches;
                        // Every name is scanned for every keystroke; the previous keystroke's
                        // matches are not used to narrow the search.
                        for (qsizetype i = 0; i < lowered.size(); ++i)
                            if (lowered[i].contains(wanted))
                                matches.push_back(int(i));
                        shown += qsizetype(matches.size());
                        bare.push_back(BenchPair::millisecondsOf(timer));
                    }
                }
                return 0.0;
            });
    if (shown == 0)
        qFatal("the search found nothing");
    const QString note = QStringLiteral("%1 keystrokes each, 5,000 products").arg(project.size());
    BenchPair::report(QStringLiteral("modifier search keystroke median"), QStringLiteral("ms"),
                      BenchPair::median(project), BenchPair::median(bare), note);
    // Taken over the keystrokes of all queries and rounds together, so it leans towards the slow
    // ones, whichever query they belong to.
    BenchPair::report(QStringLiteral("modifier search keystroke p95"), QStringLiteral("ms"),
                      BenchPair::percentile(project, 0.95), BenchPair::percentile(bare, 0.95),
                      note);
    return 0;
}
