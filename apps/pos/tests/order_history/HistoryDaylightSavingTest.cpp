// A history day on the days a daylight-saving clock changes: the day runs
// from its local midnight to the next, 23 or 25 hours. The time zone is the
// process's own, so the checks run in a second run of this program with TZ
// set for it.
#include "core/database/AppDatabase.h"
#include "core/orders/OrderHistory.h"

#include "ChildTempFolder.h"
#include "TaskWait.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

const char *const kDstChildVariable = "VELMORA_HISTORY_DST_CHILD";

TEST(HistoryDaylightSaving, ADayEndsAtTheNextLocalMidnightWhenTheClockChanges)
{
    const ChildTempFolder temp;
    QProcess child;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QLatin1String(kDstChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HistoryDaylightSavingChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished(5000);
        FAIL() << "the child did not finish:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
}

TEST(HistoryDaylightSavingChild, SpringAndAutumnDays)
{
    if (!qEnvironmentVariableIsSet(kDstChildVariable))
        GTEST_SKIP() << "runs only as the child of HistoryDaylightSaving";
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("velmora.sqlite")));
    const auto add = [&db](const char *id, const QDateTime &openedAt) {
        waitOrThrow(db.orders().insert(OrdersCompanion::insert(
                QString::fromLatin1(id), QStringLiteral("tnt_demo_0001"), QStringLiteral("DINE_IN"),
                {.status = QStringLiteral("PAID"), .totalAmount = 1, .openedAt = openedAt})));
    };
    const auto listed = [&db](QDate date) {
        QStringList ids;
        // Held here: a range over a member of the temporary result would read
        // the list after the result is gone.
        const Result<QList<OrderEntity>> page =
                waitOrThrow(readHistoryPage(db, date, HistoryFilter::all, std::nullopt, 100));
        for (const OrderEntity &order : page.value())
            ids << order.id();
        return ids;
    };
    struct Case
    {
        const char *name;
        QDate day;
        int hours; // from its midnight to the next
    };
    const Case cases[] = {{"clocks forward", QDate(2026, 3, 29), 23},
                          {"clocks back", QDate(2026, 10, 25), 25},
                          {"an ordinary day", QDate(2026, 6, 10), 24}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryDay bounds = HistoryDay::of(c.day);
        EXPECT_EQ(bounds.end - bounds.start, qint64(c.hours) * 3600);
        const QDateTime next = c.day.addDays(1).startOfDay();
        const QString tag = c.day.toString(Qt::ISODate);
        // The last minutes of the day, and the first of the next: 24 hours
        // after the start lands on the wrong side on both changing days.
        const QByteArray late = (tag + QStringLiteral("-late")).toLatin1();
        const QByteArray early = (tag + QStringLiteral("-next-early")).toLatin1();
        add(late.constData(), next.addSecs(-30 * 60));
        add(early.constData(), next.addSecs(30 * 60));
        EXPECT_EQ(listed(c.day), (QStringList{QString::fromLatin1(late)}));
        EXPECT_TRUE(listed(c.day.addDays(1)).contains(QString::fromLatin1(early)));
        const Result<HistorySummary> summary =
                waitOrThrow(readHistorySummary(db, c.day, HistoryFilter::all));
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary.value().orders, 1);
    }
}

} // namespace
