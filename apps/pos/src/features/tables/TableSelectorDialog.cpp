/*
 * Shows a full-window picker of restaurant tables and hands the tapped one back to its caller. One
 * function, `rebuild`, derives the floor tabs, the tiles and the page on show from the current
 * data, the chosen filter and the chosen floor; data, sign-in and language signals as well as chip
 * and tab clicks all end there. Tiles are throwaway widgets that hold copies of their table, so a
 * change of status means new tiles and not an update of old ones. A tap runs from the tile's
 * callback through `choose` into the dialog's result, which `showTableSelectorDialog` passes on to
 * `done`. The constructor must create every widget and connect the signals before its first
 * `rebuild`, because that call uses them all.
 */
#include "TableSelectorDialog.h"

#include "TableCreation.h"

#include "theme/TextScale.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/orders/OccupiedTable.h"
#include "core/checkout/SellingScreenData.h"
#include "core/orders/TablesFeed.h"
#include "core/sync/SyncService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/table.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/FriendlyErrorView.h"
#include "uikit/LoadStates.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The offsets in `TableTile::paintEvent` are laid out for this size, so change them together.
constexpr int kTileWidth = 150;
constexpr int kTileHeight = 130;

// How a status is drawn. `label` is a translation key, not the text itself: it is looked up at
// each paint. The pointer is not owned and must outlive the tile, as the `tr::` keys do.
struct StatusLook
{
    QColor color;
    QString mark;
    const char *label;
};

// Matches the status string exactly, case included. Whatever is not one of the three named values
// falls through to the free look, so a new status needs its own branch here or its tables will
// look free.
StatusLook lookOf(const QString &status)
{
    if (status == QLatin1String("OCCUPIED"))
        return {AppTheme::color(Semantic::danger), QStringLiteral("🔴"), tr::tableStatusOccupied};
    if (status == QLatin1String("RESERVED"))
        return {AppTheme::color(Semantic::warning), QStringLiteral("🟡"), tr::tableStatusReserved};
    if (status == QLatin1String("CLEANING"))
        return {AppTheme::color(Semantic::neutral), QStringLiteral("🧹"), tr::tableStatusCleaning};
    return {AppTheme::accent(), QStringLiteral("🟢"), tr::tableStatusFree};
}

// One table: status mark and label, the number large, the seats.
class TableTile : public QWidget
{
public:
    // `status` is the effective status worked out by `rebuild`, which may differ from what the
    // table entity itself carries. Nothing alters a tile after construction.
    TableTile(const RestaurantTableEntity &table, const QString &status,
              std::function<void()> tapped, QWidget *parent)
        : QWidget(parent)
        , m_table(table)
        , m_look(lookOf(status))
        , m_tapped(std::move(tapped))
    {
        setObjectName(QStringLiteral("table-") + table.id());
        setFixedSize(kTileWidth, kTileHeight);
        setCursor(Qt::PointingHandCursor);
        // The number is painted and not held in a child label, so it has to be given to
        // accessibility tools separately.
        setAccessibleName(table.number());
        setProperty("effectiveStatus", status);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The position check lets a user cancel a tap by dragging off the tile before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_tapped)
            m_tapped();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2-pixel pen is centred on the outline, so a 1-pixel inset keeps its outer half from
        // being clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A copy, because the border and the status text below still need the opaque colour.
        QColor fill = m_look.color;
        fill.setAlphaF(0.08);
        p.setPen(QPen(m_look.color, 2));
        p.setBrush(fill);
        p.drawRoundedRect(box, 14, 14);

