#pragma once

#include "core/hardware/config/HardwareConfig.h"
#include "core/hardware/config/PrintRoutingConfig.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/RasterLine.h"
#include "printing/ThermalPrinterService.h"
#include "platform/result/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

// The print centre's work over values and long-lived services; its tabs
// take the results.
namespace PrintCenterWork {

inline constexpr int kTabCount = 7;

// The tab to open for the route's "tab" query: 0 when absent or not a whole
// number, else clamped to the tabs there are.
int tabOf(const QUrlQuery &query);

// A printer of this terminal under the name the cashier knows it by.
struct NamedTarget
{
    QString name;
    QString target;
    bool operator==(const NamedTarget &) const = default;
};
// The cash-desk printer, the main kitchen's, then each station's, in that
// order; blank targets and repeats of an earlier target left out.
QList<NamedTarget> namedTargets(const HardwareConfig &config, const PrintRoutingConfig &routing);
// The printers the report target may be picked from: the main printer, the
// kitchen and control printers, the stations'; blanks and repeats left out.
QStringList knownReportTargets(const HardwareConfig &config);

// The raster test page: the lines, and the bytes for a paper width (58 mm
// gives 384 dots and the 58 mm profile, wider 576 dots).
QList<velmora::printing::RasterLine> rasterTestLines();
QCoro::Task<QByteArray> rasterTestBytes(int paperWidthMm);
// Builds and prints the raster test page on `target` (journalled); a failure
// while building or sending is the Failure.
QCoro::Task<velmora::platform::Result<bool>> sendRasterTest(PrintDispatch &dispatch, QString target,
                                                            int paperWidthMm,
                                                            PrintNetworkSettings network);

// Local midnight of `now`'s day in UTC, as "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString dayStartUtc(const QDateTime &now);
// The events of an answer: a list, or an object whose "data" is one;
// elements that are not objects dropped; anything else gives none.
QList<QJsonObject> printEventsOf(const QJsonValue &answer);
// Today's print events of every terminal, as the server keeps them.
QCoro::Task<velmora::platform::Result<QList<QJsonObject>>>
loadPrintEvents(velmora::platform::ApiClient &api, QDateTime now);
// How many loaded events share each "orderId|station|docType" key (events
// without an order have none).
QHash<QString, int> dupCounts(const QList<QJsonObject> &events);
// The key of an event, none without an "orderId".
std::optional<QString> dupKeyOf(const QJsonObject &event);

// The thirteen rows of the day report from the overview's answer. Throws
// std::runtime_error when "data", "metrics" or "counts" is there but not an
// object.
QList<velmora::printing::DayReportRow> dayReportRows(const QJsonValue &answer);
// Fetches today's overview, lays it out in `layout` for the paper width and
// prints it on `target`: true when every printer of it printed.
QCoro::Task<velmora::platform::Result<bool>>
printDayReport(velmora::platform::ApiClient &api, PrintDispatch &dispatch,
               velmora::printing::PrintLayout layout, QString target, int paperWidthMm,
               QDateTime now, PrintNetworkSettings network);

} // namespace PrintCenterWork

} // namespace velmora::pos
