#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::printing {

// The buzzer signal put in front of every receipt, ticket and chit: ESC B 3 3
// (printers of the Xprinter family sound 3 times, duration value 3).
QByteArray xprinterBeep();
QByteArray xprinterBeepFor();

// The language of everything printed: the fixed words on paper are
// Azerbaijani, whatever language the screen shows, so names printed in
// capitals are raised by its rules (i to İ).
inline const QString kPaperLanguage = QStringLiteral("az");

// The printed label of an order type: "DINE_IN" -> "RESTORANDA", "TAKEAWAY" ->
// "AL APAR", "DELIVERY" -> "CATDIRILMA", "EXPRESS" -> "EKSPRES", anything else
// unchanged.
QString kotOrderTypeLabel(const QString &orderType);

// The sales channel's name trimmed and upper-cased when it is not blank, else
// the order-type label.
QString salesTypeLabel(const QString &orderType, const std::optional<QString> &salesChannelName);

// The title of the main kitchen's ticket, also the duplicate-print scope that
// the kitchen send and waiter printing share there.
inline const QString kMainKitchenTitle = QStringLiteral("Əsas Mətbəx");

} // namespace velmora::printing
