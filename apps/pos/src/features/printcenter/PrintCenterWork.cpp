/*
 * Does the print centre's work without widgets: it derives printer lists from the hardware and
 * routing settings, reads server answers into rows and events, and builds and sends the test page
 * and the day report. The parsing functions are plain and keep no state, while the coroutines
 * chain them with the API client and the dispatcher. The coroutines that return a Result turn
 * exceptions derived from std::exception into a Failure, so callers test the result instead of
 * catching.
 */
#include "features/printcenter/PrintCenterWork.h"

#include "features/printcenter/PrintCenterTexts.h"

#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "printing/EscPosGenerator.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/TextRasterizer.h"

#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace PrintCenterWork {

int tabOf(const QUrlQuery &query)
{
    bool ok = false;
    const int asked = query.queryItemValue(QStringLiteral("tab")).toInt(&ok);
    // "tab=12" gives 6 and "tab=-3" gives 0; a missing or non-numeric value fails toInt and also
    // gives 0.
    return ok ? std::clamp(asked, 0, kTabCount - 1) : 0;
}

QList<NamedTarget> namedTargets(const HardwareConfig &config, const PrintRoutingConfig &routing)
{
    QList<NamedTarget> out;
    // The first name to claim a target keeps it: if a station prints on the cash-desk printer,
    // that printer is listed once, under the cashier's name. Targets are compared after trimming,
    // so stray spaces do not make a second entry.
    const auto add = [&out](const QString &name, const std::optional<QString> &target) {
        const QString trimmed = target.value_or(QString()).trimmed();
        if (trimmed.isEmpty() || std::any_of(out.cbegin(), out.cend(), [&](const NamedTarget &t) {
                return t.target == trimmed;
            }))
            return;
        out.append({name, trimmed});
    };
    add(PrintCenterTexts::kCashier, config.bridgeTarget());
    add(PrintCenterTexts::kMainKitchen, config.printerForStation(std::nullopt));
    for (const PrintStation &station : routing.stations)
        add(station.name, config.printerForStation(station.id));
    return out;
}

QStringList knownReportTargets(const HardwareConfig &config)
{
    QStringList out;
    const auto add = [&out](const QString &target) {
        const QString trimmed = target.trimmed();
        if (!trimmed.isEmpty() && !out.contains(trimmed))
            out.append(trimmed);
    };
    add(config.bridgeTarget().value_or(QString()));
    add(config.kitchenPrinterTarget);
    add(config.controlPrinterTarget);
    // Reads the stored values directly instead of walking the routing's stations as namedTargets
    // does, so a printer stored for a station absent from the routing is still offered.
    for (const QString &target : config.stationPrinters)
        add(target);
    return out;
}

QList<RasterLine> rasterTestLines()
{
    using Align = RasterLine::Align;
    const auto plain = [](const QString &text, double size) {
        return RasterLine{text, size, false, Align::Left};
    };
    return {
            {PrintCenterTexts::kTestHeading, 40, true, Align::Center},
            {PrintCenterTexts::kTestProduct, 20, false, Align::Center},
            plain(QString(), 26),
            plain(PrintCenterTexts::kTestCapitals, 26),
            plain(PrintCenterTexts::kTestSmall, 26),
            plain(QString(), 26),
            plain(PrintCenterTexts::kTestLine1, 30),
            plain(PrintCenterTexts::kTestLine2, 30),
            plain(PrintCenterTexts::kTestLine3, 30),
            plain(QString(), 26),
            plain(PrintCenterTexts::kTestWaiter, 26),
            plain(PrintCenterTexts::kTestTable, 26),
            plain(QString(), 26),
            {PrintCenterTexts::kTestFooter, 20, false, Align::Center},
    };
}

QCoro::Task<QByteArray> rasterTestBytes(int paperWidthMm)
{
    const int dots = paperWidthMm > 58 ? 576 : 384;
    const QImage picture = co_await TextRasterizer::rasterizeLines(rasterTestLines(), dots);
    EscPosGenerator generator(paperWidthMm == 58 ? PaperSize::Mm58 : PaperSize::Mm80);
    // The reset comes first so that modes left by an earlier job do not affect the page. The feed
    // precedes the cut because the cutter sits beyond the print head and would otherwise cut
    // through the last lines.
    co_return generator.reset() + generator.image(picture) + generator.feed(3) + generator.cut();
}

// The target and network settings are taken by value because the coroutine outlives the caller's
// statement; the dispatcher is a reference and must live until the task ends.
QCoro::Task<Result<bool>> sendRasterTest(PrintDispatch &dispatch, QString target, int paperWidthMm,
                                         PrintNetworkSettings network)
{
    try {
        const QByteArray bytes = co_await rasterTestBytes(paperWidthMm);
        co_return co_await dispatch.sendBytes(
                target, bytes, {.label = PrintCenterTexts::kRasterLabel, .network = network});
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), QString::fromUtf8(error.what())};
    }
}

QString dayStartUtc(const QDateTime &now)
{
    const QDateTime local = now.toLocalTime();
    // The day is the terminal's, not the UTC one: at UTC+5, 02:30 on the 10th has its midnight at
    // 19:00 UTC on the 9th.
    const QDateTime midnight(local.date(), QTime(0, 0), Qt::LocalTime);
    return midnight.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"));
}

QList<QJsonObject> printEventsOf(const QJsonValue &answer)
{
    // toArray() gives an empty array for anything that is not one, so an object without "data" or
    // a null answer ends as an empty list and not as an error.
    const QJsonValue list =
            answer.isObject() ? answer.toObject().value(QStringLiteral("data")) : answer;
    QList<QJsonObject> out;
    for (const QJsonValue &element : list.toArray())
        if (element.isObject())
            out.append(element.toObject());
    return out;
}

