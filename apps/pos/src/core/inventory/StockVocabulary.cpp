/*
 * Holds the fixed unit, icon and colour choices of the stock dialogs and turns a stored colour
 * text into a colour value. Each list is a function-local static, built on the first call and
 * handed out by const reference, so no order of calls is needed.
 */
#include "core/inventory/StockVocabulary.h"

#include "core/inventory/StockRecords.h"

namespace velmora::pos {

const QStringList &StockVocabulary::setupUnits()
{
    // The default unit leads the list and comes from defaultStockUnit(), so the choice here cannot
    // drift from the default used elsewhere.
    static const QStringList units{defaultStockUnit(), QStringLiteral("kq"), QStringLiteral("litr"),
                                   QStringLiteral("qutu")};
    return units;
}

const QStringList &StockVocabulary::productUnits()
{
    static const QStringList units{defaultStockUnit(),     QStringLiteral("kq"),
                                   QStringLiteral("q"),    QStringLiteral("litr"),
                                   QStringLiteral("ml"),   QStringLiteral("paket"),
                                   QStringLiteral("qutu"), QStringLiteral("bağ")};
    return units;
}

const QStringList &StockVocabulary::categoryIcons()
{
    static const QStringList icons{
            QStringLiteral("📦"), QStringLiteral("🥘"), QStringLiteral("🍅"), QStringLiteral("🧅"),
            QStringLiteral("🥩"), QStringLiteral("🐟"), QStringLiteral("🥬"), QStringLiteral("🌶️"),
            QStringLiteral("🥛"), QStringLiteral("🧂"), QStringLiteral("🧹"), QStringLiteral("🧴"),
            QStringLiteral("🍷"), QStringLiteral("🍶"), QStringLiteral("☕"), QStringLiteral("🍞")};
    return icons;
}

const QStringList &StockVocabulary::categoryColours()
{
    static const QStringList colours{QStringLiteral("#14B8A6"), QStringLiteral("#0EA5E9"),
                                     QStringLiteral("#3B82F6"), QStringLiteral("#8B5CF6"),
                                     QStringLiteral("#EC4899"), QStringLiteral("#F43F5E"),
                                     QStringLiteral("#EAB308"), QStringLiteral("#22C55E")};
    return colours;
}

std::optional<QRgb> StockVocabulary::colourOf(const QString &stored)
{
    QString digits = stored;
    // "#14B8A6" and "14B8A6" both leave six digits; a short form such as "#FFF" leaves three and
    // gives none.
    digits.remove(QLatin1Char('#'));
    if (digits.size() != 6)
        return std::nullopt;
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // The parsed number has zero in its top byte, which as a QRgb means fully transparent.
    // Rebuilding it sets alpha to 255: 14B8A6 becomes FF14B8A6.
    return qRgb(qRed(value), qGreen(value), qBlue(value));
}

} // namespace velmora::pos
