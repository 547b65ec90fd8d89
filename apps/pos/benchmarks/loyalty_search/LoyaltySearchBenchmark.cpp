// A keystroke in the loyalty programme's search with 200 customers on the demo
// back end: from the text typed to the list drawn with every matching row.
// Each keystroke is a text not typed before (a text seen before comes from the
// cache without a request). The bare baseline is the same request through the
// bare client, its answer decoded and nothing drawn.

#include "../BenchPair.h"
#include "platform/i18n/LanguageCase.h"
#include "../BenchStart.h"

#include "DemoBackendProcess.h"

#include "platform/api/ApiClient.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "features/loyalty/LoyaltyScreen.h"
#include "core/app/TerminalServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QUrlQuery>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

constexpr int kCustomers = 200;

bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    // Polls in slices of up to 5 ms, so the screen and its network replies progress while waiting.
    // The condition is tested once more after the loop, so one that comes true just at the
    // deadline still counts as met.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    BenchStart::Process<QApplication> process(
            argc, argv,
            {.logRules = QStringLiteral("velmora.*.info=false\nvelmora.*.debug=false"),
             .demo = true});
    DemoBackendProcess &demo = *process.demo;
    const QString token = BenchStart::signInTerminal(demo, QStringLiteral("1111"));
    // Padding makes each name and phone distinct: i = 7 gives "Müştəri Loyal 007" and "+994 50
    // 0000007". The shared word "Loyal" is what lets one search text match all 200.
    for (int i = 0; i < kCustomers; ++i) {
        const DemoBackendProcess::Reply made = demo.request(
                "POST", QStringLiteral("/customers"),
                QJsonObject{
                        {"fullName",
                         QStringLiteral("Müştəri Loyal %1").arg(i, 3, 10, QLatin1Char('0'))},
                        {"phone", QStringLiteral("+994 50 %1").arg(i, 7, 10, QLatin1Char('0'))}},
                token);
        if (made.status != 201)
            qFatal("a customer was not made");
    }

    ApiClient api(demo.baseUrl(), TerminalServices::current().secureStorage());
    LoyaltyRepository repository(api);
    LoyaltyConfigNotifier config(repository);
    LoyaltyCustomersFamily family(repository);
    NfcEnrollmentStore cards{TerminalServices::current().secureStorage()};
    // The screen works on references to the objects above, so they are declared first and
    // destroyed after it.
    LoyaltyScreen screen(LoyaltyScreenSources{
            .config = config,
            .customers = [&family](const QString &search) { return family.of(search); },
            .repository = repository,
            .cards = cards,
            .cardReader = TerminalServices::current().usbCardReader(),
            .consoleUrl = std::nullopt,
            .openUrl = {},
            .back = [] {}});
    screen.resize(1366, 768);
    // Needed for the timed wait below: isVisible() stays false for a list whose window was never
    // shown.
    screen.show();
    auto *search = screen.findChild<QLineEdit *>(QStringLiteral("loyaltySearch"));
    auto *list = screen.findChild<QListView *>(QStringLiteral("loyaltyCustomers"));
    // Waiting for the configuration here keeps its loading out of the first keystroke's time.
    if (!search || !list || !waitUntil([&] { return !config.state().isLoading(); }))
        qFatal("the loyalty screen did not open");

    // Texts every customer matches ("loyal" in any case), each new to the cache.
    QStringList texts;
    const QString word = QStringLiteral("loyal");
    // Each prefix comes in up to three casings: length 2 gives "lo", "lO" and "LO", while length 1
    // gives just "l" and "L". That makes 2 + 4 × 3 = 14 texts once the case-sensitive removal of
    // duplicates has run.
    for (int length = 1; length <= word.size(); ++length)
        for (const QString &cased : {word.left(length), upperAscii(word.left(length))})
            texts << QStringLiteral("l") + cased.mid(1) << cased;
    texts.removeDuplicates();
    texts.removeAll(QString());

    qsizetype next = 0;
    // One round per text, because every project turn uses one up; more rounds would run past the
    // end of the list.
    const BenchPair::Samples samples = BenchPair::alternate(
            int(texts.size()),
            [&] {
                const QString text = texts.at(next++);
                QElapsedTimer timer;
                timer.start();
                search->setText(text);
                // The row count alone proves nothing, since the previous text also listed all 200
                // customers. The screen must have taken over this text, and the family must hold
                // data for it.
                if (!waitUntil([&] {
                        return list->isVisible() && list->model()->rowCount() == kCustomers
                                && screen.search() == text && family.of(text)->state().hasData();
                    }))
                    qFatal("the list did not show the customers");
                // repaint() draws before it returns, whereas update() would only schedule the
                // drawing and leave it out of the measured time.
                list->viewport()->repaint();
                return BenchPair::millisecondsOf(timer);
            },
            [&] {
                QUrlQuery query;
                query.addQueryItem(QStringLiteral("q"), QStringLiteral("Loyal"));
                // Asks for all 200 in a single answer, the number the check below insists on.
                query.addQueryItem(QStringLiteral("limit"), QString::number(kCustomers));
                QElapsedTimer timer;
                timer.start();
                const QJsonValue answer =
                        QCoro::waitFor(api.get(QStringLiteral("/customers"), query));
                // A missing or differently typed level turns into an empty object or array, so an
                // error answer counts as 0 items and stops the run. The walk happens before the
                // timer is read, so it is part of the bare time.
                if (answer.toObject()
                            .value(QStringLiteral("data"))
                            .toObject()
                            .value(QStringLiteral("items"))
                            .toArray()
                            .size()
                    != kCustomers)
                    qFatal("the bare request did not list the customers");
                return BenchPair::millisecondsOf(timer);
            });
    BenchPair::reportMedians(
            QStringLiteral("loyalty search keystroke"), QStringLiteral("ms"), samples,
            QStringLiteral("%1 customers drawn, %2 keystrokes from the demo back end")
                    .arg(kCustomers)
                    .arg(samples.project.size()));
    return 0;
}