        QFont font = this->font();
        font.setPixelSize(TextScale::pixels(12));
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        p.setPen(m_look.color);
        p.drawText(QRectF(10, 8, width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   m_look.mark + QLatin1Char(' ') + t(m_look.label));

        // The number on one line, shrunk until it fits.
        QFont big = this->font();
        big.setWeight(QFont::Bold);
        // Tries 34, 32, 30 and so on down to 12, each passed through the text scale, and stops at
        // the first size whose text fits the 130 pixels of room. If none fits, `big` keeps the
        // last size tried, 12, and the number is drawn with that.
        int size = 34;
        const qreal room = width() - 20;
        for (; size > 10; size -= 2) {
            big.setPixelSize(TextScale::pixels(size));
            if (QFontMetricsF(big).horizontalAdvance(m_table.number()) <= room)
                break;
        }
        p.setFont(big);
        p.setPen(AppTheme::textPrimary2());
        p.drawText(QRectF(10, 30, room, 60), Qt::AlignCenter, m_table.number());

        p.setFont(font);
        p.setPen(AppTheme::textMuted());
        // With a height of 130 this strip runs from y 98 to 120, below the number's box, which
        // ends at 90. The icon takes x 10 to 28 and the text starts at 34.
        const QRectF seats(10, height() - 32, width() - 20, 22);
        AppIcons::named(QStringLiteral("people"))
                .paint(p, QRectF(seats.left(), seats.top() + 2, 18, 18), AppTheme::textMuted());
        p.drawText(seats.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(m_table.capacity()) + QLatin1Char(' ')
                           + t(tr::tableCapacitySuffix));
    }

private:
    RestaurantTableEntity m_table;
    StatusLook m_look;
    std::function<void()> m_tapped;
};

// Shared by the filter chips and the floor tabs. `color` matters just for the active state; an
// inactive chip gets the same neutral look whatever is passed. The placeholders are numbered
// separately in each variant: %1 is the chip colour in the first and the text colour in the
// second.
void styleChip(QPushButton *chip, bool active, const QColor &color)
{
    // White in every variant: the chosen chip's text on its status colour, and
    // the fill of the others.
    const QString white = AppTheme::color(Semantic::onColour).name();
    chip->setStyleSheet(active ? QStringLiteral("QPushButton { background: %1; color: %2;"
                                                " border: 2px solid %1; border-radius: 18px;"
                                                " padding: 6px 16px; font-weight: 600; }")
                                         .arg(color.name(), white)
                               : QStringLiteral("QPushButton { background: %3; color: %1;"
                                                " border: 1px solid %2; border-radius: 18px;"
                                                " padding: 6px 16px; }")
                                         .arg(AppTheme::textPrimary2().name(),
                                              AppTheme::borderColor().name(), white));
}

} // namespace

