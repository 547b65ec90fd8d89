/*
 * Hands a theme's palette, font and style sheet to one widget or to the whole application, which
 * needs the QApplication object to exist already.
 */
#include "ThemeApplication.h"

#include <QApplication>
#include <QWidget>

using namespace velmora::theme;

namespace velmora::uikit {

void applyThemeTo(const AppToolkitTheme &theme, QWidget *root)
{
    root->setPalette(theme.palette);
    root->setFont(theme.font());
    root->setStyleSheet(theme.styleSheet);
}

void applyThemeToApplication(const AppToolkitTheme &theme)
{
    QApplication::setPalette(theme.palette);
    QApplication::setFont(theme.font());
    qApp->setStyleSheet(theme.styleSheet);
}

} // namespace velmora::uikit
