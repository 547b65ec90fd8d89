#pragma once

#include "EscPosGenerator.h"
#include "PrintDocuments.h"
#include "PrintLayout.h"
#include "PrinterConfig.h"
#include "RawTcpSender.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::printing {

// One row of the day report: label and value; two empty texts are a spacer.
using DayReportRow = QPair<QString, QString>;

// The terminal's receipt-printer service.
//
// The static builders give the complete bytes of one document in the layout
// they are handed: the raster form (a picture, RasterReceiptBuilder) when its
// raster switch is on, else, or when the raster form fails, the text form
// (ReceiptBuilder), with the buzzer signal in front. A failure of the text
// form reaches the caller.
//
// The instance (`instance()`) keeps the direct network printer of the older
// single-printer setup and prints receipts, kitchen tickets and a test page on
// it in the text form, without journal or retries, in the layout of the
// holder it was made with.
class ThermalPrinterService
{
public:
    // `layout` outlives the service.
    explicit ThermalPrinterService(const PrintLayoutHolder &layout,
                                   RawTcpSender sender = RawTcpSender());

    // The layout this service prints with at this moment (the terminal's, for
    // the terminal's service).
    const PrintLayout &layout() const { return m_layout.current(); }

    static QCoro::Task<QByteArray> buildReceiptBytes(PrintLayout layout, ReceiptInput input,
                                                     int paperWidth);
    static QCoro::Task<QByteArray> buildKotBytes(PrintLayout layout, QList<PrintOrderLine> lines,
                                                 QString stationName, PrintOrder order,
                                                 int paperWidth, bool printReference,
                                                 std::optional<QString> tableLabel,
                                                 std::optional<QString> waiterName);
    // A waiter ticket (from a waiter's handheld): the ticket's own lines, with
    // the waiter source note; `ticket.total` on the cashier's copy.
    static QCoro::Task<QByteArray> buildKotBytesRaw(PrintLayout layout, KotTicket ticket,
                                                    int paperWidth, bool printReference);
    static QCoro::Task<QByteArray> buildCancelChitBytes(PrintLayout layout, CancelChit chit,
                                                        int paperWidth);
    // The end-of-day report; no buzzer signal. Its text form uses the 58 mm
    // geometry only for exactly 58.
    static QCoro::Task<QByteArray> buildDayReportBytes(PrintLayout layout, QDateTime time,
                                                       int paperWidth, QList<DayReportRow> rows);
    static QByteArray dayReportText(const QDateTime &time, int paperWidth,
                                    const QList<DayReportRow> &rows);

    // Replaces the direct network printer.
    void configure(const PrinterConfig &config);
    std::optional<PrinterConfig> config() const { return m_config; }

    // Each prints on the direct network printer: true only when the printer
    // took the whole document; false without a printer or on any failure.
    QCoro::Task<bool> printReceipt(ReceiptInput input);
    QCoro::Task<bool> printKot(QList<PrintOrderLine> lines, QString stationName, PrintOrder order,
                               bool printReference, std::optional<QString> tableLabel,
                               std::optional<QString> waiterName);
    QCoro::Task<bool> testPrint();
    // The test page's document (after ESC @ and FS .).
    static QByteArray testPageBytes(PaperSize paper, const QDateTime &now);

private:
    QCoro::Task<bool> printDirect(QByteArray document, QString what);

    const PrintLayoutHolder &m_layout;
    RawTcpSender m_sender;
    std::optional<PrinterConfig> m_config;
};

} // namespace velmora::printing
