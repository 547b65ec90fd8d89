#include "core/utils/ProductSearch.h"

#include <QRegularExpression>
#include <QStringList>

QString azFold(const QString &text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x0259:
        case 0x018F: folded += QLatin1Char('e'); break; // ə Ə
        case 0x0131:
        case 0x0049:
        case 0x0130: folded += QLatin1Char('i'); break; // ı I İ
        case 0x00F6:
        case 0x00D6: folded += QLatin1Char('o'); break; // ö Ö
        case 0x00FC:
        case 0x00DC: folded += QLatin1Char('u'); break; // ü Ü
        case 0x00E7:
        case 0x00C7: folded += QLatin1Char('c'); break; // ç Ç
        case 0x015F:
        case 0x015E: folded += QLatin1Char('s'); break; // ş Ş
        case 0x011F:
        case 0x011E: folded += QLatin1Char('g'); break; // ğ Ğ
        case 0x0307: break; // combining dot above (what "İ" leaves when decomposed)
        default: folded += c.toLower(); break;
        }
    }
    return folded;
}

int productMatchScore(const QString &name, const QString &query, const std::optional<QString> &sku,
                      const std::optional<QString> &barcode)
{
    const QString q = azFold(query.trimmed());
    if (q.isEmpty())
        return 0;
    const QString n = azFold(name);
    QStringList codes;
    for (const std::optional<QString> &code : {sku, barcode}) {
        if (code && !code->trimmed().isEmpty())
            codes.append(azFold(*code));
    }

    for (const QString &code : codes) {
        if (code == q)
            return 1000;
    }
    if (n.startsWith(q))
        return 500;
    static const QRegularExpression separators(QStringLiteral("[\\s\\-/,.()]+"));
    const QStringList words = n.split(separators, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        if (word.startsWith(q))
            return 300;
    }
    if (n.contains(q))
        return 150;
    for (const QString &code : codes) {
        if (code.contains(q))
            return 100;
    }
    return 0;
}
