/*
 * Builds the style sheets for role chips and filled buttons from a single role colour. Each call
 * replaces the widget's whole sheet, so it can be repeated whenever the state changes.
 */
#include "StaffStyle.h"

#include "theme/AppTheme.h"

#include <QPushButton>

using namespace velmora::theme;

namespace velmora::pos {

void styleRoleChip(QPushButton *chip, const QColor &colour, bool chosen)
{
    const QColor fill = chosen ? colour : AppTheme::mix(AppTheme::surface(), colour, 0.12);
    const QColor text = chosen ? AppTheme::color(Semantic::onColour) : colour;
    // The state is also kept as a property, so it can be read from the chip without comparing
    // colours.
    chip->setProperty("chosen", chosen);
    // The disabled rule overrides the fill, text and border even of a chosen chip. %4 appears
    // twice, giving it a border in the colour of its fill.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid"
                                       " %3; border-radius: 16px; padding: 6px 14px;"
                                       " font-weight: 600; }"
                                       "QPushButton:disabled { background: %4; color: %5;"
                                       " border-color: %4; }")
                                .arg(fill.name(), text.name(), colour.name(),
                                     AppTheme::mix(AppTheme::surface(), colour, 0.05).name(),
                                     AppTheme::textMuted().name()));
}

void styleFilledButton(QPushButton *button, const QColor &colour)
{
    // Disabled changes only the background; text colour, radius and padding still come from the
    // first rule.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: 10px; padding: 8px 16px;"
                                         " font-weight: 600; }"
                                         "QPushButton:disabled { background: %3; }")
                                  .arg(colour.name(), AppTheme::color(Semantic::onColour).name(),
                                       AppTheme::mix(AppTheme::surface(), colour, 0.4).name()));
}

} // namespace velmora::pos
