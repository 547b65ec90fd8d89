// A product saved in the editor against a menu of 5,000 products: Save
// pressed until the dialog starts closing (the write, then the master-data
// pull that brings the change into the store), against the same write and the
// same pull timed apart over the bare client; the editor should add little to
// the two. The note adds Save to closed, which includes the dialog's fixed
// closing transition.

#include "../BenchPair.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/connectivity/NetworkMonitor.h"
#include "core/database/AppDatabase.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/support/EventReporter.h"
#include "core/sync/SyncService.h"
#include "features/catalog/CatalogEditorFrame.h"
#include "features/catalog/PicturePicker.h"
#include "features/catalog/ProductEditDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/NetworkImage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <optional>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

constexpr int kProducts = 5000;
constexpr int kRounds = 15;

class Quiet : public NetworkMonitor
{
public:
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"ethernet"}; }
};

class NoPicture final : public PicturePicker
{
public:
    void pick(QWidget *, std::function<void(std::optional<QString>)> picked) override
    {
        picked(std::nullopt);
    }
};

struct Terminal
{
    explicit Terminal(const DemoBackendProcess &demo)
        : api(demo.baseUrl(), TerminalServices::current().secureStorage())
        , events(api, TerminalServices::current().secureStorage())
        , staff(api, TerminalServices::current().secureStorage())
        , db(dir.filePath("velmora.sqlite"))
        , sync(db, api, TerminalServices::current().secureStorage(), network, events, staff,
               diagnostics)
        , repository(api,
                     CatalogRepository::Neighbours{
                             .pullMasterData = [this] { return sync.pullMasterData(); },
                             .mayEditCatalog = [] { return true; }})
        , categories(db)
    {
    }

    QTemporaryDir dir;
    ApiClient api;
    Quiet network;
    EventReporter events;
    StaffCredentialsCache staff;
    DiagnosticsLog diagnostics{TerminalServices::current().secureStorage()};
    AppDatabase db;
    SyncService sync;
    CatalogRepository repository;
    CategoriesFeed categories;
};

// Waits as the program's event loop does, asleep until something happens: a
// loop of processEvents(flags, ms) never sleeps (it returns at once when
// nothing is queued), and its spinning took a core from the database worker
// and the server, which showed as the editor's cost. The tick only lets the
// deadline be seen.
void spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    QTimer tick;
    tick.start(100);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!done())
        qFatal("the save did not finish in time");
}

QString priceOf(int round)
{
    return QString::number(2 + round) + QStringLiteral(".50");
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QApplication> process(argc, argv, {.demo = true});
    DemoBackendProcess &demo = *process.demo;
    BenchStart::signInTerminal(demo, QStringLiteral("2222"));
    const DemoBackendProcess::Reply seeded = demo.request(
            "POST", QStringLiteral("/control/menu/seed"), QJsonObject{{"count", kProducts}});
    if (seeded.status != 200)
        qFatal("seeding the menu failed (%d)", seeded.status);

    Terminal terminal(demo);
    QCoro::waitFor(terminal.sync.pullMasterData());
    NoPicture picker;
    NetworkImageLoader pictures({});
    QWidget window;
    window.resize(1366, 768);
    window.show();
    const ProductEntity product = *QCoro::waitFor(terminal.db.products().getSingleOrNull(
            terminal.db.products().col("name").eq(QStringLiteral("Məhsul 0"))));

    std::vector<double> writes;
    std::vector<double> pulls;
    std::vector<double> toClosed;
    int round = 0;
    auto throughTheEditor = [&] {
        ++round;
        std::optional<bool> answer;
        ProductEditDialog::show(&window,
                                {terminal.repository, picker, pictures, terminal.categories},
                                product, [&](std::optional<bool> a) { answer = a; });
        ProductEditDialog *editor = nullptr;
        spinUntil([&] { return (editor = window.findChild<ProductEditDialog *>()) != nullptr; });
        // Save is pressed on the dialog standing still, past its opening.
        spinUntil([&] {
            auto *fade = window.findChild<AppDialog *>()->findChild<QVariantAnimation *>();
            return !fade || fade->state() == QAbstractAnimation::Stopped;
        });
        editor->findChild<QLineEdit *>(QStringLiteral("productPrice"))->setText(priceOf(round));
        QPushButton *save = editor->findChild<QPushButton *>(QStringLiteral("productEditSave"));
        auto *fade = window.findChild<AppDialog *>()->findChild<QVariantAnimation *>();
        QElapsedTimer timer;
        timer.start();
        save->click();
        // The dialog starts closing once the write and its pull are done.
        spinUntil([&] { return fade->state() == QAbstractAnimation::Running || answer; });
        const double elapsed = BenchPair::millisecondsOf(timer);
        spinUntil([&] { return answer.has_value(); });
        toClosed.push_back(BenchPair::millisecondsOf(timer));
        spinUntil([&] { return window.findChild<AppDialog *>() == nullptr; });
        return elapsed;
    };
    auto writeThenPullApart = [&] {
        ++round;
        const QByteArray body =
                QStringLiteral("{\"name\":\"Məhsul 0\",\"price\":%1}").arg(priceOf(round)).toUtf8();
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(terminal.api.patchJsonText(QStringLiteral("/menu/products/") + product.id(),
                                                  body, {}));
        const double write = BenchPair::millisecondsOf(timer);
        timer.restart();
        QCoro::waitFor(terminal.sync.pullMasterData());
        const double pull = BenchPair::millisecondsOf(timer);
        writes.push_back(write);
        pulls.push_back(pull);
        return write + pull;
    };
    const BenchPair::Samples samples =
            BenchPair::alternate(kRounds, throughTheEditor, writeThenPullApart);
    BenchPair::reportMedians(
            QStringLiteral("product save, 5,000 products"), QStringLiteral("ms"), samples,
            QStringLiteral("Save to closing; worst %1 vs %2 ms; write %3 ms, pull %4 ms; Save to "
                           "closed (with the dialog's 150 ms close) %5 ms, worst %6 ms")
                    .arg(BenchPair::percentile(samples.project, 1.0), 0, 'f', 1)
                    .arg(BenchPair::percentile(samples.bare, 1.0), 0, 'f', 1)
                    .arg(BenchPair::median(writes), 0, 'f', 1)
                    .arg(BenchPair::median(pulls), 0, 'f', 1)
                    .arg(BenchPair::median(toClosed), 0, 'f', 1)
                    .arg(BenchPair::percentile(toClosed, 1.0), 0, 'f', 1));
    return 0;
}
