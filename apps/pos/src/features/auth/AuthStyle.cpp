/*
 * Puts the current theme's type and colours on the sign-in screens' labels, links and dialogs.
 * Title fonts are copied from the text theme before being made bold, so the theme's own type stays
 * unchanged.
 */
#include "features/auth/AuthStyle.h"

#include "theme/AppTheme.h"
#include "uikit/WidgetStyle.h"

#include <QLabel>
#include <QPushButton>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace AuthStyle {

void styleTitle(QLabel *label)
{
    QFont font = AppTheme::current().textTheme.headlineMedium.font();
    font.setBold(true);
    label->setFont(font);
    setTextColor(label, AppTheme::textPrimary2());
}

DialogLook dialogLook()
{
    QFont font = AppTheme::current().textTheme.titleLarge.font();
    font.setBold(true);
    return {.margins = {24, 22, 24, 18}, .titleFont = font, .actionSpacing = 12};
}

void styleStrongText(QWidget *widget)
{
    setTextColor(widget, AppTheme::textPrimary2());
}

void styleError(QLabel *label)
{
    setTextColor(label, AppTheme::color(Semantic::danger));
}

// Sets no colour itself: the dynamic property `quiet` marks the button so that styling can single
// it out.
void styleQuietLink(QPushButton *button)
{
    button->setFlat(true);
    button->setProperty("quiet", true);
}

} // namespace AuthStyle

} // namespace velmora::pos
