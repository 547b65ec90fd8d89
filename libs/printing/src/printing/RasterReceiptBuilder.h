#pragma once

#include "EscPosGenerator.h"
#include "PrintDocuments.h"
#include "RasterLine.h"

#include <QByteArray>
#include <QDateTime>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::printing {

// The customer receipt, kitchen and waiter tickets and the cancellation chit
// drawn as pictures (TextRasterizer) with their letters as they are. The
// picture is 576 dots wide for paper wider than 58 mm, else 384; dividers are
// 32 or 24 characters. Printer commands (QR codes, the text rule, feeds, the
// cut) come from a plain generator for the document's paper size (80 mm only
// for exactly 80). The bytes carry no buzzer signal.
class RasterReceiptBuilder
{
public:
    // Unified mode draws the receipt's texts at one size (the total and the
    // headings stand out by weight and capitals only); without emphasis the
    // total and the headings are drawn at normal weight.
    explicit RasterReceiptBuilder(int paperWidthMm, bool unifiedMode = false, bool emphasis = true);

    int paperWidthMm() const { return m_paperWidthMm; }
    int paperWidthPx() const;
    QString divider(QChar ch) const;

    // The clock of the time line on tickets and chits (local time now by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // A kitchen or waiter ticket; the reference line only when asked for.
    QList<RasterLine> buildKotLines(const KotTicket &ticket, bool printReference) const;
    QList<RasterLine> buildCancelChitLines(const CancelChit &chit) const;

    // Reset, the picture of the lines, feed 2 lines, cut.
    QCoro::Task<QByteArray> renderBytes(QList<RasterLine> lines) const;

    // The whole receipt: reset, the logo (its own picture, then a feed), the
    // picture of its main lines, the fiscal block with its QR code, the menu QR
    // code, the feedback QR code (only when a link is given), feed 3 lines and
    // the cut. `layout` gives the header, amount-line and menu-QR switches.
    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptInput input, QString feedbackLabel,
                                              std::optional<QString> feedbackLink,
                                              ReceiptLayout layout = {}) const;

    // The receipt's main lines (what goes into its first picture). `layout`
    // also gives the total's form (double total, font preset) and whether an
    // unpaid receipt is marked.
    QList<RasterLine> receiptLines(const ReceiptInput &input,
                                   const ReceiptLayout &layout = {}) const;

private:
    QString timeText() const;
    // A text line of the receipt at `size`, or at the one size of unified mode.
    RasterLine receiptText(const QString &text, double size, bool bold,
                           RasterLine::Align align) const;

    int m_paperWidthMm;
    bool m_unifiedMode = false;
    bool m_emphasis = true;
    std::function<QDateTime()> m_clock;
};

} // namespace velmora::printing
