/*
 * Shows the entries of a diagnostics log as a column of tiles that unfold on a click, narrowed by
 * a row of category chips. The chips and the clear button are built once, while the tiles are
 * thrown away and made anew by rebuild(), which runs at construction, after a known filter key is
 * set and whenever the log signals a change. Clearing only starts the log's own task and leaves
 * the redraw to that signal. Chips and filter keys share one order, and both the chip lookup and
 * the chosen mark rely on it.
 */
#include "features/servicemode/ServiceErrorLogTab.h"

#include "platform/async/Detached.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/support/DiagnosticsLog.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/Buttons.h"
#include "uikit/ClampedText.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kMarkPx = 20;

// Any key without a branch, "all" included, gets the label of the "all" chip, so a key added to
// filterKeys() needs a branch here too.
QString filterLabel(const QString &key)
{
    if (key == QLatin1String("printer"))
        return t(tr::svcmFilterPrinter);
    if (key == QLatin1String("sync"))
        return t(tr::svcmFilterSync);
    if (key == QLatin1String("order"))
        return t(tr::svcmFilterOrder);
    if (key == QLatin1String("network"))
        return t(tr::svcmFilterNetwork);
    if (key == QLatin1String("system"))
        return t(tr::svcmFilterSystem);
    return t(tr::svcmFilterAll);
}

// The pixmap is drawn once, for the parent's pixel ratio at this moment, so the parent must not be
// null.
QLabel *markLabel(const QString &icon, const QColor &colour, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    mark->setPixmap(AppIcons::named(icon).pixmap(kMarkPx, colour, parent->devicePixelRatioF()));
    return mark;
}

} // namespace

LogEntryTile::LogEntryTile(const DiagEntry &entry, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("svcLogEntry"));
    setCursor(Qt::PointingHandCursor);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    // Only the level "error" gets the failure mark; every other level is drawn as a warning.
    const bool error = entry.level == QLatin1String("error");
    head->addWidget(markLabel(error ? QStringLiteral("error") : QStringLiteral("warning"),
                              error ? AppTheme::color(Semantic::failure)      // #DC2626
                                    : AppTheme::color(Semantic::warningMark), // #D97706
                              this),
                    0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ClampedText(entry.message, 2, this);
    title->setObjectName(QStringLiteral("svcLogTitle"));
    setTextStyle(title, 14, QFont::DemiBold);
    texts->addWidget(title);
    // The time is turned into local time and shown without a year: an entry of 5 March reads
    // "05.03 14:07:09", then the dot and the category's label.
    m_subtitle = new DataLabel(entry.time.toLocalTime().toString(QStringLiteral("dd.MM HH:mm:ss"))
                                       + QStringLiteral("  ·  ")
                                       + ServiceErrorLogTab::categoryLabel(entry.category),
                               this);
    m_subtitle->setObjectName(QStringLiteral("svcLogSubtitle"));
    setTextStyle(m_subtitle, 12);
    setTextColor(m_subtitle, AppTheme::textSecondary());
    texts->addWidget(m_subtitle);
    head->addLayout(texts, 1);
    column->addLayout(head);

    // Missing and empty details both fall back to the message, so an opened tile has text to show,
    // and a message cut to two lines in the title can still be read in full.
    const QString details =
            entry.details && !entry.details->isEmpty() ? *entry.details : entry.message;
    m_details = new DataLabel(details, this);
    m_details->setObjectName(QStringLiteral("svcLogDetails"));
    m_details->setWordWrap(true);
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_details->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The indent of 30 is the mark's 20 plus the head row's spacing of 10, which lines the details
    // up with the title; change them together.
    m_details->setContentsMargins(30, 0, 0, 0);
    m_details->hide();
    column->addWidget(m_details);
}

// Asks isHidden() and not isVisible(), because a label inside a tab that is not on screen is not
// visible even when its tile is open.
bool LogEntryTile::isExpanded() const
{
    return !m_details->isHidden();
}

void LogEntryTile::setExpanded(bool expanded)
{
    m_details->setVisible(expanded);
}

QString LogEntryTile::subtitle() const
{
    return m_subtitle->text();
}

// Toggles on release, and only if the left button is let go inside the tile, so dragging off it
// cancels the click.
void LogEntryTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setExpanded(!isExpanded());
    QFrame::mouseReleaseEvent(event);
}

// The order here is the order of the chips: the constructor appends one chip per key, and chip()
// and rebuild() pair the two lists by index. The list is built at the first call and then shared.
const QStringList &ServiceErrorLogTab::filterKeys()
{
    static const QStringList keys{QStringLiteral("all"),     QStringLiteral("printer"),
                                  QStringLiteral("sync"),    QStringLiteral("order"),
                                  QStringLiteral("network"), QStringLiteral("system")};
    return keys;
}

