#pragma once

#include "theme/AppTheme.h"

class QWidget;

namespace velmora::uikit {

// Puts a theme's palette, font and style sheet on one widget tree (screenshots, previews).
void applyThemeTo(const velmora::theme::AppToolkitTheme &theme, QWidget *root);
// Puts them on the whole application.
void applyThemeToApplication(const velmora::theme::AppToolkitTheme &theme);

} // namespace velmora::uikit
