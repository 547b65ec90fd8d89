#include "ui/board/BoardColors.h"

#include "core/theme/AppTheme.h"
#include "ui/theme/KdsTheme.h"

#include <cmath>

namespace kds::BoardColors {

namespace {
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}
} // namespace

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
QColor muted()
{
    return AppTheme::label();
}

QColor stageNew()
{
    return rgb(0x06B6D4);
}
QColor stagePreparing()
{
    return rgb(0xEA580C);
}
QColor stageReady()
{
    return rgb(0x22C55E);
}
QColor stageServed()
{
    return rgb(0x64748B);
}

QColor wolt()
{
    return rgb(0x009DE0);
}
QColor boltFood()
{
    return rgb(0x34D186);
}
QColor yandexFood()
{
    return rgb(0xFC3F1D);
}
QColor qrMenu()
{
    return rgb(0x8B5CF6);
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
    auto channel = [opacity](int top, int bottom) {
        return static_cast<int>(std::lround(top * opacity + bottom * (1.0 - opacity)));
    };
    return QColor(channel(colour.red(), ground.red()), channel(colour.green(), ground.green()),
                  channel(colour.blue(), ground.blue()));
}

double contrast(const QColor &a, const QColor &b)
{
    return ::AppTheme::contrast(a, b);
}

QColor category(const QString &heading)
{
    return AppTheme::categoryColor(heading);
}

QColor readableOn(const QColor &colour, const QColor &ground)
{
    return ::AppTheme::withContrast(colour, text(), {ground}, AppTheme::kTextContrast);
}

QColor signalOnPanel(const QColor &colour)
{
    return readableOn(colour, cardPanel());
}

QColor onGround(const QColor &ground)
{
    return AppTheme::onGround(ground);
}

} // namespace kds::BoardColors
