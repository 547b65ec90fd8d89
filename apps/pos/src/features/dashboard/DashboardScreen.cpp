/*
 * Builds the launcher page and keeps it in step with its inputs. A change signal runs rebuild,
 * which reads texts and session, asks modules for the permitted cards, reuses or adds card widgets
 * and ends in layoutPage; a viewport resize runs layoutPage alone. Card clicks go through the
 * functions in DashboardActions, where an empty function means that step is skipped or counts as
 * failed. The page widget paints the card shadows, so card changes must repaint the page as well.
 */
#include "DashboardScreen.h"

#include "DashboardHeader.h"
#include "DashboardInputs.h"
#include "LauncherStyle.h"

#include "platform/i18n/Translations.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/dashboard.h"
#include "uikit/DataLabel.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kSide = 28;      // page edges, left and right
constexpr int kTop = 24;       // above the header
constexpr int kHeaderGap = 12; // between header and grid
constexpr int kGap = 22;       // between cards, both ways
constexpr int kBottom = 32;    // after the grid
constexpr int kOverlayBarWidth = 8;

// Code points of the standard icon font (Material Icons).
constexpr char32_t kPointOfSale = 0xf17e;
constexpr char32_t kTableRestaurant = 0xeac6;
constexpr char32_t kSoupKitchen = 0xe7d3;
constexpr char32_t kPeopleOutline = 0xe7fc;
constexpr char32_t kInventory2 = 0xe1a1;
constexpr char32_t kBarChart = 0xe26b;
constexpr char32_t kReceiptLong = 0xef6e;
constexpr char32_t kHistory = 0xe889;
constexpr char32_t kTune = 0xe429;

AppIcon materialIcon(char32_t codepoint, AppIcon::Form form)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.form = form;
    icon.codepoint = codepoint;
    return icon;
}

} // namespace

// The scrolled page: fixed background, the header and the cards, with the
// cards' shadows painted beneath them.
class DashboardScreen::Page : public QWidget
{
public:
    explicit Page(DashboardScreen *screen)
        : QWidget(nullptr)
        , m_screen(screen)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::color(Semantic::launcherPage));
        // A parent paints before its children, so shadows drawn here end up beneath the cards,
        // even where one card's shadow reaches a neighbour.
        for (const ModuleCard *card : m_screen->m_cards)
            card->paintShadows(painter);
    }

private:
    DashboardScreen *m_screen;
};

// The live inputs are created without a parent because the screen is not yet a constructed QObject
// at this point; the constructor delegated to adopts them.
DashboardScreen::DashboardScreen(SellingScreenData &data, LowStockListInterface &lowStock,
                                 CustomerPickerInterface &customerPicker, AuthService &auth,
                                 AppRouter &router, QWidget *parent)
    : DashboardScreen(DashboardInputs::live(data, lowStock, auth, nullptr),
                      DashboardActions::live(customerPicker, data.cart(), router), parent)
{
}

