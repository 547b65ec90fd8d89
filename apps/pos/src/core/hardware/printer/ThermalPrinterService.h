#pragma once

#include "PrintDocuments.h"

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

// The terminal's receipt-printer service. For now it holds the layout copies;
// the builders and the direct network printer join it with the printing code.
class ThermalPrinterService
{
public:
    static const PrintLayoutSettings &layoutSettings();
    static void setLayoutSettings(const PrintLayoutSettings &settings);
};