TableSelectorDialog::TableSelectorDialog(AppDialog &dialog, SellingScreenData &data,
                                         TablePickerServices services, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_data(data)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("tableSelectorDialog"));
    // A dark header band: back, the icon and the title, new table, close.
    DialogScaffold scaffold(*this, m_dialog,
                            {.titleSize = 20,
                             .titleWeight = QFont::Bold,
                             .headerSpacing = 6,
                             .band = AppTheme::color(Semantic::darkPanel),
                             .onBand = AppTheme::color(Semantic::onColour)});
    QWidget *header = scaffold.headerBand();
    header->setObjectName(QStringLiteral("tableSelectorHeader"));
    QHBoxLayout *headerRow = scaffold.header();
    QVBoxLayout *column = scaffold.body();
    scaffold.setIcon(AppIcons::named(QStringLiteral("table_restaurant")),
                     AppTheme::color(Semantic::onColour));
    // The title, like the other header texts, stays empty here and is filled by `rebuildTexts`, so
    // that a language change goes through the same path as the first display.
    m_title = scaffold.setTitle(QString(), QStringLiteral("tableSelectorTitle"));
    m_title->setWordWrap(false);
    m_back = new QToolButton(header);
    m_back->setObjectName(QStringLiteral("tableBack"));
    m_back->setProperty("bare", true);
    m_back->setIcon(AppIcons::named(QStringLiteral("arrow_back"))
                            .icon(AppTheme::color(Semantic::onColour)));
    m_back->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_back, &QToolButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    // Index 0 puts the button to the left of the icon and title the scaffold has already placed in
    // the row.
    headerRow->insertWidget(0, m_back);
    m_new = new QPushButton(header);
    m_new->setObjectName(QStringLiteral("tableNew"));
    m_new->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    m_new->setMinimumHeight(AppTheme::kMinTouchSize - 4);
    connect(m_new, &QPushButton::clicked, this, [this] {
        // The floors are read at the click and not when the button is made, so the menu offers
        // those known at that moment.
        const auto &tables = m_data.tables().state();
        openTableCreateMenu(m_new, TablePicking::floorsOf(tables.value), m_services);
    });
    headerRow->addWidget(m_new);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("tableClose"));
    m_close->setProperty("bare", true);
    m_close->setIcon(
            AppIcons::named(QStringLiteral("close")).icon(AppTheme::color(Semantic::onColour)));
    m_close->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_close, &QToolButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    headerRow->addWidget(m_close);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(16, 12, 16, 8);
    filters->setSpacing(8);
    // The order is a contract: `rebuildTexts` pairs these chips by index with its own list of
    // labels and colours, and compares the index with the numeric value of the filter. A new
    // filter has to be added at the same position in both lists and in the enum.
    const QList<std::pair<TablePicking::Filter, QString>> chips{
            {TablePicking::Filter::all, QStringLiteral("tableFilterAll")},
            {TablePicking::Filter::free, QStringLiteral("tableFilterFree")},
            {TablePicking::Filter::occupied, QStringLiteral("tableFilterOccupied")}};
    for (const auto &[filter, name] : chips) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(name);
        chip->setCursor(Qt::PointingHandCursor);
        // The init-capture copies the value out of the structured binding, which would otherwise
        // refer to a list that is gone once the constructor returns.
        connect(chip, &QPushButton::clicked, this, [this, filter = filter] {
            m_filter = filter;
            rebuild();
        });
        filters->addWidget(chip);
        m_filterChips.append(chip);
    }
    filters->addStretch();
    column->addLayout(filters);

    auto *areaHost = new QWidget(this);
    // Holds the loading page, the content page and, while there is an error, a failure page made
    // by `rebuild`. Exactly one is on show at a time.
    m_area = new QStackedLayout(areaHost);
    m_loading = makeLoadingPage(QString(), areaHost, QSize(160, 0));
    m_area->addWidget(m_loading);

    m_content = new QWidget(areaHost);
    auto *contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    auto *tabScroll = new QScrollArea(m_content);
    tabScroll->setFrameShape(QFrame::NoFrame);
    // The tab strip scrolls sideways only. Its height is fixed at 60, of which the row's margins
    // take 12, leaving 48 for the tabs.
    tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabScroll->setWidgetResizable(true);
    tabScroll->setFixedHeight(60);
    m_tabs = new QWidget(tabScroll);
    m_tabRow = new QHBoxLayout(m_tabs);
    m_tabRow->setContentsMargins(16, 6, 16, 6);
    m_tabRow->setSpacing(8);
    tabScroll->setWidget(m_tabs);
    contentColumn->addWidget(tabScroll);
    auto *divider = new QFrame(m_content);
    divider->setFrameShape(QFrame::HLine);
    contentColumn->addWidget(divider);
    m_bodyScroll = new QScrollArea(m_content);
    m_bodyScroll->setFrameShape(QFrame::NoFrame);
    m_bodyScroll->setWidgetResizable(true);
    contentColumn->addWidget(m_bodyScroll, 1);
    m_area->addWidget(m_content);
    column->addWidget(areaHost, 1);

    // With `this` as the receiver, Qt drops these connections when the picker is destroyed, so a
    // later change in the longer-lived data cannot reach a dead widget.
    connect(&m_data.tables(), &Observable::changed, this, &TableSelectorDialog::rebuild);
    connect(&m_data.occupiedTables(), &Observable::changed, this, &TableSelectorDialog::rebuild);
    connect(&m_services.auth, &AuthService::changed, this, &TableSelectorDialog::rebuild);
    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &TableSelectorDialog::rebuild);
    rebuild();

    // Fresh statuses from the server while the picker is open; the lists
    // redraw by themselves when the pulls write. Not waited for.
    startDetached(m_services.sync().pullOpenOrdersThenMasterData(), "table picker pulls");
}

