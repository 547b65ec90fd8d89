#pragma once

#include "EscPosGenerator.h"
#include "PrintDocuments.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::printing {

// Lays out the text documents (customer receipt, kitchen and waiter tickets,
// cancellation chit) line by line through an AsciiGenerator. One builder per
// document: the generator remembers the style it last sent.
//
// Layout switches: unified mode prints the role lines at normal size; emphasis
// prints item and soft lines bold. The returned bytes carry neither the printer
// reset nor the buzzer signal (the printing path adds both).
class ReceiptBuilder
{
public:
    ReceiptBuilder(PaperSize paper, bool unifiedMode, bool emphasis);

    EscPosGenerator &generator() { return *m_generator; }
    bool unifiedMode() const { return m_unifiedMode; }
    bool emphasis() const { return m_emphasis; }

    // The clock of the time line on tickets and chits (local time now by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Style roles.
    PrintStyle item(PrintAlign align = PrintAlign::Left) const;
    PrintStyle soft(PrintAlign align = PrintAlign::Left) const;
    PrintStyle hero(PrintAlign align = PrintAlign::Left, bool reverse = false) const;

    // The customer receipt.
    QByteArray build(const ReceiptInput &input, const ReceiptLayout &layout);

    // A kitchen ticket of an order's lines for one station.
    QByteArray buildKot(const QList<PrintOrderLine> &lines, const QString &stationName,
                        const PrintOrder &order, const KotLayout &layout,
                        const std::optional<QString> &tableLabel,
                        const std::optional<QString> &waiterName);
    // A kitchen or waiter ticket from ready ticket lines.
    QByteArray buildKotRaw(const KotTicket &ticket, const KotLayout &layout);
    // The chit that tells a station not to prepare a deleted line. Always cut.
    QByteArray buildCancelChitRaw(const CancelChit &chit);

    // "  + name", and "  " + price with two decimals when the price is above 0.
    // The price may be a number or a text; what does not read as a number is 0.
    static QString modifierLine(const std::optional<QString> &name, const QJsonValue &price);
    static QString paymentLabel(const QString &method);

    // "WOLT", "BOLT FOOD" or "YANDEX EDA" when the note starts with the
    // platform's tag (case-sensitive), else none.
    static std::optional<QString> detectDeliverySource(const std::optional<QString> &note);
    // The note without its platform tag, trimmed; none when nothing is left.
    static std::optional<QString> stripSourcePrefix(const std::optional<QString> &note);

    // "KOT #" and the order number, else the first six characters of the id
    // (the whole id when it is shorter).
    static QString kotReference(const PrintOrder &order);
    static TicketLine toKotLine(const PrintOrderLine &line);

    // The source note of a ticket sent from the waiter's handheld.
    static QString waiterSourceNote();

private:
    QByteArray rowOf(const QString &left, int leftWidth, const PrintStyle &leftStyle,
                     const QString &right, int rightWidth, const PrintStyle &rightStyle);

    std::unique_ptr<EscPosGenerator> m_generator;
    bool m_unifiedMode;
    bool m_emphasis;
    std::function<QDateTime()> m_clock;
};

} // namespace velmora::printing
