#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace velmora::platform {
class ApiClient;
}

namespace velmora::pos {

class SyncServiceInterface;
class WaiterPrinterDeviceService;

// This terminal's printer set-up as the server keeps it, one record per terminal.
struct PrintConfigUpload
{
    QString kitchenTarget;                   // the main kitchen's printer, trimmed
    QList<QPair<QString, QString>> stations; // station name -> printer, only stations with one
    QString deviceName;                      // the terminal's name
    bool waiterAutoprint = false;            // waiter orders print here automatically
};

// Uploads this terminal's printer set-up after it was saved, then compares it
// with every other terminal's: two terminals that both print waiter orders on
// the same printer, with no waiter-printer terminal chosen, would print each
// such order twice. Holds nothing between calls.
class PrintConfigSync
{
public:
    PrintConfigSync(velmora::platform::ApiClient &api, SyncServiceInterface &sync,
                    const WaiterPrinterDeviceService &waiterDevice);

    // The warnings to show, one per other terminal sharing a printer; none
    // also when anything failed (the local save has already happened).
    QCoro::Task<QStringList> pushAndCheckConflicts(PrintConfigUpload upload);

    // The uploaded record's JSON text, members in the order the server reads them.
    static QByteArray uploadBody(const QString &deviceId, const PrintConfigUpload &upload);

private:
    velmora::platform::ApiClient &m_api;
    SyncServiceInterface &m_sync;
    const WaiterPrinterDeviceService &m_waiterDevice;
};

} // namespace velmora::pos