// `m_chosenFloor` is not cleared when its floor disappears from the list: the first floor stands
// in meanwhile, and the choice applies again if the floor comes back. With no floors at all,
// `value(0)` yields a default string where indexing would be out of range.
QString TableSelectorDialog::currentFloor() const
{
    const QStringList floors = TablePicking::floorsOf(m_data.tables().state().value);
    if (m_chosenFloor && floors.contains(*m_chosenFloor))
        return *m_chosenFloor;
    return floors.value(0);
}

void TableSelectorDialog::rebuildTexts()
{
    m_title->setText(t(tr::tableSelectTitle));
    m_back->setToolTip(t(tr::commonBack));
    m_close->setToolTip(t(tr::commonClose));
    m_new->setText(t(tr::tableNew));
    // Same order as the chips made in the constructor. For example, with the free filter chosen,
    // index 1 is drawn active in the accent colour, provided the enum numbers its values 0, 1, 2
    // in this order.
    const QList<std::pair<const char *, QColor>> chipLooks{
            {tr::tableFilterAll, AppTheme::color(Semantic::darkChip)},
            {tr::tableFilterFree, AppTheme::accent()},
            {tr::tableFilterOccupied, AppTheme::color(Semantic::danger)}};
    for (qsizetype i = 0; i < m_filterChips.size(); ++i) {
        m_filterChips[i]->setText(t(chipLooks[i].first));
        styleChip(m_filterChips[i], int(m_filter) == int(i), chipLooks[i].second);
    }
}

