/*
 * Checks the texts typed into printer settings and turns the first problem found into a translated
 * message. checkTargets splits a field and passes each piece to checkTarget, which picks a rule by
 * prefix: network address, raw USB device node, bridge reference or queue name. The single-value
 * checks for address, port and names share the same helpers, so an address or port typed alone
 * meets the same rules as one inside a target. The checks look at the text only and contact no
 * printer.
 */
#include "core/hardware/printer/PrintTargetRules.h"

#include "printing/CupsPrinterState.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrinterDiscovery.h"
#include "printing/UsbRawPrinter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/set.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

using namespace velmora::platform;
using namespace velmora::printing;

namespace velmora::pos {

namespace {

// Matched case-sensitively and with the colon, so "usbraw:" is never taken for "usb:", and
// "Network:x" falls through to the queue-name rule.
const QString kRuleNetwork = QStringLiteral("network:");
const QString kRuleSystem = QStringLiteral("system:");
const QString kRulePrinter = QStringLiteral("printer:");
const QString kRuleUsbRaw = QStringLiteral("usbraw:");
const QString kRuleUsb = QStringLiteral("usb:");

// A whole decimal number in [low, high]; no sign, no blanks.
bool wholeNumberIn(const QString &text, int low, int high)
{
    // Six digits at most keep toInt() from overflowing, and leading zeros pass: "0080" is 80.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const int value = text.toInt();
    return value >= low && value <= high;
}

bool allDigits(const QString &text)
{
    return !text.isEmpty()
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

// A host name of letters, digits and hyphens in dot-separated labels, or a
// dotted IPv4 address; a text of numbers and dots must be a valid address
// ("192.168.1.300" is no host).
bool isHost(const QString &text)
{
    if (PrinterDiscovery::isDottedIpv4(text))
        return true;
    if (text.isEmpty() || text.size() > 253)
        return false;
    // One label is 1 to 63 characters, 1 + 61 + 1, with no hyphen at either end. An empty label
    // fails, so "a..b" and "host." are refused.
    static const QRegularExpression label(
            QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = text.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return !std::all_of(labels.cbegin(), labels.cend(), allDigits);
}

bool hasControlCharacter(const QString &text)
{
    // Format characters such as zero-width marks are invisible on screen but make two texts
    // differ. The line and paragraph separators have Unicode categories of their own, so they are
    // named one by one.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

bool isPrintableText(const QString &text)
{
    return !text.trimmed().isEmpty() && !hasControlCharacter(text);
}

std::optional<QString> checkNetworkTarget(const QString &rest)
{
    // Splits at the first colon, so "host:9100:1" leaves "9100:1" as the port and is refused.
    // "host:" is refused as well: a port may be left out with its colon, but not left empty.
    const int colon = rest.indexOf(QLatin1Char(':'));
    const QString host = colon < 0 ? rest : rest.left(colon);
    const bool portAcceptable = colon < 0 || wholeNumberIn(rest.mid(colon + 1), 1, 65535);
    if (!isHost(host) || !portAcceptable)
        return t(tr::setTargetErrNetwork);
    return std::nullopt;
}

std::optional<QString> checkQueueTarget(const QString &name)
{
    if (!isCupsQueueName(name))
        return t(tr::setTargetErrQueue);
    return std::nullopt;
}

// Only a printer device node "lpN" directly in the USB device folder.
std::optional<QString> checkUsbRawTarget(const QString &path)
{
    static const QRegularExpression node(QStringLiteral("^lp[0-9]{1,6}$"));
    // cleanPath drops a trailing slash, so the folder compares equal to the part of the path
    // before its last slash. The path itself is compared as typed, so a detour through ".." does
    // not match.
    const QString folder = QDir::cleanPath(UsbRawPrinter::roots().deviceFolder);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const bool acceptable =
            slash > 0 && path.left(slash) == folder && node.match(path.mid(slash + 1)).hasMatch();
    if (!acceptable)
        return t(tr::setTargetErrUsbRaw).arg(folder + QStringLiteral("/lp0"));
    return std::nullopt;
}

} // namespace

namespace PrintTargetRules {

std::optional<QString> checkAddress(const QString &text)
{
    if (!isHost(text.trimmed()))
        return t(tr::setTargetErrAddress);
    return std::nullopt;
}

std::optional<QString> checkPort(const QString &text)
{
    if (!wholeNumberIn(text.trimmed(), 1, 65535))
        return t(tr::setTargetErrPort);
    return std::nullopt;
}

std::optional<QString> checkTrailingLines(const QString &text)
{
    if (!wholeNumberIn(text.trimmed(), 0, kMaxTrailingLines))
        return t(tr::setTargetErrTrailing);
    return std::nullopt;
}

std::optional<QString> checkTarget(const QString &target)
{
    // Only the ends of the whole target are trimmed; blanks right after a prefix stay in the text
    // that the rule sees.
    const QString text = target.trimmed();
    if (text.isEmpty())
        return t(tr::setTargetErrQueue);
    if (text.size() > kMaxTargetLength)
        return t(tr::setTargetErrTooLong).arg(kMaxTargetLength);
    if (text.startsWith(kRuleNetwork))
        return checkNetworkTarget(text.mid(kRuleNetwork.size()));
    if (text.startsWith(kRuleUsbRaw))
        return checkUsbRawTarget(text.mid(kRuleUsbRaw.size()));
    if (text.startsWith(kRuleUsb)) {
        // Only blank text and control characters are refused; whether the bridge knows such a
        // printer is not asked.
        if (!isPrintableText(text.mid(kRuleUsb.size())))
            return t(tr::setTargetErrUsb);
        return std::nullopt;
    }
    if (text.startsWith(kRuleSystem))
        return checkQueueTarget(text.mid(kRuleSystem.size()));
    if (text.startsWith(kRulePrinter))
        return checkQueueTarget(text.mid(kRulePrinter.size()));
    // A bare address would become a queue of that name and print nowhere.
    if (PrinterDiscovery::isDottedIpv4(text))
        return t(tr::setTargetErrBareIp).arg(kRuleNetwork + text + QStringLiteral(":9100"));
    return checkQueueTarget(text);
}

std::optional<QString> checkTargets(const QString &field)
{
    // Empty pieces are already dropped, so "a||b" counts as two targets and a field of bars alone
    // is accepted like an empty one.
    const QStringList targets = PrintDispatch::splitTargets(field);
    if (targets.size() > kMaxTargetsPerField)
        return t(tr::setTargetErrTooMany).arg(kMaxTargetsPerField);
    for (const QString &target : targets) {
        if (auto error = checkTarget(target))
            return error;
    }
    return std::nullopt;
}

std::optional<QString> checkName(const QString &name)
{
    // Trimming comes first, so a line break at the end is dropped and not reported. The length
    // counts UTF-16 units, so an emoji outside the basic plane takes at least two of the 40.
    const QString text = name.trimmed();
    if (hasControlCharacter(text))
        return t(tr::setTargetErrNameControl);
    if (text.size() > kMaxNameLength)
        return t(tr::setTargetErrNameLength).arg(kMaxNameLength);
    return std::nullopt;
}

std::optional<QString> checkQueueName(const QString &name)
{
    const QString text = name.trimmed();
    // Tested here because checkName accepts a blank name. checkName then runs before the queue
    // rule, so a control character or excess length gets its own message.
    if (text.isEmpty())
        return t(tr::setTargetErrQueue);
    if (auto error = checkName(text))
        return error;
    return checkQueueTarget(text);
}

std::optional<int> firstRepeatedName(const QStringList &names, const QString &blankName)
{
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString trimmed = names.at(i).trimmed();
        // Compares what will be stored: with blankName "Station", the names "Bar", " " and
        // "Station" return 2, since the blank one already took that name. Case counts, so "bar"
        // and "Bar" differ.
        const QString stored = trimmed.isEmpty() ? blankName : trimmed;
        if (seen.contains(stored))
            return i;
        seen.insert(stored);
    }
    return std::nullopt;
}

} // namespace PrintTargetRules

} // namespace velmora::pos
