#include "ui/board/BoardColors.h"

#include "core/theme/AppTheme.h"

#include <QStringList>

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
    return rgb(0x0B1220);
}
QColor cardPanel()
{
    return rgb(0x1A2236);
}
QColor inputFill()
{
    return rgb(0x243046);
}
QColor line()
{
    return rgb(0x2C3852);
}
QColor accent()
{
    return rgb(0x4A90FF);
}
QColor success()
{
    return rgb(0x34D399);
}
QColor danger()
{
    return rgb(0xFF3B5C);
}
QColor warning()
{
    return rgb(0xFF9F40);
}
QColor caution()
{
    return rgb(0xEAB308);
}
QColor neutral()
{
    return rgb(0x6E7889);
}
QColor text()
{
    return rgb(0xF1F5F9);
}
QColor label()
{
    return rgb(0x94A3B8);
}
QColor hint()
{
    return rgb(0x64748B);
}
QColor muted()
{
    return rgb(0x94A3B8);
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
    return rgb(0x2C3852);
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
    static const struct
    {
        QStringList keywords;
        QRgb colour;
    } table[] = {
            {{"cold", "soyuq"}, 0x4A90FF},
            {{"drink", "içki", "icki"}, 0xFF9F40},
            {{"main", "hot", "isti", "kabab"}, 0xFF3B5C},
            {{"firin", "fırın", "pizza", "bread"}, 0x8B6F47},
            {{"dessert", "şirniyyat", "sirniyyat"}, 0xE879F9},
            {{"bar", "alko"}, 0xFFD700},
    };
    const QString lower = heading.toLower();
    for (const auto &row : table) {
        for (const QString &keyword : row.keywords) {
            if (lower.contains(keyword))
                return rgb(row.colour);
        }
    }
    return rgb(0x6E7889);
}

QColor readableOn(const QColor &colour, const QColor &ground)
{
    return ::AppTheme::withContrast(colour, text(), {ground}, 4.5);
}

QColor signalOnPanel(const QColor &colour)
{
    return readableOn(colour, cardPanel());
}

QColor onGround(const QColor &ground)
{
    const QColor white = QColor::fromRgb(0xFFFFFF);
    return contrast(white, ground) >= contrast(page(), ground) ? white : page();
}

} // namespace kds::BoardColors
