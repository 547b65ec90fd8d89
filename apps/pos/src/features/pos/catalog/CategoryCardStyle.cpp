#include "CategoryCardStyle.h"

#include <QStringList>

namespace velmora::pos {

using namespace Qt::StringLiterals;

namespace CategoryCardStyle {

QColor parseHex(const QString &text, const QColor &fallback)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    bool ok = false;
    const quint64 value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    // The low 32 bits are the colour (eight digits keep their own alpha).
    return QColor::fromRgba(static_cast<QRgb>(static_cast<quint32>(value)));
}

QString smartIconName(const QString &categoryName)
{
    // Tried in this order; within a row the first word found decides. A word
    // counts anywhere in the name ("supreme" holds "sup").
    struct Row
    {
        QStringList words;
        QString icon;
    };
    static const QList<Row> rows{
            {{u"sup"_s, u"soup"_s, u"şorba"_s}, u"soup_kitchen"_s},
            {{u"salat"_s, u"salad"_s, u"yaşıl"_s}, u"eco"_s},
            {{u"pizza"_s}, u"local_pizza"_s},
            {{u"burger"_s, u"sendviç"_s, u"sandwich"_s}, u"lunch_dining"_s},
            // "су" is Cyrillic (water), not the Latin "su".
            {{u"içki"_s, u"drink"_s, u"су"_s, u"cocktail"_s}, u"local_bar"_s},
            {{u"çay"_s, u"tea"_s, u"kofe"_s, u"coffee"_s, u"qəhvə"_s}, u"local_cafe"_s},
            {{u"desert"_s, u"şirniyyat"_s, u"tort"_s, u"cake"_s, u"dessert"_s}, u"cake"_s},
            {{u"kabab"_s, u"qrill"_s, u"grill"_s, u"ət"_s}, u"outdoor_grill"_s},
            {{u"balıq"_s, u"fish"_s, u"dəniz"_s}, u"set_meal"_s},
            {{u"makaron"_s, u"pasta"_s}, u"ramen_dining"_s},
            {{u"plov"_s, u"rice"_s, u"düyü"_s}, u"rice_bowl"_s},
            {{u"breakfast"_s, u"səhər"_s}, u"breakfast_dining"_s},
            {{u"əsas"_s, u"main"_s, u"yemək"_s}, u"restaurant"_s},
            {{u"shirin"_s, u"ice"_s, u"dondurma"_s}, u"icecream"_s},
            {{u"kombo"_s, u"combo"_s, u"menyu"_s}, u"fastfood"_s},
    };
    // The language-independent mapping: "I" becomes "i" (not the dotless ı).
    const QString name = categoryName.toLower();
    for (const Row &row : rows) {
        for (const QString &word : row.words) {
            if (name.contains(word))
                return row.icon;
        }
    }
    return QStringLiteral("restaurant_menu");
}

int categoryColumns(int width)
{
    if (width < 540)
        return 2;
    if (width < 760)
        return 3;
    if (width < 1000)
        return 4;
    return 5;
}

} // namespace CategoryCardStyle

} // namespace velmora::pos
