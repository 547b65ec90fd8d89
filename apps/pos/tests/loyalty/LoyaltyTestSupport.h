/*
 * Shared set-up for the loyalty tests: it puts the tenant's loyalty switches in place, fills a
 * cart and finds widgets by object name. The switches go through the preference store and are then
 * loaded by the terminal's own feature flag service, so widgets given flags() see the same state.
 */
#pragma once

#include "fixtures/CartTestData.h"
#include "fixtures/PosTestSupport.h"

#include "core/app/TerminalServices.h"
#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace loyaltytest {

// The tenant's switches the program's screens are handed.
inline velmora::pos::FeatureFlagsService &flags()
{
    return velmora::pos::TerminalServices::current().featureFlags();
}

// The tenant's loyalty switches as the server would give them.
inline void setLoyalty(bool enabled, bool allowRedeem = true, double pointsPerManat = 1.0)
{
    const QJsonObject loyalty{{QStringLiteral("enabled"), enabled},
                              {QStringLiteral("allowRedeem"), allowRedeem},
                              {QStringLiteral("pointsPerManat"), pointsPerManat}};
    const QJsonObject flags{{QStringLiteral("loyalty"), loyalty}};
    // The store has to be written before loadCache() runs, since the service takes its state from
    // there.
    ASSERT_TRUE(velmora::platform::PreferenceStore::write(
            velmora::platform::PreferenceKeys::kFeatureFlags,
            QString::fromUtf8(QJsonDocument(flags).toJson(QJsonDocument::Compact))));
    // Blocks until the load is done, so callers can check the screen straight after.
    QCoro::waitFor(velmora::pos::TerminalServices::current().featureFlags().loadCache());
    ASSERT_EQ(velmora::pos::TerminalServices::current().featureFlags().state().loyalty.enabled,
              enabled);
    ASSERT_EQ(
            velmora::pos::TerminalServices::current().featureFlags().state().loyalty.pointsPerManat,
            pointsPerManat);
}

// `cart` with one line per price and, when `points` is given, a customer with
// that balance.
inline void fillCart(velmora::pos::CartNotifier &cart, const QList<double> &prices,
                     std::optional<double> points,
                     const QString &name = QStringLiteral("Leyla Həsənova"))
{
    // Starts from an empty cart, so repeated calls in one test do not add up.
    cart.clear();
    for (qsizetype i = 0; i < prices.size(); ++i)
        cart.addProduct(makeProduct(QStringLiteral("p%1").arg(i), prices.at(i)));
    // No value and 0 differ: 0 still sets a customer, only one without points.
    if (points)
        cart.setCustomer(velmora::pos::CartCustomer{QStringLiteral("c1"), name, *points});
}

template<typename T>
T *part(QWidget *in, const char *name)
{
    T *found = in ? in->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    // A missing widget, or a null parent, is recorded as a failure with its name, and the caller
    // gets null.
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace loyaltytest
