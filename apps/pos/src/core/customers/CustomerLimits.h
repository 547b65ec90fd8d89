#pragma once

namespace velmora::pos {

// The longest texts the customer and delivery forms take, in characters. The
// fields stop typing there and the services cut what reaches them the same
// way, so a pasted page never becomes a query or a row.
namespace CustomerLimits {
inline constexpr int kSearch = 100;
inline constexpr int kName = 120;
inline constexpr int kPhone = 32;
inline constexpr int kEmail = 254;
inline constexpr int kNote = 500;
inline constexpr int kAddress = 500;
// A phone shorter than this is no number anyone can call.
inline constexpr int kMinPhone = 5;
} // namespace CustomerLimits

} // namespace velmora::pos
