/*
 * Builds the sales report page and keeps it in step with one chosen period. A change of period
 * ends in reload(), which drops the old bundle, starts a load and goes through showState() twice:
 * at once for the loading page, then again when the answer comes. showState() picks the page from
 * m_loading and m_bundle, and showBundle() rebuilds the cards. The Z-report and the risky
 * operations are stacked over m_main one at a time and come back through closeSubPage(). The range
 * and settings dialogs hand their choice to callbacks that feed the same path.
 */
#include "ReportsScreen.h"

#include "ReportCards.h"
#include "ReportPrintDialog.h"
#include "ReportSettingsDialog.h"
#include "ReportTexts.h"
#include "ReportsStyle.h"
#include "RiskyOpsPage.h"
#include "ZReportPage.h"

#include "platform/async/Caught.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

QLabel *reportsGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is made once, for the device pixel ratio the parent has now, so that the glyph
    // stays sharp on a scaled screen: size 24 at a ratio of 2 needs 48 physical pixels a side.
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    return label;
}

// An entry tile: icon, title, subtitle and a chevron; a tap runs `open`.
QPushButton *entryTile(const QString &name, const QString &icon, const QColor &iconColour,
                       const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *tile = new QPushButton(parent);
    tile->setObjectName(name);
    tile->setFlat(true);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setMinimumHeight(AppTheme::kMinTouchSize + 20);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    line->addWidget(reportsGlyph(icon, iconColour, 24, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *head = new DataLabel(title, tile);
    setTextStyle(head, ReportsStyle::kBodyPx, QFont::Bold);
    texts->addWidget(head);
    auto *under = new DataLabel(subtitle, tile);
    under->setWordWrap(true);
    setTextStyle(under, ReportsStyle::kSmallPx);
    setTextColor(under, AppTheme::signalText(AppTheme::textMuted()));
    texts->addWidget(under);
    line->addLayout(texts, 1);
    line->addWidget(reportsGlyph(QStringLiteral("chevron_right"), AppTheme::textMuted(), 22, tile));
    // Mouse events have to pass through the glyphs and labels to the button beneath, so that a tap
    // anywhere on the tile presses it. findChildren() searches at every depth but finds only
    // widgets that exist by now, so this stays after the last child is added.
    for (QWidget *child : tile->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tile;
}

} // namespace

// Builds the whole widget tree first and loads last. The two bars parent their widgets to m_main,
// so it has to exist before they are built. applyRange() reaches m_label, m_chips and m_states
// through showState(), so it comes at the very end. The first load therefore starts on
// construction, not when the screen is first shown.
ReportsScreen::ReportsScreen(ReportsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("reportsScreen"));
    setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_screens = new QStackedWidget(this);
    outer->addWidget(m_screens);

    m_main = new QWidget(m_screens);
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(buildRangeBar());
    auto *divider = new QFrame(m_main);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *body = new QWidget(m_main);
    // m_states is empty until this line, and showState() uses it unchecked, so nothing before here
    // may start a load.
    m_states.emplace(body);
    m_states->setPage(LoadState::loading, makeLoadingPage(QStringLiteral("reportsLoading"), body));

    auto *failedPage = new QWidget(body);
    failedPage->setObjectName(QStringLiteral("reportsFailed"));
    auto *failed = new QVBoxLayout(failedPage);
    failed->addStretch();
    failed->addWidget(
            reportsGlyph(QStringLiteral("cloud_off"), AppTheme::textMuted(), 48, failedPage), 0,
            Qt::AlignCenter);
    m_failedText = new DataLabel(failedPage);
    m_failedText->setObjectName(QStringLiteral("reportsFailedText"));
    m_failedText->setWordWrap(true);
    m_failedText->setAlignment(Qt::AlignCenter);
    failed->addWidget(m_failedText, 0, Qt::AlignCenter);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("reportsRetry"),
                                    t(tr::flowReportsRetry), failedPage);
    retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::onControl()));
    connect(retry, &QPushButton::clicked, this, [this] { reload(); });
    failed->addWidget(retry, 0, Qt::AlignCenter);
    failed->addStretch();
    m_states->setPage(LoadState::failed, failedPage);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("reportsLoaded"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_sectionsHost = new QWidget(scroll);
    auto *centring = new QHBoxLayout(m_sectionsHost);
    centring->setContentsMargins(ReportsStyle::kPagePadding, 8, ReportsStyle::kPagePadding, 16);
    // A page narrower than its cell is centred in it. With a host 1400 wide, the two paddings of
    // 16 leave 1368; the page stops at 1100, and 134 stay free on either side.
    auto *page = new QWidget(m_sectionsHost);
    page->setMaximumWidth(ReportsStyle::kListMaxWidth);
    centring->addWidget(page, 1);
    m_sections = new QVBoxLayout(page);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(10);
    scroll->setWidget(m_sectionsHost);
    m_states->setPage(LoadState::content, scroll);
    m_pull = new PullToReload(scroll);
    connect(m_pull, &PullToReload::reloadRequested, this, &ReportsScreen::reload);
    column->addWidget(body, 1);

    m_screens->addWidget(m_main);
    applyRange(ReportRange::today);
}

