/*
 * Builds the ESC/POS bytes of receipts, kitchen and waiter tickets, cancellation chits and day
 * reports, and prints receipts, kitchen tickets and a test page on one network printer. The static
 * builders hand a picture closure and a text closure to one coroutine, which tries the picture
 * when the layout asks for it and falls back to text when it throws. The instance prints skip the
 * picture: they lay out text from the layout holder and pass it to one sending coroutine. That
 * needs a configured printer, so configure has to come first; without it the prints give false.
 */
#include "ThermalPrinterService.h"

#include "PrintLabels.h"
#include "RasterReceiptBuilder.h"
#include "ReceiptBuilder.h"

#include <QLoggingCategory>

#include <exception>
#include <functional>

namespace velmora::printing {

Q_LOGGING_CATEGORY(lcThermal, "velmora.printer.thermal")

namespace {

// An exception_ptr cannot be read directly, so the exception is thrown again here and caught by
// type. The second handler covers thrown values that do not derive from std::exception.
QString failureText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Shared by the static builders and the instance's prints, so both take paper size, unified mode
// and emphasis from the settings in the same way. The day report's text form does not go through
// it.
ReceiptBuilder textBuilder(const PrintLayoutSettings &s, int paperWidth)
{
    return ReceiptBuilder(paperSizeForWidth(paperWidth), s.receiptUnifiedMode, s.receiptEmphasis);
}

enum class Buzzer { first, none };

// The raster form when the switch is on and it works, else the text form,
// with the buzzer signal in front when asked. A failing text form reaches the
// caller. The builders run before this returns, so they may refer to the
// caller's values.
QCoro::Task<QByteArray> rasterOrText(const char *what, bool raster, Buzzer buzzer,
                                     std::function<QCoro::Task<QByteArray>()> picture,
                                     std::function<QByteArray()> text)
{
    // Made before either form is tried, so the picture and the text fallback carry the same
    // signal. Without the buzzer it is empty and adds nothing.
    const QByteArray front = buzzer == Buzzer::first ? xprinterBeep() : QByteArray();
    if (raster) {
        // Kept beyond the handler so that the warning and the text form run outside the catch
        // block.
        std::exception_ptr failure;
        try {
            // A failure inside the picture coroutine surfaces at this await, which is why it
            // stands inside the try. Only a throw leads to the text form; an empty result counts
            // as success. The picture lambda's captures live in the lambda object, which the
            // std::function parameter keeps alive across the await.
            const QByteArray bytes = co_await picture();
            co_return front + bytes;
        } catch (...) {
            failure = std::current_exception();
        }
        qCWarning(lcThermal).nospace()
                << "raster " << what << " failed, printing text: " << failureText(failure);
    }
    // Reached with the raster switch off or after a failed picture. Nothing catches here, so an
    // exception from the text form goes to the caller.
    co_return front + text();
}
} // namespace

ThermalPrinterService::ThermalPrinterService(const PrintLayoutHolder &layout, RawTcpSender sender)
    : m_layout(layout)
    , m_sender(std::move(sender))
{
}

QCoro::Task<QByteArray> ThermalPrinterService::buildReceiptBytes(PrintLayout layout,
                                                                 ReceiptInput input, int paperWidth)
{
    // Refers to this coroutine's own copy of the layout, which lives until the coroutine ends, so
    // the lambdas below can capture by reference across the awaits.
    const PrintLayoutSettings &settings = layout.settings;
    co_return co_await rasterOrText(
            "receipt", layout.raster, Buzzer::first,
            [&]() -> QCoro::Task<QByteArray> {
                // Stays unset when the switch is off. When it is on, the trimmed setting is passed
                // even if blank, so the raster builder then gets an empty string, not an unset
                // link.
                std::optional<QString> feedbackLink;
                if (settings.receipt.showFeedbackQr)
                    feedbackLink = settings.receipt.feedbackQrUrl.trimmed();
                co_return co_await RasterReceiptBuilder(paperWidth, settings.receiptUnifiedMode,
                                                        settings.receiptEmphasis)
                        .buildReceiptBytes(input, settings.receipt.feedbackQrLabel, feedbackLink,
                                           settings.receipt);
            },
            [&] { return textBuilder(settings, paperWidth).build(input, settings.receipt); });
}

QCoro::Task<QByteArray> ThermalPrinterService::buildKotBytes(PrintLayout layout,
                                                             QList<PrintOrderLine> lines,
                                                             QString stationName, PrintOrder order,
                                                             int paperWidth, bool printReference,
                                                             std::optional<QString> tableLabel,
                                                             std::optional<QString> waiterName)
{
    co_return co_await rasterOrText(
            "kitchen ticket", layout.raster, Buzzer::first,
            [&]() -> QCoro::Task<QByteArray> {
                // The raster form needs a finished ticket, so it is put together here from the
                // order; the text form hands the same order and lines to buildKot. A new ticket
                // field has to be considered on both paths.
                KotTicket ticket;
                for (const PrintOrderLine &line : lines)
                    ticket.lines.append(ReceiptBuilder::toKotLine(line));
                ticket.stationName = stationName;
                ticket.referenceText = ReceiptBuilder::kotReference(order);
                ticket.note = ReceiptBuilder::stripSourcePrefix(order.notes);
                ticket.orderTypeLabel = salesTypeLabel(order.orderType, order.salesChannelName);
                ticket.tableLabel = tableLabel;
                ticket.waiterName = waiterName;
                // Works on the untouched notes, not on the result of stripSourcePrefix kept in
                // ticket.note.
                ticket.deliverySource = ReceiptBuilder::detectDeliverySource(order.notes);
                // Made with the width alone; unified mode and emphasis are handed only to the text
                // form here.
                const RasterReceiptBuilder raster(paperWidth);
                co_return co_await raster.renderBytes(raster.buildKotLines(ticket, printReference));
            },
            [&] {
                return textBuilder(layout.settings, paperWidth)
                        .buildKot(lines, stationName, order,
                                  KotLayout::fromSettings(layout.settings, printReference),
                                  tableLabel, waiterName);
            });
}

QCoro::Task<QByteArray> ThermalPrinterService::buildKotBytesRaw(PrintLayout layout,
                                                                KotTicket ticket, int paperWidth,
                                                                bool printReference)
{
    // Set on the coroutine's own copy before either form is built, so both carry it. It replaces
    // whatever note the caller had put there.
    ticket.sourceNote = ReceiptBuilder::waiterSourceNote();
    co_return co_await rasterOrText(
            "waiter ticket", layout.raster, Buzzer::first,
            [&]() -> QCoro::Task<QByteArray> {
                const RasterReceiptBuilder raster(paperWidth);
                co_return co_await raster.renderBytes(raster.buildKotLines(ticket, printReference));
            },
            [&] {
                return textBuilder(layout.settings, paperWidth)
                        .buildKotRaw(ticket,
                                     KotLayout::fromSettings(layout.settings, printReference));
            });
}

QCoro::Task<QByteArray> ThermalPrinterService::buildCancelChitBytes(PrintLayout layout,
                                                                    CancelChit chit, int paperWidth)
{
    co_return co_await rasterOrText(
            "cancellation chit", layout.raster, Buzzer::first,
            [&]() -> QCoro::Task<QByteArray> {
                const RasterReceiptBuilder raster(paperWidth);
                co_return co_await raster.renderBytes(raster.buildCancelChitLines(chit));
            },
            [&] { return textBuilder(layout.settings, paperWidth).buildCancelChitRaw(chit); });
}

QCoro::Task<QByteArray> ThermalPrinterService::buildDayReportBytes(PrintLayout layout,
                                                                   QDateTime time, int paperWidth,
                                                                   QList<DayReportRow> rows)
{
    // The one document built without the buzzer signal, in its raster form as well as in the text
    // fallback.
    co_return co_await rasterOrText(
            "day report", layout.raster, Buzzer::none,
            [&]() -> QCoro::Task<QByteArray> {
                const QString date = time.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
                const RasterReceiptBuilder raster(paperWidth);
                using Align = RasterLine::Align;
                // One line used both above and below the rows. The number in a RasterLine is its
                // font size: TextRasterizer gives each row 1.15 times that, so the title at 40
                // takes 46 dots per row.
                const RasterLine rule{raster.divider(QLatin1Char('=')), 20, false, Align::Center};
                QList<RasterLine> lines;
                lines << RasterLine{QStringLiteral("GÜN SONU HESABATI"), 40, true, Align::Center};
                lines << RasterLine{date, 26, false, Align::Left};
                lines << rule;
                for (const DayReportRow &row : rows) {
                    // Only a row with both texts empty is a spacer. A row with just a value still
                    // prints its colon, so an empty label with "5" gives ":  5".
                    if (row.first.isEmpty() && row.second.isEmpty())
                        lines << RasterLine::blank();
                    else
                        lines << RasterLine{row.first + QStringLiteral(":  ") + row.second, 30,
                                            false, Align::Left};
                }
                lines << rule;
                co_return co_await raster.renderBytes(lines);
            },
            [&] { return dayReportText(time, paperWidth, rows); });
}

QByteArray ThermalPrinterService::dayReportText(const QDateTime &time, int paperWidth,
                                                const QList<DayReportRow> &rows)
{
    AsciiGenerator g(paperWidth == 58 ? PaperSize::Mm58 : PaperSize::Mm80);
    PrintStyle title;
    title.bold = true;
    title.align = PrintAlign::Center;
    title.width = 2;
    title.height = 2;
    PrintStyle centre;
    centre.align = PrintAlign::Center;

    // This document starts with its own reset because it is returned complete; the test page
    // leaves that to printDirect.
    QByteArray out = g.reset();
    out += g.text(QStringLiteral("GÜN SONU HESABATI"), title);
    out += g.text(time.toString(QStringLiteral("dd.MM.yyyy HH:mm")), centre);
    out += g.rule(QLatin1Char('='));
    // Characters per line for the dotted rows: 58 gives 32 and 80 gives 48.
    const int lineWidth = paperWidth > 58 ? 48 : 32;
    for (const DayReportRow &row : rows) {
        if (row.first.isEmpty() && row.second.isEmpty()) {
            out += g.feed(1);
            continue;
        }
        // Characters as written, before the letters are made ASCII.
        const int dots =
                lineWidth - int(row.first.toUcs4().size()) - int(row.second.toUcs4().size()) - 2;
        // The 2 taken off above is for the blanks around the dots. On 32 characters, a label of 5
        // and a value of 6 leave 19 dots, and 5 + 1 + 19 + 1 + 6 fills the line exactly. Texts of
        // 30 together leave no dots and are joined by one blank; longer ones are joined the same
        // way, uncut.
        const QString text = dots > 0 ? row.first + QLatin1Char(' ')
                        + QString(dots, QLatin1Char('.')) + QLatin1Char(' ') + row.second
                                      : row.first + QLatin1Char(' ') + row.second;
        out += g.text(text);
    }
    out += g.rule(QLatin1Char('='));
    out += g.feed(3);
    out += g.cut();
    return out;
}

void ThermalPrinterService::configure(const PrinterConfig &config)
{
    // Stored unchecked; the port range is tested at each print, in printDirect.
    m_config = config;
}

QByteArray ThermalPrinterService::testPageBytes(PaperSize paper, const QDateTime &now)
{
    AsciiGenerator g(paper);
    PrintStyle title;
    title.bold = true;
    title.align = PrintAlign::Center;
    title.height = 2;
    QByteArray out = g.text(QStringLiteral("Velmora — TEST ÇEK"), title);
    out += g.feed(1);
    out += g.text(QStringLiteral("Printer işləyir!"));
    out += g.text(QStringLiteral("Tarix: ")
                  + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    out += g.feed(2);
    out += g.cut();
    return out;
}

QCoro::Task<bool> ThermalPrinterService::printReceipt(ReceiptInput input)
{
    if (!m_config)
        co_return false;
    const int paperWidth = m_config->paperWidth;
    QByteArray document;
    try {
        // Receipts on the direct printer go out without the waiter's name. The input is this
        // coroutine's own copy, so the caller's is untouched.
        input.waiterName.reset();
        // Read at each print, so a changed layout applies from the next document on. The reference
        // is used only before the await below, when the bytes are already complete.
        const PrintLayoutSettings &settings = m_layout.current().settings;
        ReceiptBuilder builder = textBuilder(settings, paperWidth);
        document = xprinterBeep() + builder.build(input, settings.receipt);
    } catch (const std::exception &e) {
        qCWarning(lcThermal) << "receipt could not be laid out:" << e.what();
        co_return false;
    }
    co_return co_await printDirect(document, QStringLiteral("receipt"));
}

QCoro::Task<bool> ThermalPrinterService::printKot(QList<PrintOrderLine> lines, QString stationName,
                                                  PrintOrder order, bool printReference,
                                                  std::optional<QString> tableLabel,
                                                  std::optional<QString> waiterName)
{
    if (!m_config)
        co_return false;
    QByteArray document;
    try {
        // Only the layout step is guarded by this try; sending failures are reported by
        // printDirect through its result.
        const PrintLayoutSettings &settings = m_layout.current().settings;
        ReceiptBuilder builder = textBuilder(settings, m_config->paperWidth);
        document = xprinterBeep()
                + builder.buildKot(lines, stationName, order,
                                   KotLayout::fromSettings(settings, printReference), tableLabel,
                                   waiterName);
    } catch (const std::exception &e) {
        qCWarning(lcThermal) << "kitchen ticket could not be laid out:" << e.what();
        co_return false;
    }
    co_return co_await printDirect(document, QStringLiteral("kitchen ticket"));
}

QCoro::Task<bool> ThermalPrinterService::testPrint()
{
    if (!m_config)
        co_return false;
    co_return co_await printDirect(
            testPageBytes(paperSizeForWidth(m_config->paperWidth), QDateTime::currentDateTime()),
            QStringLiteral("test page"));
}

QCoro::Task<bool> ThermalPrinterService::printDirect(QByteArray document, QString what)
{
    // Callers have checked that a printer is set. The copy keeps host and port the same for the
    // send and its warning, even if configure runs while the send is waiting.
    const PrinterConfig config = *m_config;
    // Tested before the cast to quint16, which would wrap: 70000 would become port 4464.
    if (config.port < 1 || config.port > 65535) {
        qCWarning(lcThermal) << what << "not printed: port out of range" << config.port;
        co_return false;
    }
    // Reset, cancel double-byte character mode, the document.
    const QByteArray bytes = QByteArray("\x1B\x40\x1C\x2E", 4) + document;
    // One attempt, with no retry here. The sender is a member, so the service has to stay alive
    // until the send ends.
    const RawTcpSender::Result result =
            co_await m_sender.send(config.host, quint16(config.port), bytes);
    if (!result)
        qCWarning(lcThermal) << what << "not printed on" << config.host << config.port << ":"
                             << result.error;
    co_return result.ok;
}

} // namespace velmora::printing
