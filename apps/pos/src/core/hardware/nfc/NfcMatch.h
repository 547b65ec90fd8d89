#pragma once

#include <QString>

#include <optional>

namespace velmora::pos {

enum class NfcMatchType { staff, customer, unknown };

// Whose card a UID is.
struct NfcMatch
{
    NfcMatchType type = NfcMatchType::unknown;
    std::optional<QString> id; // staff or customer id; absent for unknown

    static NfcMatch staff(const QString &id) { return NfcMatch{NfcMatchType::staff, id}; }
    static NfcMatch customer(const QString &id) { return NfcMatch{NfcMatchType::customer, id}; }
    static NfcMatch unknown() { return NfcMatch{}; }

    bool operator==(const NfcMatch &) const = default;
};

} // namespace velmora::pos
