#pragma once

// Every benchmark measures the program's road and a bare baseline of the same
// work in one process, round after round, alternating which goes first, so a
// machine that slows down meanwhile slows both. Each prints one line per
// measure, "BENCH|<name>|<unit>|<project median>|<bare median>|<ratio>|<note>|
// <project min>|<bare min>" (ratio: project over bare, of the medians; the
// minimums empty where a measure has no rounds), which scripts/bench gathers
// into its table.

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace BenchPair {

struct Samples
{
    std::vector<double> project;
    std::vector<double> bare;
};

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    return values[index];
}

inline double median(const std::vector<double> &values)
{
    return percentile(values, 0.5);
}

// Runs `rounds` rounds of both; each call gives one sample (its own set-up
// is not part of what it gives back).
inline Samples alternate(int rounds, const std::function<double()> &project,
                         const std::function<double()> &bare)
{
    Samples samples;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            samples.project.push_back(project());
            samples.bare.push_back(bare());
        } else {
            samples.bare.push_back(bare());
            samples.project.push_back(project());
        }
    }
    return samples;
}

inline void report(const QString &name, const QString &unit, double project, double bare,
                   const QString &note = {}, std::optional<double> projectMin = {},
                   std::optional<double> bareMin = {})
{
    const double ratio = bare > 0 ? project / bare : 0;
    const auto figure = [](std::optional<double> value) {
        return value ? QString::number(*value, 'f', 3) : QString();
    };
    std::printf("BENCH|%s|%s|%.3f|%.3f|%.2f|%s|%s|%s\n", qPrintable(name), qPrintable(unit),
                project, bare, ratio, qPrintable(note), qPrintable(figure(projectMin)),
                qPrintable(figure(bareMin)));
    std::fflush(stdout);
}

inline double minimum(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

inline void reportMedians(const QString &name, const QString &unit, const Samples &samples,
                          const QString &note = {})
{
    report(name, unit, median(samples.project), median(samples.bare), note,
           minimum(samples.project), minimum(samples.bare));
}

inline double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// QCoro::waitFor for results without a default value (Result<T>).
template<class T>
T waitForValue(QCoro::Task<T> task)
{
    std::optional<T> out;
    QCoro::waitFor([&]() -> QCoro::Task<> { out.emplace(co_await std::move(task)); }());
    return std::move(*out);
}

// The resident set of this process in MB (VmRSS).
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace BenchPair
