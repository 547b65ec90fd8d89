/*
 * Shows today's print events as a column of rows that is thrown away and rebuilt at each change of
 * state. The constructor creates the column and calls load(), which redraws with a busy bar,
 * starts the request and redraws again when its answer comes. redraw() picks what stands under the
 * header from m_loading, m_error and m_events, in that order of precedence. The summary and the
 * marked rows use the same key counts, so they agree.
 */
#include "features/printcenter/PrintEventsTab.h"

#include "features/printcenter/PrintCenterTexts.h"
#include "features/printcenter/TabColumn.h"
#include "features/printcenter/PrintCenterWork.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QHash>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Numbers pass through QVariant, so an orderNumber of 17 reads "17"; a missing field gives an
// empty string.
QString textOf(const QJsonObject &event, const char *name)
{
    const QJsonValue value = event.value(QLatin1String(name));
    return value.isString() ? value.toString() : value.toVariant().toString();
}

} // namespace

PrintEventsTab::PrintEventsTab(PrintCenterDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterEvents"));
    // The column has to exist before load(), which calls redraw() at once and takes items from it.
    m_column = scrolledTabColumn(this, 8);
    load();
}

QHash<QString, int> PrintEventsTab::_dupCounts(const QList<QJsonObject> &events)
{
    return PrintCenterWork::dupCounts(events);
}

QString PrintEventsTab::triggerLabel(const QString &trigger)
{
    static const QHash<QString, QString> labels{
            {QStringLiteral("LOCAL_SEND"), PrintCenterTexts::kTriggerLocalSend},
            {QStringLiteral("REALTIME_EVENT"), PrintCenterTexts::kTriggerRealtime},
            {QStringLiteral("MASTER_WAITER"), PrintCenterTexts::kTriggerMasterWaiter},
            {QStringLiteral("REPRINT"), PrintCenterTexts::kTriggerReprint},
            {QStringLiteral("CANCEL_CHIT"), PrintCenterTexts::kTriggerCancel},
            {QStringLiteral("RECEIPT"), PrintCenterTexts::kTriggerReceipt},
            {QStringLiteral("TEST"), PrintCenterTexts::kTriggerTest},
    };
    // A trigger without an entry is shown as its raw text, so an unknown value from the server
    // stays readable.
    return labels.value(trigger, trigger);
}

QColor PrintEventsTab::triggerColor(const QString &trigger)
{
    static const QHash<QString, Semantic> colours{
            {QStringLiteral("LOCAL_SEND"), Semantic::printLocalSend},
            {QStringLiteral("REALTIME_EVENT"), Semantic::printRealtime},
            {QStringLiteral("MASTER_WAITER"), Semantic::printMasterWaiter},
            {QStringLiteral("CANCEL_CHIT"), Semantic::printCancelChit},
            {QStringLiteral("RECEIPT"), Semantic::printReceipt},
    };
    // REPRINT and TEST have a label above but no colour of their own, so they get the muted one,
    // as unknown triggers do.
    const auto found = colours.constFind(trigger);
    return found == colours.constEnd() ? AppTheme::textMuted() : AppTheme::color(*found);
}

void PrintEventsTab::load()
{
    m_loading = true;
    // Only the error is cleared. The previous events stay, so during a refresh the summary still
    // counts them while the busy bar takes the place of the rows.
    m_error.reset();
    redraw();
    // Numbers this load so that its answer can be told from a later one's. If load 2 starts before
    // load 1 answers, 1 no longer equals the counter and that answer is dropped, whichever arrives
    // first; m_loading then stays set until load 2 answers.
    const int mine = ++m_loadsStarted;
    // The clock is read for each load, so a refresh after midnight asks for the new day. Passing
    // this as context keeps the callback from running once the tab is destroyed.
    QCoro::connect(PrintCenterWork::loadPrintEvents(m_deps.api, m_deps.now()), this,
                   [this, mine](const Result<QList<QJsonObject>> &result) {
                       if (mine != m_loadsStarted)
                           return; // a later load's answer is the one to show
                       m_loading = false;
                       if (result)
                           m_events = result.value();
                       else
                           m_error = PrintCenterTexts::kEventsFailed + QLatin1Char('\n')
                                   + result.failure().message;
                       redraw();
                   });
}

