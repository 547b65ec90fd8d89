#pragma once

#include "PrintDocuments.h"

namespace velmora::printing {

// What the receipt and kitchen-ticket builders read of the restaurant
// settings. The settings service makes it with SettingsService::printLayoutOf
// (after the settings load and after every change).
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

// Everything of the terminal's settings a document's bytes depend on: the
// layout switches and the hardware configuration's raster switch (documents
// as pictures; off by default). The builders take it as a value, so a
// document prints with the layout current when it was started.
struct PrintLayout
{
    PrintLayoutSettings settings;
    bool raster = false;

    bool operator==(const PrintLayout &) const = default;
};

// The terminal's current print layout. One is owned by the services' owner
// and handed through the constructors: the settings service writes the layout
// switches, the hardware configuration the raster switch, and whoever builds a
// document reads `current()` at that moment, so a change reaches the very
// next print. Tests make their own, so no test leaves a layout behind for the
// next one.
class PrintLayoutHolder
{
public:
    const PrintLayout &current() const { return m_current; }
    void setSettings(const PrintLayoutSettings &settings) { m_current.settings = settings; }
    void setRaster(bool on) { m_current.raster = on; }

private:
    PrintLayout m_current;
};

} // namespace velmora::printing
