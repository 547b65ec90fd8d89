#pragma once

#include "theme/AppTheme.h"

class QWidget;

// Puts a theme's palette, font and style sheet on one widget tree (screenshots, previews).
void applyThemeTo(const AppToolkitTheme &theme, QWidget *root);
// Puts them on the whole application.
void applyThemeToApplication(const AppToolkitTheme &theme);