// Safe to call at any time after construction, since it starts from the current state and keeps
// nothing from the last run except the filter and the chosen floor. An error is tested before
// loading, and either one returns early, leaving the tabs and tiles of the previous run in place
// but hidden behind the other page.
void TableSelectorDialog::rebuild()
{
    rebuildTexts();
    const auto &tables = m_data.tables().state();
    // Evaluated on each run, so the button follows a change of user while the picker is open. It
    // also waits for the tables, as the menu it opens needs their floors.
    m_new->setVisible(m_services.auth.state().isCatalogEditor() && tables.hasData());

    // The failure page is rebuilt each time because it carries the message of one particular
    // error. Clearing the pointer matters: the next run would otherwise remove and delete the same
    // page again.
    if (m_failure) {
        m_area->removeWidget(m_failure);
        m_failure->deleteLater();
        m_failure = nullptr;
    }
    if (tables.hasError()) {
        // A watched query: it is read again after the next write to the
        // tables, so there is no retry to offer.
        m_failure = new FriendlyErrorView(std::runtime_error(tables.error.toStdString()), {},
                                          m_area->parentWidget());
        m_area->addWidget(m_failure);
        m_area->setCurrentWidget(m_failure);
        return;
    }
    if (tables.isLoading()) {
        m_area->setCurrentWidget(m_loading);
        return;
    }
    m_area->setCurrentWidget(m_content);

    const QSet<QString> occupied = TablePicking::occupiedTableIds(m_data.occupiedTables().state());
    const QStringList floors = TablePicking::floorsOf(tables.value);
    const QString current = currentFloor();

    // The row also holds the stretch added below, whose `widget()` is null; deleting null does
    // nothing, so tabs and stretch can be cleared alike.
    while (QLayoutItem *item = m_tabRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QList<std::pair<RestaurantTableEntity, QString>> shown;
    // One pass does two jobs: it counts the tables passing the filter for every floor, and
    // collects those of the current floor for the tiles. If 2 of 5 tables on floor A pass and none
    // of 3 on floor B, the tabs read "A  2" and "B  0"; with B current, `shown` stays empty
    // although B has tables.
    for (const QString &floor : floors) {
        int count = 0;
        for (const RestaurantTableEntity &table : tables.value) {
            if (table.floor() != floor)
                continue;
            const QString status = TablePicking::effectiveStatus(table, occupied);
            if (!TablePicking::passes(status, m_filter))
                continue;
            ++count;
            if (floor == current)
                shown.append({table, status});
        }
        auto *tab = new QPushButton(floor + QStringLiteral("  ") + QString::number(count), m_tabs);
        tab->setObjectName(QStringLiteral("floorTab"));
        tab->setProperty("floor", floor);
        tab->setProperty("count", count);
        tab->setCursor(Qt::PointingHandCursor);
        styleChip(tab, floor == current, AppTheme::control());
        connect(tab, &QPushButton::clicked, this, [this, floor] {
            m_chosenFloor = floor;
            rebuild();
        });
        m_tabRow->addWidget(tab);
    }
    m_tabRow->addStretch();
    // Two steps up, because a scroll area puts its widget inside a viewport: the first parent is
    // the viewport, the second the scroll area itself. The aim is to hide the whole strip, not
    // just its contents.
    m_tabs->parentWidget()->parentWidget()->setVisible(!floors.isEmpty());

    // Made without a parent; `setWidget` at the end takes ownership. The layout is filled before
    // that call, as `QScrollArea` requires for the content to be sized and shown properly.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("tableBody"));
    if (shown.isEmpty()) {
        auto *empty = new QVBoxLayout(body);
        empty->addStretch();
        // The chair appears only when there are no floors at all. A floor whose tables are merely
        // filtered out gets the text alone.
        if (floors.isEmpty()) {
            auto *chair = new QLabel(QStringLiteral("🪑"), body);
            setTextStyle(chair, 56);
            chair->setAlignment(Qt::AlignCenter);
            empty->addWidget(chair);
        }
        auto *text = new QLabel(t(tr::tableNoTablesForFilter), body);
        text->setObjectName(QStringLiteral("tableEmpty"));
        text->setProperty("secondary", true);
        text->setAlignment(Qt::AlignCenter);
        setTextStyle(text, 16);
        empty->addWidget(text);
        empty->addStretch();
    } else {
        auto *flow = new FlowLayout(body, 12);
        flow->setContentsMargins(16, 16, 16, 16);
        for (const auto &[table, status] : shown) {
            // The callback owns a copy of the table, since `shown` is gone by the time a tile is
            // tapped.
            flow->addWidget(new TableTile(
                    table, status, [this, table = table] { choose(table); }, body));
        }
    }
    m_bodyScroll->setWidget(body); // deletes the previous body
}

// The type wrapped here has to stay the one `openAppDialogOf` is instantiated with below, so that
// the result can be turned back into a table.
void TableSelectorDialog::choose(const RestaurantTableEntity &table)
{
    m_dialog.closeWith(QVariant::fromValue(table));
}

// Returns once the dialog has been opened; the outcome arrives later through `done`, which may be
// empty. `data` is captured by reference and is used by the picker for as long as it is open, so
// it must outlive it.
void showTableSelectorDialog(QWidget *context, SellingScreenData &data,
                             TablePickerServices services,
                             std::function<void(std::optional<RestaurantTableEntity>)> done)
{
    AppDialog *picker = openAppDialogOf<RestaurantTableEntity>(
            [&data, services = std::move(services)](AppDialog &dialog) -> QWidget * {
                return new TableSelectorDialog(dialog, data, services);
            },
            context,
            [done = std::move(done)](std::optional<RestaurantTableEntity> table) {
                if (done)
                    done(std::move(table));
            },
            true, AppDialog::Placement::fullWindow);
    keepSellingData(*picker, data);
}

} // namespace velmora::pos
