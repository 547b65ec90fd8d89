'use strict';

// The points rule and the tiers, shared by the loyalty routes and the
// customer list. Points are counted in hundredths: an order earns its amount
// in cents times the rate, rounded to the hundredth of a point, so 45.00 at
// 0.7 is 31.5 (the plain product is 31.499999999999996) and a terminal that
// works the same figure out from the order agrees with the balance.

const DEFAULT_TIERS = { bronze: 0, silver: 100, gold: 500, platinum: 2000 };
const DEFAULT_RATE = 1;

// Two rates, kept apart as the programme's owner sets them: the points an
// order earns per manat ("pointsPerManatEarned", shown as "earned"), and the
// points that are worth one manat of discount when spent ("pointsPerManat",
// which the selling screen reads from the features).
function positiveRate(value) {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : DEFAULT_RATE;
}

// The restaurant's loyalty settings as they stand, with what is missing filled in.
function loyaltySettings(tenant) {
  const loyalty = (tenant.features && tenant.features.loyalty) || {};
  const tiers = { ...DEFAULT_TIERS, ...(loyalty.tiers || {}) };
  return {
    enabled: loyalty.enabled !== false,
    autoAward: loyalty.autoAward !== false,
    allowRedeem: loyalty.allowRedeem !== false,
    earned: positiveRate(loyalty.pointsPerManatEarned),
    redeemed: positiveRate(loyalty.pointsPerManat),
    tiers,
  };
}

// The hundredths of a point an order of `amount` manat earns at `rate`.
function hundredthsEarned(amount, rate) {
  const cents = Math.round((amount ?? 0) * 100);
  return Math.round(cents * rate);
}

// The tier of a balance: the highest whose threshold it reaches.
function tierOf(points, tiers) {
  if (points >= tiers.platinum) return 'PLATINUM';
  if (points >= tiers.gold) return 'GOLD';
  if (points >= tiers.silver) return 'SILVER';
  return 'BRONZE';
}

module.exports = { DEFAULT_TIERS, loyaltySettings, hundredthsEarned, tierOf };
