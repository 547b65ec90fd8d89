#pragma once

#include <QString>

// Copies of the restaurant settings that the receipt and kitchen-ticket text
// builders read at every print. Only the settings service writes them (after
// the settings load and after every change).
struct PrintLayoutSettings
{
    bool receiptEmphasis = true; // false only when the setting is "normal"
    bool receiptUnifiedMode = false;
    bool receiptShowUnpaidStatus = true;
    bool receiptShowDoubleTotal = true;
    QString receiptFontPreset = QStringLiteral("standard");
    bool receiptShowFeedbackQr = false;
    QString receiptFeedbackQrUrl;
    QString receiptFeedbackQrLabel = QStringLiteral("QR kodu skan et · Rəy bildirin");
    QString kotStationSize = QStringLiteral("standard");
    QString kotItemSize = QStringLiteral("standard");
    QString kotTableSize = QStringLiteral("standard");
    bool kotShowOrderType = true;
    bool kotShowWaiterName = true;
    int kotChefNoteLines = 3;
    bool kotAutoCut = true;
    bool kotShowUrgentTag = false;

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
