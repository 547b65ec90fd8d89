#pragma once

#include <QString>

class QPushButton;
class QColor;

namespace velmora::pos {

// Sizes and type of the staff screens.
namespace StaffStyle {

inline constexpr int kDialogMaxWidth = 520;
inline constexpr int kDialogMaxHeight = 720;
inline constexpr int kHeaderSquare = 40;
inline constexpr int kInitialsSquare = 44;
inline constexpr int kTitlePx = 18;
inline constexpr int kRowNamePx = 15;
inline constexpr int kSmallPx = 12;
inline constexpr int kPagePadding = 24;
inline constexpr int kListMaxWidth = 960;
// Room under the last row so the floating button never covers it.
inline constexpr int kFabClearance = 96;

} // namespace StaffStyle

// A role chip: filled with the role's colour and white text while chosen,
// tinted with it otherwise.
void styleRoleChip(QPushButton *chip, const QColor &colour, bool chosen);
// A button filled with a colour of its own (the role's).
void styleFilledButton(QPushButton *button, const QColor &colour);

} // namespace velmora::pos
