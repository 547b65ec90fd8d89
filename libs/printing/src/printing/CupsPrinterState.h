#pragma once

#include <QString>
#include <QStringList>

namespace velmora::printing {

// The status bits of `WinPrinterStatus` for a CUPS queue, from its IPP
// "printer-state" (3 idle, 4 processing, 5 stopped) and its
// "printer-state-reasons" keywords. A reason counts whatever its severity
// suffix ("-report", "-warning", "-error"); any "-error" reason also sets the
// error bit. Reasons without a bit of their own give nothing.
int cupsStatusBits(int printerState, const QStringList &reasons);

// Whether `name` can be the name of a CUPS queue at all: lpadmin's rule, no
// blanks, control characters, "/", "\", "#", "?", "'", '"' or "@", and at most
// 127 bytes; any other name is never sent to the print service.
bool isCupsQueueName(const QString &name);

} // namespace velmora::printing
