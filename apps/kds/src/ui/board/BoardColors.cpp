/*
 * Maps what a colour means on the board to a colour of the theme. The plain getters ask the theme
 * at each call and store nothing here. The functions after them work a colour out: they blend it,
 * measure its contrast or make it readable on a ground.
 */
#include "ui/board/BoardColors.h"

#include "theme/AppTheme.h"
#include "ui/theme/KdsTheme.h"

#include <cmath>

namespace velmora::kds::BoardColors {

QColor page()
{
    return AppTheme::page();
}
QColor cardPanel()
{
    return AppTheme::surface();
}
QColor inputFill()
{
    return AppTheme::inputFill();
}
QColor line()
{
    return AppTheme::line();
}
QColor accent()
{
    return AppTheme::accent();
}
QColor success()
{
    return AppTheme::success();
}
QColor danger()
{
    return AppTheme::danger();
}
QColor warning()
{
    return AppTheme::warning();
}
QColor caution()
{
    return AppTheme::caution();
}
QColor neutral()
{
    return AppTheme::neutral();
}
QColor text()
{
    return AppTheme::text();
}
QColor label()
{
    return AppTheme::label();
}
QColor hint()
{
    return AppTheme::hint();
}
QColor white()
{
    return AppTheme::white();
}
// Shares the label colour, so changing the theme's label also changes the muted loudspeaker.
QColor muted()
{
    return AppTheme::label();
}

QColor stageNew()
{
    return AppTheme::stageNew();
}
QColor stagePreparing()
{
    return AppTheme::stagePreparing();
}
QColor stageReady()
{
    return AppTheme::stageReady();
}
QColor stageServed()
{
    return AppTheme::stageServed();
}

QColor wolt()
{
    return AppTheme::wolt();
}
QColor boltFood()
{
    return AppTheme::boltFood();
}
QColor yandexFood()
{
    return AppTheme::yandexFood();
}
QColor qrMenu()
{
    return AppTheme::qrMenu();
}
QColor ownOrder()
{
    return AppTheme::line();
}

QColor alpha(const QColor &colour, qreal opacity)
{
    QColor result = colour;
    result.setAlphaF(static_cast<float>(opacity));
    return result;
}

QColor over(const QColor &colour, qreal opacity, const QColor &ground)
{
    // A weighted mean, rounded to the nearest integer: 200 at 0.16 over 20 gives 32 + 16.8 = 48.8,
    // so 49. The opacity must stay within 0 to 1, or a channel can leave 0 to 255. The alpha of
    // both inputs is ignored.
    auto channel = [opacity](int top, int bottom) {
        return static_cast<int>(std::lround(top * opacity + bottom * (1.0 - opacity)));
    };
    return QColor(channel(colour.red(), ground.red()), channel(colour.green(), ground.green()),
                  channel(colour.blue(), ground.blue()));
}

double contrast(const QColor &a, const QColor &b)
{
    return velmora::theme::AppTheme::contrast(a, b);
}

QColor category(const QString &heading)
{
    return AppTheme::categoryColor(heading);
}

QColor readableOn(const QColor &colour, const QColor &ground)
{
    return velmora::theme::AppTheme::withContrast(colour, text(), {ground},
                                                  AppTheme::kTextContrast);
}

QColor signalOnPanel(const QColor &colour)
{
    // Measured against the card panel alone; text on a tinted ground needs readableOn with that
    // ground.
    return readableOn(colour, cardPanel());
}

QColor onGround(const QColor &ground)
{
    return AppTheme::onGround(ground);
}

} // namespace velmora::kds::BoardColors