QCoro::Task<Result<QList<QJsonObject>>> loadPrintEvents(ApiClient &api, QDateTime now)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), dayStartUtc(now));
    // A single request is made, without paging, so duplicate counts cover just the events in this
    // answer.
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("500"));
    try {
        co_return printEventsOf(co_await api.get(QStringLiteral("/print-events"), query));
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

std::optional<QString> dupKeyOf(const QJsonObject &event)
{
    const QJsonValue orderId = event.value(QStringLiteral("orderId"));
    if (orderId.isUndefined() || orderId.isNull())
        return std::nullopt;
    // Numbers and strings come out alike, so an order id sent as 42 and one sent as "42" share a
    // key. A missing station leaves its place empty, as in "42||RECEIPT", which keeps the parts in
    // position.
    const auto text = [](const QJsonValue &value) {
        return value.isString() ? value.toString() : value.toVariant().toString();
    };
    return text(orderId) + QLatin1Char('|') + text(event.value(QStringLiteral("station")))
            + QLatin1Char('|') + text(event.value(QStringLiteral("docType")));
}

QHash<QString, int> dupCounts(const QList<QJsonObject> &events)
{
    QHash<QString, int> counts;
    // The subscript starts a new key at 0, so keys A, A, B give A = 2 and B = 1. Events without a
    // key are skipped; otherwise unrelated prints without an order would count as repeats of each
    // other.
    for (const QJsonObject &event : events)
        if (const std::optional<QString> key = dupKeyOf(event))
            ++counts[*key];
    return counts;
}

namespace {

// A missing member reads as an empty object, which later yields zeros. An explicit JSON null is
// not "undefined" and therefore throws, like any other wrong type.
QJsonObject objectMember(const QJsonObject &from, const QString &name)
{
    const QJsonValue value = from.value(name);
    if (value.isUndefined())
        return {};
    if (!value.isObject())
        throw std::runtime_error(QStringLiteral("\"%1\" is not an object").arg(name).toStdString());
    return value.toObject();
}

double amountOf(const QJsonObject &from, const QString &name)
{
    const QJsonValue value = from.value(name);
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(parsed) ? parsed : 0.0;
}

qint64 countOf(const QJsonObject &from, const QString &name)
{
    const QJsonValue value = from.value(name);
    if (value.isDouble()) {
        // Fractions are dropped towards zero, 7.9 to 7. The bound keeps the cast to qint64
        // defined, since converting a double outside the integer's range is undefined behaviour;
        // larger values give 0.
        const double number = std::trunc(value.toDouble());
        return std::isfinite(number) && std::abs(number) < 9e15 ? qint64(number) : 0;
    }
    bool ok = false;
    const qint64 parsed = value.toString().trimmed().toLongLong(&ok);
    return ok ? parsed : 0;
}

} // namespace

QList<DayReportRow> dayReportRows(const QJsonValue &answer)
{
    QJsonObject body = answer.toObject();
    // The figures may come wrapped in "data" or bare. An answer that is no object leaves the body
    // empty, and the report then shows zeros.
    if (answer.isObject() && body.contains(QStringLiteral("data")))
        body = objectMember(body, QStringLiteral("data"));
    const QJsonObject metrics = objectMember(body, QStringLiteral("metrics"));
    const QJsonObject counts = objectMember(body, QStringLiteral("counts"));
    // Two decimals are always written, so 1234.5 becomes "1234.50" before the currency suffix.
    const auto amount = [&metrics](const char *name) {
        return QString::number(amountOf(metrics, QLatin1String(name)), 'f', 2)
                + PrintCenterTexts::kCurrencySuffix;
    };
    const auto count = [&counts](const char *name) {
        return QString::number(countOf(counts, QLatin1String(name)));
    };
    const DayReportRow blank{QString(), QString()};
    return {
            {PrintCenterTexts::kRowPaidOrders, count("paidOrders")},
            {PrintCenterTexts::kRowSales, amount("sales")},
            {PrintCenterTexts::kRowAverage, amount("averageCheck")},
            blank,
            {PrintCenterTexts::kRowCash, amount("cashPaid")},
            {PrintCenterTexts::kRowCard, amount("cardPaid")},
            blank,
            {PrintCenterTexts::kRowDiscount, amount("discountTotal")},
            {PrintCenterTexts::kRowVoidCount, count("voidOrders")},
            {PrintCenterTexts::kRowVoidAmount, amount("refundsTotal")},
            {PrintCenterTexts::kRowExpenses, amount("expensesTotal")},
            blank,
            {PrintCenterTexts::kRowProfit, amount("grossProfit")},
    };
}

QCoro::Task<Result<bool>> printDayReport(ApiClient &api, PrintDispatch &dispatch,
                                         PrintLayout layout, QString target, int paperWidthMm,
                                         QDateTime now, PrintNetworkSettings network)
{
    // The try also covers dayReportRows, so a malformed answer ends in a Failure just as a network
    // error does. Sending is the last step: nothing reaches the printer unless the answer was read
    // and the bytes were built.
    try {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("period"), QStringLiteral("today"));
        const QJsonValue answer =
                co_await api.get(QStringLiteral("/manager/dashboard/overview"), query);
        const QList<DayReportRow> rows = dayReportRows(answer);
        const QByteArray bytes = co_await ThermalPrinterService::buildDayReportBytes(
                layout, now, paperWidthMm, rows);
        co_return co_await dispatch.sendBytes(
                target, bytes, {.label = PrintCenterTexts::kReportLabel, .network = network});
    } catch (const std::exception &error) {
        co_return Failure{failureKindOf(error), friendlyMessageOf(error)};
    }
}

} // namespace PrintCenterWork

} // namespace velmora::pos
