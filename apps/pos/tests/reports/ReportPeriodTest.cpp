// The report periods at fixed clocks: the ranges narrowed to the report-day
// hours, the overnight business day, the boundaries' last milliseconds, the
// Azerbaijani labels, the Z-report's steps, and a month across a time change
// (in a child run with its own time zone).
#include "core/reports/ReportPeriod.h"

#include "ChildTempFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace velmora::pos;

namespace {

// Compares periods, labels, Z-report steps and durations with local times written out by hand, so
// no result depends on the day the tests run. Most tests call the period functions directly. The
// clock-change check needs a known time zone, so one test starts this same program again with TZ
// and a marker variable set, and the test at the end does the real work in that child.
QDateTime at(int y, int m, int d, int h, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(ReportPeriod, RangesNarrowedToTheHoursAtFixedClocks)
{
    struct Case
    {
        const char *what;
        ReportRange range;
        QDateTime now;
        // Opening and closing hour, the closing one exclusive. A closing hour smaller than the
        // opening one means the business day runs past midnight.
        ReportHours hours;
        QDateTime start;
        // The last millisecond that still belongs to the period. For the whole day {0, 24} today
        // ends at the current time, but narrowed hours end at closing time even when that is still
        // ahead: 08–20 at 14:35 ends at 19:59:59.999.
        QDateTime end;
        QString label;
    };
    // 6 March 2024 is a Wednesday.
    const QList<Case> cases{
            {"whole day at 14:35",
             ReportRange::today,
             at(2024, 3, 6, 14, 35),
             {0, 24},
             at(2024, 3, 6, 0),
             at(2024, 3, 6, 14, 35),
             QStringLiteral("6 mart 2024")},
            {"week 08-20 on a Wednesday",
             ReportRange::week,
             at(2024, 3, 6, 14, 35),
             {8, 20},
             at(2024, 2, 29, 8),
             at(2024, 3, 6, 19, 59, 59, 999),
             QStringLiteral("29 fev – 6 mar · 08:00–20:00")},
            {"overnight today at 14:00",
             ReportRange::today,
             at(2024, 3, 6, 14),
             {9, 3},
             at(2024, 3, 6, 9),
             at(2024, 3, 7, 2, 59, 59, 999),
             QStringLiteral("6 mart 2024 · 09:00 → 03:00 (+1 gün)")},
            {"overnight today at 01:30 is yesterday's",
             ReportRange::today,
             at(2024, 3, 6, 1, 30),
             {9, 3},
             at(2024, 3, 5, 9),
             at(2024, 3, 6, 2, 59, 59, 999),
             QStringLiteral("5 mart 2024 · 09:00 → 03:00 (+1 gün)")},
            {"overnight at 02:59:59",
             ReportRange::today,
             at(2024, 3, 6, 2, 59, 59),
             {9, 3},
             at(2024, 3, 5, 9),
             at(2024, 3, 6, 2, 59, 59, 999),
             QStringLiteral("5 mart 2024 · 09:00 → 03:00 (+1 gün)")},
            {"overnight at 03:00 is today's",
             ReportRange::today,
             at(2024, 3, 6, 3),
             {9, 3},
             at(2024, 3, 6, 9),
             at(2024, 3, 7, 2, 59, 59, 999),
             QStringLiteral("6 mart 2024 · 09:00 → 03:00 (+1 gün)")},
            {"overnight month at 01:30 on the 1st",
             ReportRange::month,
             at(2024, 4, 1, 1, 30),
             {9, 3},
             at(2024, 3, 1, 9),
             at(2024, 4, 1, 2, 59, 59, 999),
             QStringLiteral("mart 2024 · 09:00 → 03:00 (+1 gün)")},
            {"10-24 ends with the day",
             ReportRange::today,
             at(2024, 3, 6, 14),
             {10, 24},
             at(2024, 3, 6, 10),
             at(2024, 3, 6, 23, 59, 59, 999),
             QStringLiteral("6 mart 2024 · 10:00–24:00")},
            {"24-3 starts at the day's end",
             ReportRange::today,
             at(2024, 3, 6, 14),
             {24, 3},
             at(2024, 3, 7, 0),
             at(2024, 3, 7, 2, 59, 59, 999),
             QStringLiteral("6 mart 2024 · 24:00 → 03:00 (+1 gün)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ReportPeriod p = reportPeriodOf(c.range, c.now, c.hours);
        EXPECT_EQ(p.start, c.start) << p.start.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(p.end, c.end) << p.end.toString(Qt::ISODateWithMs).toStdString();
        // The label needs the hours again besides the period, because its suffix is made from
        // them.
        EXPECT_EQ(reportRangeLabel(p, c.hours), c.label)
                << reportRangeLabel(p, c.hours).toStdString();
    }
}

TEST(ReportPeriod, ChosenDaysAndStoredHoursOutsideTheirRange)
{
    // Closing at 03:00 carries the last chosen day over: 7 March ends on 8 March at 02:59:59.999.
    const ReportPeriod night = reportCustomPeriod(QDate(2024, 3, 5), QDate(2024, 3, 7), {9, 3});
    EXPECT_EQ(night.start, at(2024, 3, 5, 9));
    EXPECT_EQ(night.end, at(2024, 3, 8, 2, 59, 59, 999));
    EXPECT_EQ(night.firstDay, QDate(2024, 3, 5));
    // Stays the chosen business day although the period's end is on the 8th; the label is built on
    // these days.
    EXPECT_EQ(night.lastDay, QDate(2024, 3, 7));
    EXPECT_EQ(reportRangeLabel(night, {9, 3}),
              QStringLiteral("5 mar – 7 mar · 09:00 → 03:00 (+1 gün)"));

    // No clock is passed in, so a chosen last day runs to its final millisecond instead of
    // stopping at the current time.
    const ReportPeriod whole = reportCustomPeriod(QDate(2024, 3, 5), QDate(2024, 3, 7), {0, 24});
    EXPECT_EQ(whole.start, at(2024, 3, 5, 0));
    EXPECT_EQ(whole.end, at(2024, 3, 7, 23, 59, 59, 999));

    // Clamped to 24 and 0 for the period; the suffix shows what is stored.
    const ReportHours stored{30, -2};
    const ReportPeriod odd = reportPeriodOf(ReportRange::today, at(2024, 3, 6, 14), stored);
    // The opening hour 30 becomes 24, and 24:00 on 6 March is 00:00 on the 7th.
    EXPECT_EQ(odd.start, at(2024, 3, 7, 0));
    EXPECT_EQ(reportHoursSuffix(stored), QStringLiteral(" · 30:00 → -2:00 (+1 gün)"));
    // Whole-day hours add nothing to a label, so the suffix is empty.
    EXPECT_EQ(reportHoursSuffix({0, 24}), QString());
}

TEST(ReportPeriod, ZReportStepsCompareDates)
{
    const QDateTime now = at(2024, 3, 6, 23, 59, 30);
    // A step past today's date gives no value, which is what stops forward movement.
    EXPECT_FALSE(zReportStep(now, 1, now));
    const std::optional<QDateTime> back = zReportStep(now, -1, now);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, at(2024, 3, 5, 23, 59, 30));
    // Landing exactly on today is still allowed, and the step keeps the time of day, so going back
    // and forth returns the same moment.
    EXPECT_EQ(zReportStep(*back, 1, now), now);
    // A picked day is its midnight; a step forward reaches the next midnight.
    EXPECT_EQ(zReportStep(at(2024, 3, 5, 0), 1, now), at(2024, 3, 6, 0));
}

TEST(ReportPeriod, StaffDayAndDurations)
{
    const QDateTime start = at(2024, 3, 6, 9);
    // The limit lies between 24 h 59 min and 25 h, so a slightly long day still counts as one.
    EXPECT_TRUE(reportIsSingleDay(start, start.addSecs(24 * 3600 + 59 * 60)));
    EXPECT_FALSE(reportIsSingleDay(start, start.addSecs(25 * 3600)));
    // Two calendar dates but about 18 hours: an overnight shift is a single day, so comparing
    // dates would be wrong here.
    EXPECT_TRUE(reportIsSingleDay(start, at(2024, 3, 7, 2, 59, 59, 999)));
    // Input is in minutes: 135 = 2 × 60 + 15. From one hour on the minutes are shown even when
    // zero, and no time at all is a dash.
    const QList<std::pair<qint64, QString>> durations{{0, QStringLiteral("—")},
                                                      {59, QStringLiteral("59 dəq")},
                                                      {60, QStringLiteral("1 saat 0 dəq")},
                                                      {135, QStringLiteral("2 saat 15 dəq")}};
    for (const auto &[minutes, text] : durations)
        EXPECT_EQ(reportDuration(minutes), text) << minutes;
}

// Set by the parent for the child process. In an ordinary run it is absent and the child test
// skips itself.
const char *const kReportTzChild = "VELMORA_REPORT_TZ_CHILD";

TEST(ReportPeriodTimeChange, AMonthAcrossTheClockChangeStartsAtMidnight)
{
    const ChildTempFolder temp;
    QProcess child;
    QProcessEnvironment env = temp.environment();
    // Set in the child's environment before it starts, so the zone holds from its first date on
    // and this process keeps its own.
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    env.insert(QLatin1String(kReportTzChild), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter matches the child's suite but not this one, so the child cannot start a further
    // child.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ReportPeriodTimeChangeChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    if (!child.waitForFinished(60000)) {
        child.kill();
        // Waits for the killed process to end before its output is read and the QProcess is
        // destroyed.
        child.waitForFinished(5000);
        FAIL() << "the child did not finish:\n" << child.readAll().toStdString();
    }
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // Exit code 0 is not enough, as a skipped test or a filter that matches nothing also ends with
    // 0. The output must show one passed test and no skipped one.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
}

TEST(ReportPeriodTimeChangeChild, MarchAndOctober)
{
    if (!qEnvironmentVariableIsSet(kReportTzChild))
        GTEST_SKIP() << "runs only as the child of ReportPeriodTimeChange";
    // The UTC values below hold for this zone alone, so the test stops if TZ did not take effect.
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    // The clocks went forward on 31 March 2024 and back on 27 October 2024.
    const ReportPeriod march = reportPeriodOf(ReportRange::month, at(2024, 3, 31, 14), {0, 24});
    EXPECT_EQ(march.start, at(2024, 3, 1, 0));
    // The clock is at +2 on 31 March, but 1 March was at +1, so midnight is 23:00 UTC. Using
    // today's offset would give 22:00.
    EXPECT_EQ(march.start.toUTC(), QDateTime(QDate(2024, 2, 29), QTime(23, 0), Qt::UTC));
    const ReportPeriod week = reportPeriodOf(ReportRange::week, at(2024, 3, 31, 14), {9, 3});
    EXPECT_EQ(week.start, at(2024, 3, 25, 9));
    // Closing at 03:00 on 1 April is in summer time, so the last millisecond is 00:59:59.999 UTC.
    EXPECT_EQ(week.end.toUTC(), QDateTime(QDate(2024, 4, 1), QTime(0, 59, 59, 999), Qt::UTC));
    const ReportPeriod october =
            reportCustomPeriod(QDate(2024, 10, 27), QDate(2024, 10, 27), {0, 24});
    // The day the clocks go back has 25 hours. The end is one millisecond short of midnight and
    // secsTo() drops the fraction, hence the minus one.
    EXPECT_EQ(october.start.secsTo(october.end), 25 * 3600 - 1);
}

} // namespace
