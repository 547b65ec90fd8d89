#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::pos {

// What the settings screens accept before anything is stored: a printer
// target that names no printer this terminal can reach (a typo, "network:" with
// port 70000 that the socket would wrap onto another port, a queue name the
// print service refuses) would print nowhere without a word. Every check gives
// none for an acceptable text, else the message to show under the field, in
// the chosen language.
namespace PrintTargetRules {

inline constexpr int kMaxTargetsPerField = 8;
inline constexpr int kMaxTargetLength = 200;
inline constexpr int kMaxNameLength = 40;
inline constexpr int kMaxTrailingLines = 20;

// The network printer's address: a dotted IPv4 address or a host name, with
// no scheme and no port.
std::optional<QString> checkAddress(const QString &text);
// A whole number 1-65535.
std::optional<QString> checkPort(const QString &text);
// A whole number 0-20.
std::optional<QString> checkTrailingLines(const QString &text);

// One target: "network:HOST[:PORT]"; a print-service queue ("system:NAME",
// "printer:NAME" or the bare name) by the print service's naming rule;
// "usbraw:" and a printer device "lpN" of the USB device folder; "usb:" and
// printable text for the print bridge. A bare IPv4 address is refused with the
// way to write it.
std::optional<QString> checkTarget(const QString &target);
// A field of targets joined by "|": empty is allowed (the field's fallback),
// else at most 8 targets of at most 200 characters, each acceptable.
std::optional<QString> checkTargets(const QString &field);

// A name people type (terminal, station): trimmed at most 40 characters, no
// control characters; blank is allowed.
std::optional<QString> checkName(const QString &name);
// The name of a printer to install into the print service: not blank, a
// name as above, and a queue name the print service takes.
std::optional<QString> checkQueueName(const QString &name);
// Station names as they will be stored (trimmed, a blank one as `blankName`):
// the index of the first name that repeats an earlier one, or none. The
// server's copy keys stations by name, so two of one name would lose one.
std::optional<int> firstRepeatedName(const QStringList &names, const QString &blankName);

} // namespace PrintTargetRules

} // namespace velmora::pos