DashboardScreen::DashboardScreen(DashboardInputs *inputs, DashboardActions actions, QWidget *parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_actions(std::move(actions))
{
    // Ownership passes to the screen here, so the inputs are deleted with it and the caller must
    // not delete them.
    m_inputs->setParent(this);
    setObjectName(QStringLiteral("dashboardScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, AppTheme::color(Semantic::launcherPage));
    setPalette(background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // layoutPage sets the page's size itself; a resizable scroll area would override that with its
    // own.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar floats over the page's right edge instead of taking width from
    // it, so the column count depends on the page width alone.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_page = new Page(this);
    // The header is a child of the page, not of the screen, so it scrolls away together with the
    // cards.
    m_header = new DashboardHeader(m_page);
    m_scroll->setWidget(m_page);
    // The width that counts is the viewport's, so its resize events are watched rather than the
    // screen's own.
    m_scroll->viewport()->installEventFilter(this);
    layout->addWidget(m_scroll);

    m_overlayBar = new QScrollBar(Qt::Vertical, this);
    m_overlayBar->setObjectName(QStringLiteral("dashboardScrollBar"));
    QScrollBar *inner = m_scroll->verticalScrollBar();
    // The inner bar stays hidden but still does the scrolling. Its range and page step are copied
    // to the floating bar, which shows only when there is something to scroll: a page exactly as
    // tall as the viewport gives 0 to 0 and hides it.
    connect(inner, &QScrollBar::rangeChanged, this, [this](int min, int max) {
        m_overlayBar->setRange(min, max);
        m_overlayBar->setPageStep(m_scroll->verticalScrollBar()->pageStep());
        m_overlayBar->setVisible(max > min);
    });
    // The two bars drive each other without looping, because setValue emits valueChanged only when
    // the value really differs.
    connect(inner, &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    m_overlayBar->hide();

    connect(m_inputs, &DashboardInputs::changed, this, &DashboardScreen::rebuild);
    // The signal reports later changes only, so the first fill is done by hand, after the header,
    // page and overlay bar that it touches exist.
    rebuild();
}

int DashboardScreen::columnsFor(qreal width)
{
    // The limits belong to the wider layout: 599 gives one column, 600 and 1023 give two, 1024
    // gives four. There is no three-column step.
    if (width < 600)
        return 1;
    if (width < 1024)
        return 2;
    return 4;
}

qreal DashboardScreen::cardAspectFor(int columns)
{
    // Height is width divided by this ratio, so a larger value means a flatter card: 240 wide is
    // 100 high at 2.4 but about 229 high at 1.05.
    return columns == 1 ? 2.4 : 1.05;
}

QList<ModuleCard::Module> DashboardScreen::modules(const Translations &t, bool isManager,
                                                   bool isAdministrator)
{
    const int openOrders = m_inputs->openOrdersCount();
    const int lowStock = m_inputs->lowStockCount();
    // Makes a click handler that owns a copy of its location. The action is tested at click time,
    // so without a push function the card still shows and the click does nothing.
    auto push = [this](const QString &location) {
        return [this, location] {
            if (m_actions.push)
                m_actions.push(location);
        };
    };
    using Form = AppIcon::Form;
    // The last field of each entry decides whether the card appears, and the order here is the
    // order on screen. With neither role flag set five cards remain; isManager adds inventory,
    // reports and expenses, and isAdministrator adds settings. The flags are independent, so
    // settings does not follow from isManager.
    QList<ModuleCard::Module> all{
            {t(tr::dashboardPosTitle), t(tr::dashboardPosDesc), t(tr::dashboardPosMetaActive),
             materialIcon(kPointOfSale, Form::outlined), AppTheme::color(Semantic::launcherIndigo),
             push(QStringLiteral("/pos")), true},
            {t(tr::dashboardOpenTablesTitle), t(tr::dashboardOpenTablesDesc),
             openOrders < 1 ? t(tr::dashboardOpenTablesMetaNone)
                            : QStringLiteral("%1 %2")
                                      .arg(openOrders)
                                      .arg(t(tr::dashboardOpenTablesMetaOpen)),
             materialIcon(kTableRestaurant, Form::outlined),
             AppTheme::color(Semantic::launcherGreen), push(QStringLiteral("/orders/open")), true},
            {t(tr::dashboardKdsTitle), t(tr::dashboardKdsDesc), t(tr::dashboardKdsMeta),
             materialIcon(kSoupKitchen, Form::outlined), AppTheme::color(Semantic::launcherSky),
             [this] { openKds(); }, true},
            {t(tr::dashboardCustomersTitle), t(tr::dashboardCustomersDesc),
             t(tr::dashboardCustomersMeta), materialIcon(kPeopleOutline, Form::rounded),
             AppTheme::color(Semantic::launcherViolet), [this] { openCustomers(); }, true},
            {t(tr::dashboardInventoryTitle), t(tr::dashboardInventoryDesc),
             lowStock < 1
                     ? t(tr::dashboardInventoryMetaStable)
                     : QStringLiteral("%1 %2").arg(lowStock).arg(t(tr::dashboardInventoryMetaLow)),
             materialIcon(kInventory2, Form::outlined), AppTheme::color(Semantic::launcherOrange),
             push(QStringLiteral("/settings/inventory")), isManager},
            {t(tr::dashboardReportsTitle), t(tr::dashboardReportsDesc), t(tr::dashboardReportsMeta),
             materialIcon(kBarChart, Form::outlined), AppTheme::color(Semantic::launcherPink),
             push(QStringLiteral("/reports")), isManager},
            // The expenses card reads the same in every language: its texts are
            // the Azerbaijani ones in all four columns of the text table.
            {t(tr::dashboardExpensesTitle), t(tr::dashboardExpensesDesc),
             t(tr::dashboardExpensesMeta), materialIcon(kReceiptLong, Form::outlined),
             AppTheme::color(Semantic::launcherTangerine), push(QStringLiteral("/expenses")),
             isManager},
            {t(tr::dashboardHistoryTitle), t(tr::dashboardHistoryDesc), t(tr::dashboardHistoryMeta),
             materialIcon(kHistory, Form::filled), AppTheme::color(Semantic::launcherGrey),
             push(QStringLiteral("/orders/history")), true},
            {t(tr::dashboardSettingsTitle), t(tr::dashboardSettingsDesc),
             t(tr::dashboardSettingsMeta), materialIcon(kTune, Form::filled),
             AppTheme::color(Semantic::launcherTeal), push(QStringLiteral("/settings")),
             isAdministrator},
    };
    QList<ModuleCard::Module> enabled;
    for (ModuleCard::Module &module : all) {
        // Moving is fine because `all` is discarded on return; the filter keeps the relative
        // order.
        if (module.enabled)
            enabled.append(std::move(module));
    }
    return enabled;
}

void DashboardScreen::rebuild()
{
    const Translations t = m_inputs->texts();
    const DashboardSession session = m_inputs->session();
    // The default replaces only an absent name; a present but empty one is passed on unchanged.
    const QString userName = session.userName.value_or(t(tr::dashboardDefaultUser));
    m_header->setTexts(t(tr::dashboardTitle),
                       t(tr::dashboardSubtitlePrefix) + QStringLiteral(" · ")
                               + launcherDate(QDate::currentDate()),
                       t(tr::dashboardShiftOpen));
    m_header->setUserName(userName);

    // Cards keep their place (and their hover state) across rebuilds; only
    // the ones beyond the new count go, and missing ones are added.
    QList<ModuleCard::Module> list = modules(t, session.isManager, session.isAdministrator);
    // Taking the card out of the list at once keeps it from being laid out or having its shadow
    // painted. It is hidden straight away because deleteLater removes it only once control is back
    // in the event loop, which also protects a card whose own click led here.
    while (m_cards.size() > list.size()) {
        ModuleCard *gone = m_cards.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Cards are added one at a time in index order, so reaching the end of the list means
        // exactly this one is missing, and m_cards[i] is valid below.
        if (i == m_cards.size()) {
            auto *card = new ModuleCard(m_page);
            // The shadow belongs to the page's painting, so a card that changes its look has to
            // repaint the page, not just itself.
            connect(card, &ModuleCard::visualChanged, m_page, qOverload<>(&QWidget::update));
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            card->show();
            m_cards.append(card);
        }
        // Widgets are matched by position, not by module. When isManager turns on, the fifth card
        // changes from history to inventory and history moves to the eighth, so nothing may be
        // remembered per widget about which module it shows.
        m_cards[i]->setModule(std::move(list[i]));
    }
    layoutPage();
}

// Places header, cards and overlay bar by hand from the viewport width. For example, 1100 pixels
// give four columns, 1044 inside the edges, and cards (1044 - 3 * 22) / 4 = 244.5 wide and about
// 232.9 high.
void DashboardScreen::layoutPage()
{
    const int width = m_scroll->viewport()->width();
    m_columns = columnsFor(width);
    // The lower bounds here and for the card width keep sizes positive when the viewport is
    // narrower than its two edges, 56 pixels, as it can be before the first real layout.
    const int inner = std::max(1, width - 2 * kSide);
    const int headerHeight = m_header->sizeHint().height();
    m_header->setGeometry(kSide, kTop, inner, headerHeight);

    const qreal cardWidth = std::max(1.0, (inner - kGap * (m_columns - 1)) / qreal(m_columns));
    const qreal cardHeight = cardWidth / cardAspectFor(m_columns);
    const int gridTop = kTop + headerHeight + kHeaderGap;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int column = int(i % m_columns);
        const int row = int(i / m_columns);
        const qreal x = kSide + column * (cardWidth + kGap);
        const qreal y = gridTop + row * (cardHeight + kGap);
        // Both edges are rounded and then subtracted, instead of rounding the width, so fractions
        // do not add up along a row. With cards 244.5 wide the first runs from 28 to 273 and the
        // second from 295 to 539, which keeps the gap at 22.
        m_cards[i]->placeCard(QRect(qRound(x), qRound(y), qRound(x + cardWidth) - qRound(x),
                                    qRound(y + cardHeight) - qRound(y)));
    }
    // Rounds the division up: nine cards in four columns give (9 + 3) / 4 = 3 rows, and five give
    // 2.
    const int rows = m_cards.isEmpty() ? 0 : int((m_cards.size() + m_columns - 1) / m_columns);
    // There is one gap fewer than rows; the empty case is handled apart so that it does not yield
    // a negative gap.
    const int gridHeight = rows == 0 ? 0 : qRound(rows * cardHeight + (rows - 1) * kGap);
    // Always at least as tall as the window, so the background reaches the bottom.
    const int height = std::max(m_scroll->viewport()->height(), gridTop + gridHeight + kBottom);
    m_page->resize(width, height);
    m_page->update();

    // The bar is in no layout, so it is positioned here, 2 pixels from the right, top and bottom,
    // and raised above the scroll area, its sibling.
    m_overlayBar->setGeometry(this->width() - kOverlayBarWidth - 2, 2, kOverlayBarWidth,
                              this->height() - 4);
    m_overlayBar->raise();
}

bool DashboardScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only reacts to the resize; the event is not consumed, so the viewport still handles it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutPage();
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::openKds()
{
    const Translations t = m_inputs->texts();
    bool started = false;
    try {
        // Without a path function the path is empty, which KdsProgram::start refuses, so the
        // dialog appears. A throwing starter is already turned into false there; the catch here
        // also covers a path lookup that throws.
        const QString path = m_actions.kdsProgramPath ? m_actions.kdsProgramPath() : QString();
        started = KdsProgram::start(path, m_actions.startProgram);
    } catch (...) {
        started = false;
    }
    if (started) {
        TopToast::showSnack(this,
                            SnackBar{.content = t(tr::dashboardKdsOpening),
                                     .backgroundColor = AppTheme::color(Semantic::launcherGreen)});
        return;
    }
    showKdsNotInstalled(t);
}

void DashboardScreen::showKdsNotInstalled(const Translations &t)
{
    const QString title = t(tr::dashboardKdsNotInstalledTitle);
    const QString body = t(tr::dashboardKdsNotInstalledBody);
    const QString close = t(tr::commonClose);
    // The texts are looked up beforehand and captured by value, so the builder does not depend on
    // `t` or on this function's locals.
    auto builder = [title, body, close](AppDialog &dialog) -> QWidget * {
        // The theme's surface with the launcher's alert corners.
        auto *panel = new RoundedPanel(AppTheme::surface(), QColor(), LauncherStyle::kAlertRadius);
        panel->setObjectName(QStringLiteral("kdsNotInstalledAlert"));
        panel->setFixedWidth(420);
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(24, 24, 24, 12);
        column->setSpacing(14);
        auto *heading = new DataLabel(title, panel);
        heading->setObjectName(QStringLiteral("kdsNotInstalledTitle"));
        QFont headingFont = heading->font();
        headingFont.setWeight(QFont::DemiBold);
        setTextStyle(heading, headingFont, 20);
        heading->setWordWrap(true);
        auto *text = new DataLabel(body, panel);
        text->setObjectName(QStringLiteral("kdsNotInstalledBody"));
        text->setWordWrap(true);
        auto *button = new QPushButton(close, panel);
        button->setObjectName(QStringLiteral("kdsNotInstalledClose"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The dialog is the connection's context object, so the captured reference cannot be used
        // by a click after the dialog is destroyed. Closing passes no result.
        QObject::connect(button, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.closeWith(std::nullopt); });
        column->addWidget(heading);
        column->addWidget(text);
        column->addWidget(button, 0, Qt::AlignRight);
        panel->adjustSize();
        return panel;
    };
    openAppDialog(builder, this);
}

void DashboardScreen::openCustomers()
{
    const Translations t = m_inputs->texts();
    if (!m_actions.pickCustomer)
        return;
    // The call returns while the picker is still open; the rest runs when the task completes. The
    // screen as context drops the callback if it is destroyed first, and `t` is a copy, so the
    // toast uses the texts from the moment of opening.
    QCoro::connect(
            m_actions.pickCustomer(this), this, [this, t](std::optional<CustomerEntity> picked) {
                if (!picked)
                    return;
                // The customer is handed to the cart before the selling screen is opened, so that
                // screen starts with the choice already made. Closing without a choice leaves the
                // cart untouched and stays on the launcher.
                if (m_actions.setCartCustomer)
                    m_actions.setCartCustomer(*picked);
                TopToast::showSnack(
                        this,
                        SnackBar{.content = QStringLiteral("✓ ") + t(tr::dashboardCustomerSelected)
                                         + QStringLiteral(": ") + picked->fullName(),
                                 .backgroundColor = AppTheme::color(Semantic::launcherGreen)});
                if (m_actions.push)
                    m_actions.push(QStringLiteral("/pos"));
            });
}

} // namespace velmora::pos
