#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::printing {

struct PrintLayoutSettings;

// Plain inputs of the printed documents. The callers fill them from the stored
// order, its lines and payments, the restaurant settings and the fiscal record;
// the layouts read nothing else.

// The fields of an order that the receipt and the kitchen ticket read.
struct PrintOrder
{
    QString id;
    std::optional<QString> orderNumber;
    QString orderType; // "DINE_IN", "TAKEAWAY", "DELIVERY", "EXPRESS", ...
    std::optional<QString> salesChannelName;
    std::optional<QString> notes;
    QDateTime openedAt;
    double subtotal = 0;
    double discountAmount = 0;
    double vatAmount = 0;
    // Charged on top of the lines; both are already in the total.
    double serviceCharge = 0;
    double deliveryFee = 0;
    double totalAmount = 0;
};

// The fields of an order line that the receipt and the kitchen ticket read.
// One component of a combo line as the kitchen cooks it: its product's name
// and how many of it the whole line holds (its quantity in the combo times the
// line's).
struct PrintComboPart
{
    QString name;
    double quantity = 1;
    friend bool operator==(const PrintComboPart &, const PrintComboPart &) = default;
};

struct PrintOrderLine
{
    QString productName;
    double quantity = 1;
    double unitPrice = 0;
    double discountAmount = 0;            // of the whole line
    double totalAmount = 0;               // as stored
    std::optional<QString> modifiersJson; // stored list of chosen modifiers
    std::optional<QString> notes;
    // A combo line's components, read from the combo when laid out; none for
    // a plain line (or a combo no longer stored).
    QList<PrintComboPart> comboParts;
};

struct PrintPayment
{
    QString method; // "CASH", "CARD", ... or a custom code
    double amount = 0;
};

// What the receipt prints of the restaurant settings.
struct ReceiptRestaurant
{
    QString name = QStringLiteral("Velmora");
    std::optional<QString> address;
    std::optional<QString> phone;
    std::optional<QString> vatNumber;
    QString footerMessage = QStringLiteral("Təşəkkür edirik!");
};

// The fiscal record of the sale from the e-kassa service; each field may be
// absent or empty.
struct ReceiptFiscalData
{
    std::optional<QString> fiscalId;
    std::optional<QString> qrUrl;      // public check page of this receipt
    std::optional<QString> taxpayerId; // the taxpayer's VAT number
};

struct ReceiptInput
{
    PrintOrder order;
    QList<PrintOrderLine> lines;
    QList<PrintPayment> payments;
    double tip = 0;
    ReceiptRestaurant restaurant;
    std::optional<QString> tableLabel;
    std::optional<QString> waiterName;
    ReceiptFiscalData fiscal;
};

// Receipt switches of the restaurant settings.
struct ReceiptLayout
{
    QString fontPreset = QStringLiteral("standard"); // or "compact"
    bool showDoubleTotal = true;
    bool showUnpaidStatus = true;
    bool showFeedbackQr = false;
    QString feedbackQrUrl; // "{orderId}" stands for the order id
    QString feedbackQrLabel = QStringLiteral("QR kodu skan et · Rəy bildirin");

    // Header: the logo (a stored picture, base64) and which restaurant lines
    // print; the social links print only with their switch.
    bool showLogo = true;
    std::optional<QString> logoBase64;
    bool showAddress = true;
    bool showPhone = true;
    bool showVatNumber = true;
    bool showSocials = false;
    std::optional<QString> instagram;
    std::optional<QString> facebook;
    std::optional<QString> whatsapp;
    std::optional<QString> tiktok;
    // Amount lines (the total, the delivery fee and the tip always print).
    bool showDiscount = true;
    bool showServiceCharge = true;
    bool showVat = true;
    // The menu QR code, printed when on and its link is not empty.
    bool showQrMenu = false;
    QString qrMenuUrl;
    QString qrMenuLabel = QStringLiteral("QR ilə menyu");

    // The social lines to print ("Instagram: <link>", ...), none when off.
    QStringList socialLines() const;

    bool operator==(const ReceiptLayout &) const = default;
};

// One line of a kitchen document.
struct TicketLine
{
    QList<PrintComboPart> comboParts; // printed under the line, before its modifiers
    QStringList modifiers;
    QString name;
    std::optional<QString> notes;
    double qty = 1;
};

// Kitchen and waiter ticket switches: the restaurant settings, except whether
// the reference line prints, which the caller decides.
struct KotLayout
{
    bool showOrderRef = true;
    bool showOrderType = true;
    bool showUrgentTag = false;
    bool showWaiterName = true;
    QString stationSize = QStringLiteral("standard"); // "compact", "standard", "large"
    QString itemSize = QStringLiteral("standard");
    QString tableSize = QStringLiteral("standard");
    int chefNoteLines = 3;
    bool autoCut = true;

    // The ticket switches of the settings with the caller's reference switch.
    static KotLayout fromSettings(const PrintLayoutSettings &settings, bool showOrderRef);

    bool operator==(const KotLayout &) const = default;
};

// A kitchen ticket, or a waiter ticket (with a source note and, on the
// cashier's copy, a total).
struct KotTicket
{
    QList<TicketLine> lines;
    QString stationName;
    QString referenceText;
    std::optional<QString> note;
    QString orderTypeLabel;
    std::optional<QString> tableLabel; // an empty label still prints
    std::optional<QString> waiterName; // an empty name still prints
    std::optional<QString> sourceNote;
    std::optional<QString> deliverySource;
    std::optional<double> total;
};

struct CancelChit
{
    std::optional<QString> cancelledBy;
    QList<TicketLine> lines;
    QString referenceText;
    std::optional<QString> reason;
    QString stationName;
    std::optional<QString> tableLabel;
    std::optional<QString> waiterName;
};

} // namespace velmora::printing
