#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace velmora::pos {

// The pure rules behind the category cards of the catalog's home grid: the
// colour of a card, the icon its placeholder shows, how many columns fit and
// where a dropped card lands.
namespace CategoryCardStyle {

// Combo categories wear this colour unless they name their own.

// A colour text as the server writes it: "#RRGGBB" (opaque) or "#AARRGGBB";
// every "#" is ignored. Anything that is not hexadecimal gives `fallback`.
QColor parseHex(const QString &text, const QColor &fallback);

// The Material Icons name of the icon a category without a picture or emoji
// shows, guessed from words in its name (Azerbaijani, English, Russian).
QString smartIconName(const QString &categoryName);

// The product-category columns for the width the grid has.
int categoryColumns(int width);

// The list with the element at `from` moved to `to`; the list itself when
// either is out of range or they are equal.
template<class T>
QList<T> moveItem(const QList<T> &list, qsizetype from, qsizetype to)
{
    if (from == to || from < 0 || to < 0 || from >= list.size() || to >= list.size())
        return list;
    QList<T> moved = list;
    moved.move(from, to);
    return moved;
}

} // namespace CategoryCardStyle

} // namespace velmora::pos
