/*
 * Keeps the favourite ids in memory and mirrors each toggle to the preference store. The ids are
 * joined with commas and split by parse, so an id must not contain one.
 */
#include "core/catalog/FavoritesNotifier.h"

#include "platform/storage/PreferenceStore.h"

#include <QLoggingCategory>

using namespace velmora::platform;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcFavorites, "velmora.favorites")

FavoritesNotifier::FavoritesNotifier(QObject *parent)
    : Observable(parent)
    , m_state(parse(PreferenceStore::text(PreferenceKeys::kFavoriteProducts).value_or(QString())))
{
}

QStringList FavoritesNotifier::parse(const QString &stored)
{
    QStringList ids;
    for (const QString &part : stored.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "a,,b,a" gives a and b; without repeats, toggle's removeOne is enough to clear an id.
        if (!ids.contains(part))
            ids.append(part);
    }
    return ids;
}

void FavoritesNotifier::toggle(const QString &productId)
{
    QStringList next = m_state;
    if (!next.removeOne(productId))
        next.append(productId);
    // Listeners hear of the change before the write, and a failed write is only logged: the new
    // state then lasts as long as this object.
    m_state = next;
    emit changed();
    if (!PreferenceStore::write(PreferenceKeys::kFavoriteProducts, m_state.join(QLatin1Char(','))))
        qCWarning(lcFavorites) << "the favourite products could not be saved";
}

} // namespace velmora::pos