QWidget *ReportsScreen::buildTopBar()
{
    const PageTopBar top = makePageTopBar(
            QStringLiteral("reports"), t(tr::flowReportsTitle),
            [this] {
                // Calling an empty std::function throws, so without a way back the tap does
                // nothing.
                if (m_sources.back)
                    m_sources.back();
            },
            m_main);
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    // Ties one icon button to a member function without arguments; Qt drops the bool that clicked
    // carries. The buttons stand in the order of the calls below.
    const auto action = [&](const char *name, const char *icon, const QString &tip,
                            void (ReportsScreen::*run)()) {
        QToolButton *button = makeBareIconButton(QString::fromLatin1(name),
                                                 AppIcons::named(QString::fromLatin1(icon)),
                                                 AppTheme::textPrimary2(), 24, bar);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, run);
        line->addWidget(button);
    };
    action("reportsSettings", "settings", ReportTexts::kReportSettings,
           &ReportsScreen::openReportSettings);
    action("reportsPrint", "print", t(tr::flowReportsPrintTooltip),
           &ReportsScreen::openPrintDialog);
    action("reportsRefresh", "refresh", t(tr::flowReportsRefreshTooltip), &ReportsScreen::reload);
    return bar;
}

QWidget *ReportsScreen::buildRangeBar()
{
    auto *bar = new QWidget(m_main);
    bar->setObjectName(QStringLiteral("reportsRangeBar"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(16, 4, 16, 8);
    column->setSpacing(6);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The order here is a contract with showState(), which compares a chip's index in m_chips with
    // the number of the ReportRange value. A new range has to take the same place in both, or the
    // wrong chip is highlighted.
    const struct
    {
        const char *name;
        const char *key;
        ReportRange range;
    } kinds[] = {{"reportsRangeToday", tr::flowReportsRangeToday, ReportRange::today},
                 {"reportsRangeWeek", tr::flowReportsRangeWeek, ReportRange::week},
                 {"reportsRangeMonth", tr::flowReportsRangeMonth, ReportRange::month},
                 {"reportsRangeCustom", tr::flowReportsRangeCustom, ReportRange::custom}};
    for (const auto &kind : kinds) {
        QPushButton *chip =
                makeButton(ButtonRole::secondary, QString::fromLatin1(kind.name), t(kind.key), bar);
        // Only this chip gets an icon here, and showState() recognises it by that.
        if (kind.range == ReportRange::custom)
            chip->setIcon(AppIcons::named(QStringLiteral("calendar_month"))
                                  .icon(AppTheme::textPrimary2()));
        const ReportRange range = kind.range;
        // The custom chip only opens the picker, so the period and the highlighted chip stay as
        // they are until two days come back. The other chips start their load at once.
        connect(chip, &QPushButton::clicked, this, [this, range] {
            if (range == ReportRange::custom)
                pickCustomRange();
            else
                applyRange(range);
        });
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);
    auto *labelLine = new QHBoxLayout;
    labelLine->addWidget(reportsGlyph(QStringLiteral("event"), AppTheme::textMuted(), 16, bar));
    m_label = new DataLabel(bar);
    m_label->setObjectName(QStringLiteral("reportsPeriodLabel"));
    setTextStyle(m_label, ReportsStyle::kSmallPx, QFont::DemiBold);
    setTextColor(m_label, AppTheme::signalText(AppTheme::textMuted()));
    labelLine->addWidget(m_label, 1);
    column->addLayout(labelLine);
    return bar;
}

// Reads the settings on each call instead of keeping a copy, so changed hours count from the next
// call.
ReportHours ReportsScreen::storedHours() const
{
    const RestaurantSettings &s = m_sources.settings.state();
    return ReportHours{static_cast<int>(s.reportHourFrom), static_cast<int>(s.reportHourTo)};
}

QString ReportsScreen::rangeLabel() const
{
    return reportRangeLabel(m_period, storedHours());
}

// Works out today, the week or the month from the clock and the stored hours, then loads it.
// ReportRange::custom carries no days of its own, so for it m_period is left alone and the call
// only reloads; new days come in through applyCustomDays().
void ReportsScreen::applyRange(ReportRange range)
{
    if (range != ReportRange::custom)
        m_period = reportPeriodOf(range, m_sources.now(), storedHours());
    reload();
}

void ReportsScreen::applyCustomDays(QDate first, QDate last)
{
    m_period = reportCustomPeriod(first, last, storedHours());
    reload();
}

// Loads m_period as it stands; applyRange() and applyCustomDays() are what set it. The bundle is
// dropped before the load because, once loading is over, a missing bundle is what showState()
// takes for a failure.
void ReportsScreen::reload()
{
    // Each load takes the next number, and its answer counts only while that number is the newest.
    // If load 4 is slow and a tap starts load 5, the counter holds 5, so the answer to 4 returns
    // without touching the state, whether it comes before or after the answer to 5.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    m_error.clear();
    m_bundle.reset();
    showState();
    // Asked at each load, so a change of role counts from the next one. A missing callback means
    // no profit.
    const bool seesProfit = m_sources.seesProfit && m_sources.seesProfit();
    // With `this` as the context, the callback is not run once the screen has been destroyed.
    QCoro::connect(m_sources.service.load(m_period.start, m_period.end, seesProfit), this,
                   [this, serial](const Result<ReportBundle> &result) {
                       if (serial != m_loadSerial)
                           return;
                       m_loading = false;
                       m_pull->finished();
                       if (result)
                           m_bundle = result.value();
                       else
                           m_error = result.failure().message;
                       showState();
                   });
}

// Brings the label, the chips and the visible page into line with the members. The order of the
// checks matters: m_bundle is empty during a load too, so m_loading is tested first, or each load
// would open with the failed page.
void ReportsScreen::showState()
{
    m_label->setText(rangeLabel());
    for (int i = 0; i < m_chips.size(); ++i) {
        // With a range whose value is 2, the third chip, the month, turns primary and the other
        // three secondary.
        const bool chosen = static_cast<int>(m_period.range) == i;
        auto *chip = static_cast<QPushButton *>(m_chips[i]);
        setButtonRole(chip, chosen ? ButtonRole::primary : ButtonRole::secondary);
        // The icon carries its own colour, so it is made again to suit the chip's new role.
        if (!chip->icon().isNull())
            chip->setIcon(AppIcons::named(QStringLiteral("calendar_month"))
                                  .icon(chosen ? AppTheme::onControl() : AppTheme::textPrimary2()));
    }
    if (m_loading) {
        m_states->show(LoadState::loading);
        return;
    }
    if (!m_bundle) {
        m_failedText->setText(t(tr::flowReportsLoadFailedPrefix) + QStringLiteral(": ") + m_error);
        m_states->show(LoadState::failed);
        return;
    }
    showBundle();
    m_states->show(LoadState::content);
}

void ReportsScreen::showBundle()
{
    // takeAt() hands over the layout item but leaves its widget alive under the page, so both are
    // disposed of here. The stretch at the end has no widget, hence the test. deleteLater() waits
    // for the event loop, so a handler of an old card that is still running keeps its object.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QWidget *page = m_sections->parentWidget();
    const ReportBundle &b = *m_bundle;
    const QString label = rangeLabel();
    m_sections->addWidget(
            reportSectionTitle(QStringLiteral("insights"), t(tr::flowReportsSummary), label, page));
    m_sections->addWidget(reportSummaryGrid(b.summary, page));
    if (b.profit) {
        m_sections->addWidget(reportSectionTitle(QStringLiteral("trending_up"),
                                                 t(tr::flowReportsProfit), label, page));
        m_sections->addWidget(reportProfitGrid(*b.profit, page));
    }
    m_sections->addWidget(reportSectionTitle(QStringLiteral("star"), t(tr::flowReportsTop5),
                                             t(tr::flowReportsBestSellers), page));
    m_sections->addWidget(reportTopProductsCard(b.topProducts, page));
    m_sections->addWidget(reportSectionTitle(QStringLiteral("payments"),
                                             t(tr::flowReportsPaymentMethods),
                                             t(tr::flowReportsBreakdown), page));
    m_sections->addWidget(reportPaymentsCard(b.payments, page));
    // An empty staff list drops the heading along with the card, while the best sellers and
    // payments are added whatever they hold.
    if (!b.staff.isEmpty()) {
        m_sections->addWidget(reportSectionTitle(QStringLiteral("groups"), ReportTexts::kStaffTitle,
                                                 ReportTexts::kStaffSubtitle, page));
        m_sections->addWidget(reportStaffCard(b.staff, m_period.start, m_period.end, page));
    }
    m_sections->addWidget(reportSectionTitle(QStringLiteral("receipt_long"),
                                             t(tr::flowReportsZReport),
                                             t(tr::flowReportsZReportSubtitle), page));
    QPushButton *z = entryTile(QStringLiteral("reportsZEntry"), QStringLiteral("receipt"),
                               AppTheme::primary(), t(tr::flowReportsTodayZReport),
                               t(tr::flowReportsTodayZReportSubtitle), page);
    connect(z, &QPushButton::clicked, this, &ReportsScreen::openZReport);
    m_sections->addWidget(z);
    // The role is asked again rather than read off b.profit, so this entry follows the role at the
    // time the cards are drawn.
    if (m_sources.seesProfit && m_sources.seesProfit()) {
        m_sections->addWidget(reportSectionTitle(QStringLiteral("gpp_maybe"),
                                                 ReportTexts::kRiskyTitle,
                                                 ReportTexts::kRiskySubtitle, page));
        QPushButton *risky =
                entryTile(QStringLiteral("reportsRiskyEntry"), QStringLiteral("gpp_maybe"),
                          AppTheme::color(Semantic::danger), ReportTexts::kRiskyTitle,
                          ReportTexts::kRiskyEntrySubtitle, page);
        connect(risky, &QPushButton::clicked, this, &ReportsScreen::openRiskyOperations);
        m_sections->addWidget(risky);
    }
    m_sections->addStretch();
}

void ReportsScreen::pickCustomRange()
{
    const QDate today = m_sources.now().date();
    const ReportPeriod current = m_period;
    openAppDialog(
            [today, current](AppDialog &dialog) -> QWidget * {
                return reportCustomRangePicker(dialog, today, current.firstDay, current.lastDay);
            },
            this,
            [this](const std::optional<QVariant> &value) {
                // No value means that nothing was chosen, so the period stays and nothing is
                // loaded. A choice has to be a list of exactly two dates, the first day and then
                // the last; a list of another size is ignored.
                if (!value)
                    return;
                const QList<QVariant> days = value->toList();
                if (days.size() == 2)
                    applyCustomDays(days[0].toDate(), days[1].toDate());
            });
}

void ReportsScreen::openReportSettings()
{
    // This copy serves twice: its report fields fill the dialog, and the settings to be saved are
    // built from it with just the hours and the note replaced.
    const RestaurantSettings before = m_sources.settings.state();
    openAppDialog(
            [before](AppDialog &dialog) -> QWidget * {
                return new ReportSettingsDialog(dialog, static_cast<int>(before.reportHourFrom),
                                                static_cast<int>(before.reportHourTo),
                                                before.reportPrintNote);
            },
            this,
            [this, before](const std::optional<QVariant> &value) {
                if (!value)
                    return;
                const ReportSettings chosen = ReportSettings::fromVariant(*value);
                RestaurantSettings next = before.copyWith({.reportHourFrom = chosen.hourFrom,
                                                           .reportHourTo = chosen.hourTo,
                                                           .reportPrintNote = chosen.note});
                QCoro::connect(caughtWithReason(m_sources.settings.update(std::move(next)),
                                                "reportSettings"),
                               this, [this](const Result<> &stored) {
                                   // Runs whether or not the save worked, so that today, the week
                                   // or the month is worked out again from the hours the settings
                                   // hold now. The toast then tells how the save went.
                                   applyRange(m_period.range);
                                   TopToast::showSnack(
                                           this,
                                           stored ? SnackBar{.content = ReportTexts::kSettingsSaved,
                                                             .backgroundColor = AppTheme::accent()}
                                                  : SnackBar{.content = stored.failure().message,
                                                             .backgroundColor = AppTheme::color(
                                                                     Semantic::danger)});
                               });
            });
}

void ReportsScreen::openPrintDialog()
{
    // The dialog gets the period and label of this moment and keeps to them. The loaded bundle is
    // not handed over, so the dialog can be opened while the screen is still loading or after its
    // load has failed.
    const ReportPeriod period = m_period;
    const QString label = rangeLabel();
    ReportPrintDialogInput input{.service = m_sources.service,
                                 .settings = m_sources.settings,
                                 .print = m_sources.print,
                                 .now = m_sources.now,
                                 .start = period.start,
                                 .end = period.end,
                                 .periodLabel = label};
    openAppDialog(
            [input](AppDialog &dialog) -> QWidget * {
                return new ReportPrintDialog(dialog, input);
            },
            this);
}

void ReportsScreen::openZReport()
{
    // Gets the clock and not m_period, so the range chosen on the screen is not passed on to the
    // Z-report.
    showSubPage(new ZReportPage(
            m_sources.service, m_sources.now, [this] { closeSubPage(); }, m_screens));
}

void ReportsScreen::openRiskyOperations()
{
    // The start and end are copied into the page, which keeps them for life; another period needs
    // a new page.
    showSubPage(new RiskyOpsPage(
            m_sources.service, m_period.start, m_period.end, [this] { closeSubPage(); },
            m_screens));
}

void ReportsScreen::showSubPage(QWidget *page)
{
    // Closing the previous page first keeps at most one sub-page in the stack, the one m_subPage
    // points to.
    closeSubPage();
    m_subPage = page;
    m_screens->addWidget(page);
    m_screens->setCurrentWidget(page);
}

void ReportsScreen::closeSubPage()
{
    // Does nothing when no sub-page is open, so showSubPage() can call it freely. The main page is
    // made current before the other is taken out. removeWidget() does not delete the page, and as
    // this often runs from the page's own back button, deleteLater() lets that click finish before
    // the page goes. Clearing m_subPage makes a second call harmless.
    if (!m_subPage)
        return;
    m_screens->setCurrentWidget(m_main);
    m_screens->removeWidget(m_subPage);
    m_subPage->deleteLater();
    m_subPage = nullptr;
}

} // namespace velmora::pos
