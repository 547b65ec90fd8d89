// The combo editor over a menu of 5,000 active products: from asking for the
// page until its product list has painted its first rows, and one tick, from
// the tap's handling until the ticked row has painted again. The bare
// baseline is a plain list view over a string list model of the same names
// (shown, then one check state set), so the figures say what the editor's
// own checklist, fields and layout add. Goals: opening within 300 ms, a tick
// within 16 ms (one frame).
#include "../BenchPair.h"
#include "../BenchStart.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/ComboCategoryRepository.h"
#include "core/catalog/ComboRepository.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/PendingServerWrites.h"
#include "features/catalog/ComboChecklist.h"
#include "features/catalog/ComboEditScreen.h"
#include "features/catalog/PicturePicker.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

// Sets how many products are seeded, but the two report labels spell out 5,000 as text, so a
// change here has to be made there too. It must stay at 10 or more, because the ticks address ids
// prd_0 to prd_9.
constexpr int kEditorProducts = 5000;
constexpr int kEditorRounds = 15;

// Answers at once with no picture and opens no window, so nothing in a run can wait for a person.
class NoComboPicture final : public PicturePicker
{
public:
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        picked(std::nullopt);
    }
};

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    // Sees each event before the watched widget does. The paint itself still finishes inside the
    // same processEvents call, so a time read after the wait includes it.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event carry on to the widget; true would swallow the paint and leave the
        // list undrawn.
        return false;
    }
};

