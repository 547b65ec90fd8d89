#pragma once

#include <QString>

namespace velmora::pos {

// One modifier chosen for a cart line. `price` is what the modifier adds to the
// line's unit price, per unit of quantity; it may be 0.
struct ModifierSelection
{
    QString id;
    QString name;
    double price = 0.0;

    bool operator==(const ModifierSelection &) const = default;
};

} // namespace velmora::pos
