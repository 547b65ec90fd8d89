#include "features/auth/AuthStyle.h"

#include "core/theme/AppTheme.h"
#include "ui/theme/WidgetLook.h"

#include <QLabel>
#include <QPushButton>

namespace AuthStyle {

QColor onlineGreen()
{
    return QColor(0x22C55E);
}

QColor errorRed()
{
    return QColor::fromRgba(kDangerRed);
}

QColor pendingAmber()
{
    return QColor::fromRgba(kPendingAmber);
}

QColor heroBadgeText()
{
    return QColor(0x1F, 0x29, 0x37);
}

void styleTitle(QLabel *label)
{
    QFont font = AppTheme::current().textTheme.headlineMedium.font();
    font.setBold(true);
    label->setFont(font);
    setTextColor(label, AppTheme::textPrimary2());
}

void styleDialogTitle(QLabel *label)
{
    QFont font = AppTheme::current().textTheme.titleLarge.font();
    font.setBold(true);
    label->setFont(font);
}

void styleStrongText(QWidget *widget)
{
    setTextColor(widget, AppTheme::textPrimary2());
}

void styleError(QLabel *label)
{
    setTextColor(label, errorRed());
}

void styleQuietLink(QPushButton *button)
{
    button->setFlat(true);
    button->setProperty("quiet", true);
}

} // namespace AuthStyle