void PrintEventsTab::redraw()
{
    // takeAt() hands the layout item to the caller, so it is deleted here. A layout item does not
    // own its widget, which is why the widget is disposed of separately; the closing stretch has
    // none.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once (a pressed button may still be on the stack).
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *body = m_column->parentWidget();
    const QHash<QString, int> counts = _dupCounts(m_events);
    // Counts keys, not events: one document printed three times adds 1 to the summary, though
    // three rows are marked.
    const auto repeated =
            std::count_if(counts.cbegin(), counts.cend(), [](int n) { return n > 1; });

    auto *header = new QWidget(body);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    auto *titles = new QVBoxLayout;
    titles->addWidget(tabLabel(PrintCenterTexts::kEventsTitle, header, 17, QFont::Bold));
    auto *summary = tabLabel(repeated > 0 ? PrintCenterTexts::kDupPrefix + QString::number(repeated)
                                             + PrintCenterTexts::kDupSuffix
                                          : PrintCenterTexts::kNoDup,
                             header, 13, repeated > 0 ? QFont::Bold : QFont::Normal);
    summary->setObjectName(QStringLiteral("pcEventsSummary"));
    setTextColor(summary,
                 repeated > 0 ? AppTheme::signalText(AppTheme::color(Semantic::danger))
                              : AppTheme::textMuted());
    titles->addWidget(summary);
    line->addLayout(titles, 1);
    auto *refresh = makeBareIconButton(QStringLiteral("pcEventsRefresh"),
                                       AppIcons::named(QStringLiteral("refresh")),
                                       AppTheme::controlText(), 24, header);
    // The button stays enabled while a load runs; pressing it again is harmless because the load
    // counter discards the older answer.
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    line->addWidget(refresh);
    m_column->addWidget(header);
    m_column->addWidget(hairline(body));

    // Loading is tested first, then the error, because m_events may still hold an earlier answer
    // in both states and must not be shown as the current one.
    if (m_loading) {
        QProgressBar *spinner = makeBusyBar(QSize(160, 0), body);
        spinner->setObjectName(QStringLiteral("pcEventsLoading"));
        m_column->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (m_error) {
        auto *error = tabLabel(*m_error, body, 14);
        error->setObjectName(QStringLiteral("pcEventsError"));
        error->setAlignment(Qt::AlignCenter);
        error->setWordWrap(true);
        setTextColor(error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
        m_column->addWidget(error);
    } else if (m_events.isEmpty()) {
        auto *none = tabLabel(PrintCenterTexts::kNoEvents, body, 14);
        none->setObjectName(QStringLiteral("pcEventsEmpty"));
        none->setAlignment(Qt::AlignCenter);
        setTextColor(none, AppTheme::textMuted());
        m_column->addWidget(none);
    } else {
        for (const QJsonObject &event : m_events) {
            // Every event of a repeated key is marked, the first print included, since the count
            // does not tell which came first. An event without a key is never marked.
            const std::optional<QString> key = PrintCenterWork::dupKeyOf(event);
            m_column->addWidget(eventRow(event, key && counts.value(*key) > 1));
        }
    }
    // Takes up the spare height so that a short list stays at the top.
    m_column->addStretch(1);
}

QWidget *PrintEventsTab::eventRow(const QJsonObject &event, bool duplicate)
{
    const QColor danger = AppTheme::color(Semantic::danger);
    auto *row = new RoundedPanel(AppTheme::surface(), duplicate ? danger : AppTheme::borderColor(),
                                 10, m_column->parentWidget());
    row->setObjectName(duplicate ? QStringLiteral("pcEventDuplicate")
                                 : QStringLiteral("pcEventRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    // The server's time is turned into the terminal's own. An unreadable or missing createdAt
    // leaves the label empty, and the rest of the row is still shown.
    const QDateTime at = QDateTime::fromString(textOf(event, "createdAt"), Qt::ISODateWithMs);
    line->addWidget(tabLabel(at.isValid() ? at.toLocalTime().toString(QStringLiteral("HH:mm:ss"))
                                          : QString(),
                             row, 13, QFont::DemiBold));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The title is built up in steps: the station, then the order number behind its mark if there
    // is one, then the duplicate mark.
    QString title = textOf(event, "station");
    const QString number = textOf(event, "orderNumber");
    if (!number.isEmpty())
        title += PrintCenterTexts::kNumberMark + number;
    if (duplicate)
        title += PrintCenterTexts::kDupMark;
    auto *titleLabel = tabLabel(title, row, 14, QFont::Bold);
    titleLabel->setObjectName(QStringLiteral("pcEventTitle"));
    if (duplicate)
        setTextColor(titleLabel, AppTheme::signalText(danger));
    texts->addWidget(titleLabel);
    auto *where =
            tabLabel(PrintCenterTexts::kDevicePrefix + textOf(event, "deviceName")
                             + PrintCenterTexts::kPrinterPrefix + textOf(event, "printerTarget"),
                     row, 12);
    setTextColor(where, AppTheme::textMuted());
    texts->addWidget(where);
    line->addLayout(texts, 1);
    const QString trigger = textOf(event, "trigger");
    const QColor tone = triggerColor(trigger);
    // The chip's ground is the card colour with 12% of the trigger's tone mixed in, while its text
    // takes the readable variant of the same tone.
    auto *chip = new RoundedPanel(AppTheme::mix(AppTheme::surface(), tone, 0.12), QColor(), 8, row);
    auto *chipLine = new QHBoxLayout(chip);
    chipLine->setContentsMargins(10, 4, 10, 4);
    auto *chipText = tabLabel(triggerLabel(trigger), chip, 12, QFont::DemiBold);
    chipText->setObjectName(QStringLiteral("pcEventTrigger"));
    setTextColor(chipText, AppTheme::signalText(tone));
    chipLine->addWidget(chipText);
    line->addWidget(chip);
    return row;
}

} // namespace velmora::pos