// A category without a branch reads as system. This is display text only; rebuild() filters by the
// entry's raw category.
QString ServiceErrorLogTab::categoryLabel(const QString &category)
{
    if (category == QLatin1String("printer"))
        return t(tr::svcmCatPrinter);
    if (category == QLatin1String("sync"))
        return t(tr::svcmCatSync);
    if (category == QLatin1String("order"))
        return t(tr::svcmCatOrder);
    if (category == QLatin1String("network"))
        return t(tr::svcmCatNetwork);
    return t(tr::svcmCatSystem);
}

// The log is held by reference and must outlive the tab. The chips, the clear button and the list
// layout must all exist before rebuild() runs at the end, since it uses them without a check.
ServiceErrorLogTab::ServiceErrorLogTab(DiagnosticsLog &log, QWidget *parent)
    : QWidget(parent)
    , m_log(log)
{
    setObjectName(QStringLiteral("svcErrorLogTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *chipRow = new QWidget(chipScroll);
    auto *chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (const QString &key : filterKeys()) {
        QPushButton *chip = makeChip(QStringLiteral("svcFilter_") + key, filterLabel(key), chipRow);
        // The key is captured by value because the loop's reference ends long before a click.
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    chipScroll->setWidget(chipRow);
    // Must come after the chips are added, since the height is taken from the filled row: a hint
    // of 44 gives 48.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 4);
    header->addWidget(chipScroll, 1);
    m_clear = makeBareIconButton(QStringLiteral("svcClearLog"),
                                 AppIcons::named(QStringLiteral("delete_sweep")),
                                 AppTheme::signalText(AppTheme::color(Semantic::danger)), 24, this);
    m_clear->setToolTip(t(tr::svcmClearLog));
    connect(m_clear, &QToolButton::clicked, this,
            [this] { startDetached(m_log.clear(), "clearing the problem log"); });
    header->addWidget(m_clear);
    column->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 0, 0, 16);
    m_list->setSpacing(6);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // With the tab as receiver, the connection ends when the tab is destroyed.
    connect(&m_log, &DiagnosticsLog::changed, this, &ServiceErrorLogTab::rebuild);
    rebuild();
}

// "sync" has index 2 and gives the third chip; an unknown key has index -1 and gives null.
QPushButton *ServiceErrorLogTab::chip(const QString &key) const
{
    const qsizetype index = filterKeys().indexOf(key);
    return index < 0 ? nullptr : m_chips.at(index);
}

bool ServiceErrorLogTab::showsEmpty() const
{
    return m_empty != nullptr;
}

// An unknown key leaves the filter and the list as they are. Setting the current key again still
// rebuilds, which folds any open tile.
void ServiceErrorLogTab::setFilter(const QString &key)
{
    if (!filterKeys().contains(key))
        return;
    m_filter = key;
    rebuild();
}

// Replaces every tile, so pointers taken earlier from tiles() are dead afterwards and the new
// tiles start folded.
void ServiceErrorLogTab::rebuild()
{
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        setChipChosen(m_chips.at(i), filterKeys().at(i) == m_filter);
    // Looks at the whole log, not the filtered list: with only "sync" entries and the "printer"
    // filter, the empty notice shows while clearing stays possible.
    m_clear->setEnabled(!m_log.entries().isEmpty());
    // takeAt() hands over the item, so both it and its widget are deleted here. The closing
    // stretch has no widget, and deleting null does nothing. The old tile and notice pointers
    // dangle until they are reset just below.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_tiles.clear();
    m_empty = nullptr;
    QWidget *content = m_list->parentWidget();
    for (const DiagEntry &entry : m_log.entries()) {
        if (m_filter != QLatin1String("all") && entry.category != m_filter)
            continue;
        auto *tile = new LogEntryTile(entry, content);
        m_list->addWidget(tile);
        m_tiles.append(tile);
    }
    // Covers both an empty log and a filter that matches no entry.
    if (m_tiles.isEmpty()) {
        m_empty = new QWidget(content);
        m_empty->setObjectName(QStringLiteral("svcLogEmpty"));
        auto *column = new QVBoxLayout(m_empty);
        column->setContentsMargins(0, 48, 0, 0);
        column->addWidget(markLabel(QStringLiteral("check_circle"),
                                    AppTheme::color(Semantic::synced), m_empty),
                          0, Qt::AlignHCenter);
        auto *text = new DataLabel(t(tr::svcmNoErrors), m_empty);
        setTextStyle(text, 15, QFont::DemiBold);
        setTextColor(text, AppTheme::textSecondary());
        column->addWidget(text, 0, Qt::AlignHCenter);
        m_list->addWidget(m_empty);
    }
    // The loop above removed the old stretch too, so it is added again each time; it keeps a short
    // list at the top.
    m_list->addStretch(1);
}

} // namespace velmora::pos
