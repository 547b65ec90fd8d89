#pragma once

#include "board/BoardFixture.h"

#include "ui/board/BoardParts.h"
#include "ui/board/CardParts.h"
#include "ui/board/BoardTicker.h"
#include "ui/board/KdsScreen.h"
#include "ui/board/OrderCard.h"
#include "ui/board/OrdersGrid.h"
#include "ui/board/TopBarParts.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"

#include <QApplication>

#include <memory>

// The board screen over the board fixture's services and fake server, in a
// window of the reference size in the display's theme, on the fixture's clock.
class ScreenTest : public BoardTest
{
public:
    void TearDown() override
    {
        window.reset();
        BoardTest::TearDown();
    }

    velmora::kds::KdsScreen &makeScreen(QSize size = QSize(1366, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        screen = new velmora::kds::KdsScreen(
                velmora::kds::KdsScreen::Deps{.controller = board(),
                                              .auth = services->auth(),
                                              .clock = [this] { return now; },
                                              .openSettings = [this] { ++settingsOpened; },
                                              .openStopList = [this] { ++stopListOpened; }},
                window.get());
        screen->resize(size);
        // The display's look, as the program puts it on its window.
        velmora::uikit::applyThemeTo(velmora::kds::AppTheme::dark(), window.get());
        window->show();
        return *screen;
    }

    velmora::kds::TopBar &bar() { return *screen->topBar(); }
    velmora::kds::TabButton &tab(velmora::kds::KdsFilter filter) { return *bar().tab(filter); }
    // "count/badge" of each tab, in order.
    QStringList tabCounts()
    {
        QStringList result;
        for (const velmora::kds::KdsFilter f : velmora::kds::kAllFilters)
            result.append(QString::number(tab(f).count())
                          + (tab(f).badgeShown() ? QStringLiteral("+") : QStringLiteral("-")));
        return result;
    }
    QStringList cardIds()
    {
        QStringList ids;
        for (velmora::kds::OrderCard *card : screen->grid()->cards())
            ids.append(card->order().id);
        return ids;
    }
    // A line of `kitchen` for the fixture's orders.
    static QJsonArray linesOf(const QString &kitchen)
    {
        return {QJsonObject{{"productName", "Plov"}, {"kitchenId", kitchen}}};
    }
    void tick() { screen->ticker().tick(); }

    std::unique_ptr<QWidget> window;
    velmora::kds::KdsScreen *screen = nullptr;
    int settingsOpened = 0;
    int stopListOpened = 0;
};
