#pragma once

#include "EscPosGenerator.h"
#include "PrintDocuments.h"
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

// What the receipt and kitchen-ticket builders read of the restaurant settings
// at every print. Only the settings service writes it, with
// SettingsService::printLayoutOf (after the settings load and after every
// change).
struct PrintLayoutSettings
{
    bool receiptEmphasis = true; // false only when the setting is "normal"
    bool receiptUnifiedMode = false;
    ReceiptLayout receipt;
    // The ticket switches but whether the reference line prints: that stays
    // at its default here, whoever prints passes it (KotLayout::fromSettings).
    KotLayout kot;

    // The range of the chef-note lines setting: the settings service refuses
    // any other count and the kitchen ticket never prints more.
    static constexpr int kMinChefNoteLines = 0;
    static constexpr int kMaxChefNoteLines = 10;

    bool operator==(const PrintLayoutSettings &) const = default;
};

// One row of the day report: label and value; two empty texts are a spacer.
using DayReportRow = QPair<QString, QString>;

// The terminal's receipt-printer service.
//
// The static builders give the complete bytes of one document: the raster form
// (a picture, RasterReceiptBuilder) when the raster switch is on, else, or
// when the raster form fails, the text form (ReceiptBuilder), with the buzzer
// signal in front. A failure of the text form reaches the caller.
//
// The instance (`instance()`) keeps the direct network printer of the older
// single-printer setup and prints receipts, kitchen tickets and a test page on
// it in the text form, without journal or retries.
class ThermalPrinterService
{
public:
    // The terminal's (defined with the terminal's services).
    static ThermalPrinterService &instance();

    explicit ThermalPrinterService(RawTcpSender sender = RawTcpSender());

    static const PrintLayoutSettings &layoutSettings();
    static void setLayoutSettings(const PrintLayoutSettings &settings);
    // The copy of the hardware configuration's raster switch (off by default).
    static bool rasterPrinting();
    static void setRasterPrinting(bool on);

    static QCoro::Task<QByteArray> buildReceiptBytes(ReceiptInput input, int paperWidth);
    static QCoro::Task<QByteArray> buildKotBytes(QList<PrintOrderLine> lines, QString stationName,
                                                 PrintOrder order, int paperWidth,
                                                 bool printReference,
                                                 std::optional<QString> tableLabel,
                                                 std::optional<QString> waiterName);
    // A waiter ticket (from a waiter's handheld): the ticket's own lines, with
    // the waiter source note; `ticket.total` on the cashier's copy.
    static QCoro::Task<QByteArray> buildKotBytesRaw(KotTicket ticket, int paperWidth,
                                                    bool printReference);
    static QCoro::Task<QByteArray> buildCancelChitBytes(CancelChit chit, int paperWidth);
    // The end-of-day report; no buzzer signal. Its text form uses the 58 mm
    // geometry only for exactly 58.
    static QCoro::Task<QByteArray> buildDayReportBytes(QDateTime time, int paperWidth,
                                                       QList<DayReportRow> rows);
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

    RawTcpSender m_sender;
    std::optional<PrinterConfig> m_config;
};
