/*
 * Shows one calendar day's report and lets the user move between days. The constructor builds the
 * bar and the loading, failed and content pages once; after that reload() asks the service and
 * show() draws whatever the members hold. shiftDay() and pickDay() change m_selected only once the
 * new day is accepted, then call reload(), so day and request stay together. m_serial ties each
 * answer to its request, so a late answer cannot replace a newer one. show() works from m_loading,
 * m_report and m_error, which therefore have to be set before it is called.
 */
#include "ZReportPage.h"

#include "ReportCards.h"
#include "ReportPageBar.h"
#include "ReportTexts.h"
#include "ReportsStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/reports/ReportPeriod.h"
#include "core/reports/ReportsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
using LoadState = LoadStates::State;
} // namespace

// m_selected is filled by calling the member m_now, not the parameter `now`, which has been moved
// from by then. This relies on m_now being declared before m_selected in the class, since members
// are initialised in declaration order.
ZReportPage::ZReportPage(ReportsService &service, std::function<QDateTime()> now,
                         std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_service(service)
    , m_now(std::move(now))
    , m_selected(m_now())
{
    setObjectName(QStringLiteral("zReportPage"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar bar =
            makePageTopBar(QStringLiteral("zReport"), t(tr::flowReportsZReportTitle),
                           std::move(back), this, {.titlePx = ReportsStyle::kTitlePx});
    QToolButton *previous =
            addReportBarButton(bar, QStringLiteral("zReportPrevious"),
                               QStringLiteral("chevron_left"), ReportTexts::kPreviousDay);
    connect(previous, &QToolButton::clicked, this, [this] { shiftDay(-1); });
    QToolButton *calendar =
            addReportBarButton(bar, QStringLiteral("zReportCalendar"),
                               QStringLiteral("calendar_month"), ReportTexts::kPickDate);
    connect(calendar, &QToolButton::clicked, this, &ZReportPage::openPicker);
    // Kept as a member, unlike the other bar buttons, because show() switches it on and off with
    // the selected day.
    m_forward = addReportBarButton(bar, QStringLiteral("zReportNext"),
                                   QStringLiteral("chevron_right"), ReportTexts::kNextDay);
    connect(m_forward, &QToolButton::clicked, this, [this] { shiftDay(1); });
    QToolButton *refresh = addReportBarButton(bar, QStringLiteral("zReportRefresh"),
                                              QStringLiteral("refresh"), ReportTexts::kRefresh);
    connect(refresh, &QToolButton::clicked, this, &ZReportPage::reload);
    column->addWidget(bar.bar);

    auto *body = new QWidget(this);
    // The holder of the pages needs `body` to exist, so it is an optional filled here and not in
    // the initialiser list. It must be set before the first reload(), which shows the loading page
    // through it.
    m_states.emplace(body);
    m_states->setPage(LoadState::loading, makeLoadingPage(QString(), body));
    m_errorText = new DataLabel(body);
    m_errorText->setObjectName(QStringLiteral("zReportError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_states->setPage(LoadState::failed, m_errorText);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("zReportLoaded"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *host = new QWidget(scroll);
    // Only the contents of this layout are replaced by show(); the scroll area and its host live
    // as long as the page.
    m_sections = new QVBoxLayout(host);
    m_sections->setContentsMargins(ReportsStyle::kPagePadding, 8, ReportsStyle::kPagePadding, 16);
    m_sections->setSpacing(10);
    scroll->setWidget(host);
    m_states->setPage(LoadState::content, scroll);
    column->addWidget(body, 1);
    // Comes last because reload() calls show() at once, and show() uses m_forward, m_states,
    // m_errorText and m_sections.
    reload();
}

// Compares dates only, so the time of day in either value does not matter. The clock is read on
// each call, not remembered from when the page opened.
bool ZReportPage::isToday() const
{
    return m_selected.date() == m_now().date();
}

void ZReportPage::shiftDay(int days)
{
    // Without a value the step is refused, and neither the day shown nor the running request is
    // touched.
    const std::optional<QDateTime> next = zReportStep(m_selected, days, m_now());
    if (!next)
        return;
    m_selected = *next;
    reload();
}

void ZReportPage::pickDay(QDate day)
{
    const QDate today = m_now().date();
    // The limits match those of the calendar in openPicker() and are checked again here because
    // the method is public. With today at 10 March 2025, 1 January 2023 and 10 March 2025 are
    // accepted, while 31 December 2022 and 11 March 2025 are ignored.
    if (!day.isValid() || day > today || day < QDate(today.year() - 2, 1, 1))
        return;
    m_selected = day.startOfDay();
    reload();
}

void ZReportPage::reload()
{
    // Each request takes the next number and its callback keeps a copy. If requests 2 and 3 are
    // both running, the answer to 2 finds m_serial at 3 and is dropped, whichever arrives first.
    const quint64 serial = ++m_serial;
    m_loading = true;
    // The old report goes before the loading page is drawn, so report() gives nothing while
    // loading and a failure cannot leave another day's figures behind.
    m_report.reset();
    show();
    // Only the date of m_selected is sent. With `this` as the context, the callback is not run
    // once the page has been destroyed.
    QCoro::connect(m_service.zReport(m_selected.date()), this,
                   [this, serial](const Result<ZReport> &result) {
                       if (serial != m_serial)
                           return;
                       // Reached by the newest request only, so an outdated answer cannot end the
                       // loading state of the one still running.
                       m_loading = false;
                       if (result)
                           m_report = result.value();
                       else
                           m_error = result.failure().message;
                       show();
                   });
}

// Picks the page in a fixed order: loading first, then failure when no report is held, then the
// report. m_error is read only in the failed case, so a text left from an earlier failure does no
// harm.
void ZReportPage::show()
{
    m_forward->setEnabled(!isToday());
    if (m_loading) {
        m_states->show(LoadState::loading);
        return;
    }
    if (!m_report) {
        m_errorText->setText(t(tr::flowReportsErrorPrefix) + QStringLiteral(": ") + m_error);
        m_states->show(LoadState::failed);
        return;
    }
    // takeAt() hands over the item but not its widget, so both are released: the widget through
    // the event loop, the item at once. The closing stretch is an item without a widget, hence the
    // test.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QWidget *host = m_sections->parentWidget();
    const ZReport &z = *m_report;
    const QColor band = AppTheme::primary();
    auto *header = new RoundedPanel(band, QColor(), ReportsStyle::kCardRadius, host);
    header->setObjectName(QStringLiteral("zReportHeader"));
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 14, 16, 14);
    auto *icon = new QLabel(header);
    // The ink is worked out against the band's own colour, from two candidates and a contrast of
    // 4.5, so the header follows a change of the primary colour.
    const QColor ink = AppTheme::withContrast(AppTheme::color(Semantic::onColour),
                                              AppTheme::color(Semantic::darkInk), {band}, 4.5);
    icon->setPixmap(AppIcons::named(QStringLiteral("event")).pixmap(28, ink, devicePixelRatioF()));
    headerLine->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *date = new DataLabel(z.date, header);
    date->setObjectName(QStringLiteral("zReportDate"));
    setTextStyle(date, ReportsStyle::kTitlePx + 2, QFont::Bold);
    setTextColor(date, ink);
    texts->addWidget(date);
    auto *generated = new DataLabel(t(tr::flowReportsReportDatePrefix) + QStringLiteral(" · ")
                                            + z.generatedAt.toString(QStringLiteral("HH:mm"))
                                            + QLatin1Char(' ') + t(tr::flowReportsGeneratedSuffix),
                                    header);
    generated->setObjectName(QStringLiteral("zReportGenerated"));
    setTextStyle(generated, ReportsStyle::kSmallPx);
    setTextColor(generated, ink);
    texts->addWidget(generated);
    headerLine->addLayout(texts, 1);
    m_sections->addWidget(header);
    m_sections->addWidget(reportSummaryGrid(z.summary, host));
    m_sections->addWidget(reportSectionTitle(QStringLiteral("storefront"),
                                             ReportTexts::kSalesTypesTitle,
                                             ReportTexts::kSalesTypesSubtitle, host));
    m_sections->addWidget(reportSalesTypeCard(z.orderTypes, host));
    m_sections->addWidget(reportSectionTitle(QStringLiteral("payments"),
                                             t(tr::flowReportsPaymentMethods),
                                             t(tr::flowReportsZReportPaymentSubtitle), host));
    m_sections->addWidget(reportPaymentsCard(z.paymentBreakdown, host));
    // Takes up the spare height so that the sections stay together at the top; the next show()
    // removes it with the rest.
    m_sections->addStretch();
    m_states->show(LoadState::content);
}

void ZReportPage::openPicker()
{
    const QDate today = m_now().date();
    const QDate current = m_selected.date();
    // The builder captures the two dates by value, so it does not depend on the locals of this
    // function.
    openAppDialog(
            [today, current](AppDialog &dialog) -> QWidget * {
                auto *calendar = new QCalendarWidget;
                calendar->setObjectName(QStringLiteral("zReportPicker"));
                calendar->setLocale(QLocale(QStringLiteral("az")));
                calendar->setToolTip(ReportTexts::kZReportDateHelp);
                calendar->setMinimumDate(QDate(today.year() - 2, 1, 1));
                calendar->setMaximumDate(today);
                calendar->setSelectedDate(current);
                // Both signals close the dialog with the day: activated covers the Enter key,
                // clicked a single press on a date.
                QObject::connect(calendar, &QCalendarWidget::activated, calendar,
                                 [&dialog](QDate day) { dialog.closeWith(QVariant(day)); });
                QObject::connect(calendar, &QCalendarWidget::clicked, calendar,
                                 [&dialog](QDate day) { dialog.closeWith(QVariant(day)); });
                return calendar;
            },
            this,
            [this](const std::optional<QVariant> &value) {
                // Closing without a choice gives no value, and the selected day stays without a
                // new request.
                if (value)
                    pickDay(value->toDate());
            });
}

} // namespace velmora::pos
