#pragma once

#include "platform/async/Observable.h"

#include <QStringList>

namespace velmora::pos {

// The favourite products of this terminal: product ids in the order they were
// added, kept in the preference store ("pos_favorite_products") as the ids
// joined with "," and read when the holder is made.
class FavoritesNotifier : public velmora::platform::Observable
{
public:
    explicit FavoritesNotifier(QObject *parent = nullptr);

    const QStringList &state() const { return m_state; }
    bool contains(const QString &productId) const { return m_state.contains(productId); }

    // Removes the id when it is a favourite, else adds it at the end; the
    // value changes at once, then the whole set is written back.
    void toggle(const QString &productId);

    // The ids of a stored text: split at "," with empty parts (and repeats)
    // left out; parts are not trimmed.
    static QStringList parse(const QString &stored);

private:
    QStringList m_state;
};

} // namespace velmora::pos
