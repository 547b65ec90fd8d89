#include "core/utils/ProductSearch.h"

#include <QStringList>

namespace velmora::pos {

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

namespace {
// Where the words of a name end: blanks, "-", "/", ",", "." and brackets.
bool isWordSeparator(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case '-':
    case '/':
    case ',':
    case '.':
    case '(':
    case ')': return true;
    default: return false;
    }
}

bool hasWordSeparator(QStringView text)
{
    for (const QChar c : text) {
        if (isWordSeparator(c))
            return true;
    }
    return false;
}
} // namespace

FoldedProductText foldProductText(const QString &name, const std::optional<QString> &sku,
                                  const std::optional<QString> &barcode)
{
    FoldedProductText folded{azFold(name), {}};
    for (const std::optional<QString> &code : {sku, barcode}) {
        if (code && !code->trimmed().isEmpty())
            folded.codes.append(azFold(*code));
    }
    return folded;
}

int foldedMatchScore(const FoldedProductText &product, const QString &foldedQuery)
{
    const QString &q = foldedQuery;
    if (q.isEmpty())
        return 0;
    const QString &n = product.name;
    for (const QString &code : product.codes) {
        if (code == q)
            return 1000;
    }
    if (n.startsWith(q))
        return 500;
    // Every keystroke scores the whole menu: one search finds where the query
    // occurs, and an occurrence at the start of a word (a run between word
    // separators, so a query holding one never begins a word) is a word match.
    qsizetype at = n.indexOf(q);
    if (at >= 0) {
        if (!hasWordSeparator(q)) {
            for (; at >= 0; at = n.indexOf(q, at + 1)) {
                if (at == 0 || isWordSeparator(n.at(at - 1)))
                    return 300;
            }
        }
        return 150;
    }
    for (const QString &code : product.codes) {
        if (code.contains(q))
            return 100;
    }
    return 0;
}

int productMatchScore(const QString &name, const QString &query, const std::optional<QString> &sku,
                      const std::optional<QString> &barcode)
{
    const QString q = azFold(query.trimmed());
    if (q.isEmpty())
        return 0;
    return foldedMatchScore(foldProductText(name, sku, barcode), q);
}

} // namespace velmora::pos