// Runs the event loop until the condition holds, testing it before the first pass as well. After
// 60 seconds it aborts the program, so a stuck round never yields a figure. The condition is
// tested once more after the loop, so one met in the last pass still counts.
void spinUntilDone(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!done())
        qFatal("the editor did not get there in time");
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QApplication> process(argc, argv);

    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    QStringList names;
    // All rows go in through one transaction that is waited for, so the feeds made further down
    // start from the full menu. Names are padded to four digits, which makes text order equal
    // number order: 7 becomes 0007 and sorts before 0010. Prices run from 1 to 40.
    QCoro::waitFor(db.transaction([&db](Session &s) {
        for (int i = 0; i < kEditorProducts; ++i)
            db.products().insert(
                    s,
                    ProductsCompanion::insert(
                            QStringLiteral("prd_%1").arg(i), QStringLiteral("t1"),
                            QStringLiteral("Məhsul %1").arg(i, 4, 10, QLatin1Char('0')),
                            1.0 + i % 40));
    }));
    ApiClient api(QStringLiteral("http://127.0.0.1:1/api/v1"),
                  TerminalServices::current().secureStorage());
    DiagnosticsLog diagnostics(TerminalServices::current().secureStorage());
    EventReporter events(api, TerminalServices::current().secureStorage());
    PendingServerWrites pending(dir.filePath(QStringLiteral("pending.json")), api, db, diagnostics);
    ComboRepository combos(db, pending, diagnostics, events,
                           ComboRepository::Neighbours{.mayEditCatalog = [] { return true; }});
    CatalogRepository catalog(
            api, CatalogRepository::Neighbours{.pullMasterData = {}, .mayEditCatalog = {}});
    NoComboPicture picker;
    NetworkImageLoader pictures({});
    CategoriesFeed productCategories(db);
    ProductsFeed products(db);
    ComboCategoriesFeed activeCategories(db, ComboCategoriesFeed::Which::active);
    // The first load of products and active categories ends here, outside the timed rounds.
    spinUntilDone([&] { return products.state().hasData() && activeCategories.state().hasData(); });
    for (const ProductEntity &product : products.state().value)
        names << product.name();

    // Declared after the repositories and feeds, so it is destroyed before them, along with any
    // widgets still under it. Showing it here also keeps the window's own first show out of the
    // timings.
    QWidget window;
    window.resize(1366, 768);
    window.show();
    // The tenant callback gives the same t1 the products were stored with.
    const ComboEditorSources sources{{catalog, picker, pictures, productCategories},
                                     combos,
                                     activeCategories,
                                     products,
                                     [] { return std::optional<QString>(QStringLiteral("t1")); },
                                     {}};

    // Each round returns only its opening time, so the tick times are collected here on the side.
    std::vector<double> ticks;
    std::vector<double> bareTicks;
    // Only openTheEditor advances this; bareList just reads it to choose its row.
    int round = 0;
    auto openTheEditor = [&] {
        ++round;
        QElapsedTimer timer;
        timer.start();
        // The screen is looked up right after this call, so it must already exist under the window
        // when show returns.
        ComboEditScreen::show(&window, sources, std::nullopt, std::nullopt);
        auto *screen = window.findChild<ComboEditScreen *>();
        PaintCounter painted;
        screen->productList()->viewport()->installEventFilter(&painted);
        spinUntilDone([&] { return screen->checklist()->rowCount() > 0 && painted.paints > 0; });
        const double opened = BenchPair::millisecondsOf(timer);

        // Cycles through ten low ids: round 1 ticks prd_1, round 10 ticks prd_0 and round 12 ticks
        // prd_2. The row has to be in view, since the wait below ends only with a paint of the
        // viewport.
        const QString id = QStringLiteral("prd_%1").arg(round % 10);
        const int before = painted.paints;
        timer.restart();
        screen->toggle(id, true);
        spinUntilDone([&] { return painted.paints > before; });
        ticks.push_back(BenchPair::millisecondsOf(timer));

        window.findChild<AppDialog *>()->closeWith(std::nullopt);
        // Waits until the dialog has really gone; otherwise the next round's findChild could
        // return the old screen.
        spinUntilDone([&] { return window.findChild<AppDialog *>() == nullptr; });
        return opened;
    };
    auto bareList = [&] {
        QElapsedTimer timer;
        timer.start();
        auto *page = new QWidget(&window);
        page->resize(window.size());
        auto *view = new QListView(page);
        view->resize(page->width() / 2, page->height());
        view->move(page->width() / 2, 0);
        // Lets the view measure one row and use that size for all, instead of measuring 5,000.
        view->setUniformItemSizes(true);
        auto *model = new QStandardItemModel(page);
        for (const QString &name : std::as_const(names)) {
            auto *item = new QStandardItem(name);
            item->setCheckable(true);
            model->appendRow(item);
        }
        // Attached only once filled, so the view does not have to react to 5,000 separate row
        // insertions.
        view->setModel(model);
        PaintCounter painted;
        view->viewport()->installEventFilter(&painted);
        // A child made after its parent was shown stays hidden until it is shown itself.
        page->show();
        spinUntilDone([&] { return painted.paints > 0; });
        const double opened = BenchPair::millisecondsOf(timer);
        const int before = painted.paints;
        timer.restart();
        model->item(round % 10)->setCheckState(Qt::Checked);
        spinUntilDone([&] { return painted.paints > before; });
        bareTicks.push_back(BenchPair::millisecondsOf(timer));
        view->viewport()->removeEventFilter(&painted);
        // The view, the model and its items all belong to the page and go with it. This happens
        // after both times are taken.
        delete page;
        return opened;
    };
    const BenchPair::Samples samples = BenchPair::alternate(kEditorRounds, openTheEditor, bareList);
    BenchPair::reportMedians(
            QStringLiteral("combo editor open, 5,000 products"), QStringLiteral("ms"), samples,
            QStringLiteral("to the list's first paint; goal <= 300 ms; worst %1 vs %2 ms")
                    .arg(BenchPair::percentile(samples.project, 1.0), 0, 'f', 1)
                    .arg(BenchPair::percentile(samples.bare, 1.0), 0, 'f', 1));
    // The goals are only printed in the note; a slower run still exits with 0.
    BenchPair::report(QStringLiteral("combo editor tick, 5,000 products"), QStringLiteral("ms"),
                      BenchPair::median(ticks), BenchPair::median(bareTicks),
                      QStringLiteral("to the row's repaint; goal <= 16 ms; worst %1 vs %2 ms")
                              .arg(BenchPair::percentile(ticks, 1.0), 0, 'f', 1)
                              .arg(BenchPair::percentile(bareTicks, 1.0), 0, 'f', 1));
    return 0;
}
