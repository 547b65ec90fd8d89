/*
 * Builds the audit page's widgets in the constructor and then drives them through pairs of
 * methods: a load method starts a request, and a show method draws the state of that area. A load
 * marks its Area as loading, gives the request a number and a key and shows this at once; the
 * answer's callback then updates the Area and its data and calls the show method again. The
 * summary answer also feeds the anomalies tab, so three requests serve the three tabs and the
 * cards. The loads read the period, action and search when they start, so these must be set before
 * a load is called.
 */
#include "features/audit/AuditScreen.h"

#include "platform/i18n/LanguageCase.h"
#include "core/audit/AuditCsvFile.h"
#include "core/audit/AuditPeriod.h"
#include "core/audit/AuditService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/audit/AuditAreaView.h"
#include "features/audit/AuditDetailDialog.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/Buttons.h"
#include "uikit/ClampedText.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The position matters: buildPeriodChips pairs these with its labels and with m_chips by index.
// The same strings are compared with m_period and sent to the service, so the initial value of
// m_period has to be one of them for a chip to be lit at the start.
const QString kAuditPeriods[3] = {QStringLiteral("today"), QStringLiteral("week"),
                                  QStringLiteral("month")};

// Handed to the log model as its text for a row. The tiles are painted from the record itself and
// do not use this text. An entry without an actor's e-mail is put down to the system.
QString auditEntryText(const AuditEntry &entry)
{
    return entry.actionLabel() + QStringLiteral(" · ") + entry.entityLabel() + QStringLiteral(" · ")
            + entry.actorEmail.value_or(t(tr::modAuditSystemActor));
}

// The name falls back to the e-mail and then to a question mark, each step taken when the value
// before it is absent.
QString auditSessionText(const StaffSessionEntry &session)
{
    return session.fullName.value_or(session.email.value_or(QStringLiteral("?")))
            + QStringLiteral(" · ") + session.durationLabel();
}

// The severity is compared in lower case elsewhere ("high", "medium") and is put in capitals just
// for display.
QString auditAnomalyText(const Anomaly &anomaly)
{
    return upperAscii(anomaly.severity) + QStringLiteral(" · ")
            + anomaly.userEmail.value_or(QStringLiteral("?")) + QStringLiteral(" · ")
            + anomaly.reason;
}

} // namespace

// The filter's combo box uses its item index as an index into this list, so the order must match
// the labels in buildOperationsPage. The empty first entry stands for no filter, which is also how
// m_action starts.
const QList<std::optional<QString>> &AuditScreen::actionItems()
{
    // Built once, at the first call, so the returned reference stays good for the rest of the run.
    static const QList<std::optional<QString>> items{
            std::nullopt,
            QStringLiteral("LOGIN"),
            QStringLiteral("LOGOUT"),
            QStringLiteral("PIN_LOGIN_FAIL"),
            QStringLiteral("CREATE"),
            QStringLiteral("UPDATE"),
            QStringLiteral("SOFT_DELETE"),
            QStringLiteral("DELETE"),
    };
    return items;
}

// The order of construction counts. The models come first because the views take them in setList,
// and m_pages must exist before buildOperationsPage uses it as a parent. The show and load calls
// come last because they reach into views from every page.
AuditScreen::AuditScreen(AuditScreenDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("auditScreen"));
    setAutoFillBackground(true);
    m_logModel = new AuditLogModel(auditEntryText, this);
    m_sessionModel = new AuditSessionModel(auditSessionText, this);
    m_anomalyModel = new AuditAnomalyModel(auditAnomalyText, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addWidget(buildPeriodChips());

    // The tabs are added in the order in which the pages go into m_pages below: operations,
    // sessions, anomalies. The tab's index is passed straight on as the page's index, so a new tab
    // needs its page at the same position.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("auditTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    const QColor ink = AppTheme::textPrimary2();
    m_tabs->addTab(AppIcons::named(QStringLiteral("list")).icon(ink), t(tr::modAuditTabOperations));
    m_tabs->addTab(AppIcons::named(QStringLiteral("login")).icon(ink), t(tr::modAuditTabSessions));
    m_tabs->addTab(AppIcons::named(QStringLiteral("warning")).icon(ink),
                   t(tr::modAuditTabAnomalies));
    m_tabs->setMinimumHeight(AppTheme::kMinTouchSize);
    m_tabs->setIconSize(QSize(20, 20));
    column->addWidget(m_tabs);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 10, 16, 8);
    bodyLayout->setSpacing(10);
    bodyLayout->addWidget(buildSummaryCards());

    m_pages = new QStackedWidget(body);
    m_pages->addWidget(buildOperationsPage());
    m_sessionsView = new AuditAreaView(
            QStringLiteral("auditSessions"), t(tr::modAuditEmptySessions),
            [this] { loadSessions(); }, m_pages);
    m_sessionsView->setList(m_sessionModel, new SessionTileDelegate(m_sessionsView));
    m_sessionsView->setPullToRefresh([this] { loadSessions(); });
    m_pages->addWidget(m_sessionsView);
    // Anomalies have no request of their own. They arrive inside the summary, so this view's
    // callback loads the summary again, and showSummary fills its model.
    m_anomaliesView = new AuditAreaView(
            QStringLiteral("auditAnomalies"), t(tr::modAuditEmptyAnomalies),
            [this] { loadSummary(); }, m_pages);
    m_anomaliesView->setList(m_anomalyModel, new AnomalyTileDelegate(m_anomaliesView));
    m_pages->addWidget(m_anomaliesView);
    bodyLayout->addWidget(m_pages, 1);
    column->addWidget(body, 1);
    // Switching tabs loads nothing: each page shows what its area holds.
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    showSummary();
    showLogs();
    showSessions();
    // The three requests start here, after every widget they will update has been built.
    refreshAll();
}

// Adds the refresh and export buttons to the line that makePageTopBar returns. The export button
// is kept in a member because exportCsv disables it while it runs.
QWidget *AuditScreen::buildTopBar()
{
    // The tabs follow right under the bar.
    const PageTopBar top = makePageTopBar(QStringLiteral("audit"), t(tr::modAuditAppBarTitle),
                                          m_deps.back, this, {.margins = QMargins(12, 10, 16, 4)});
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    const QColor ink = AppTheme::textPrimary2();
    m_refresh = makeBareIconButton(QStringLiteral("auditRefresh"),
                                   AppIcons::named(QStringLiteral("refresh")), ink, 24, bar);
    m_refresh->setToolTip(t(tr::modAuditRefresh));
    connect(m_refresh, &QToolButton::clicked, this, [this] { refreshAll(); });
    line->addWidget(m_refresh);
    m_download = makeBareIconButton(QStringLiteral("auditExport"),
                                    AppIcons::named(QStringLiteral("download")), ink, 24, bar);
    m_download->setToolTip(t(tr::modAuditExportCsv));
    connect(m_download, &QToolButton::clicked, this, [this] { exportCsv(); });
    line->addWidget(m_download);
    return bar;
}

// Needs m_period already set, since the chip that matches it is lit here. The stretches on both
// sides keep the row of chips in the middle.
QWidget *AuditScreen::buildPeriodChips()
{
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 4, 16, 6);
    line->setSpacing(8);
    line->addStretch();
    const char *labels[3] = {tr::modAuditPeriodToday, tr::modAuditPeriodWeek,
                             tr::modAuditPeriodMonth};
    for (int i = 0; i < 3; ++i) {
        m_chips[i] = makeChip(QStringLiteral("auditPeriod_") + kAuditPeriods[i], t(labels[i]), row);
        setChipChosen(m_chips[i], kAuditPeriods[i] == m_period);
        // The click handler outlives this loop, so it captures its own copy of the period.
        const QString period = kAuditPeriods[i];
        connect(m_chips[i], &QPushButton::clicked, this, [this, period] { choosePeriod(period); });
        line->addWidget(m_chips[i]);
    }
    line->addStretch();
    return row;
}

// Makes one card without figures and files its parts under index in the m_card arrays; showSummary
// fills them later by the same index. m_cards must exist already, as it is the card's parent.
QWidget *AuditScreen::buildCard(int index, const QString &icon)
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, m_cards);
    card->setObjectName(QStringLiteral("auditCard%1").arg(index));
    auto *line = new QHBoxLayout(card);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    m_cardIconBoxes[index] = new RoundedPanel(AppTheme::surface(), QColor(), 10, card);
    m_cardIconBoxes[index]->setFixedSize(40, 40);
    auto *boxLine = new QHBoxLayout(m_cardIconBoxes[index]);
    boxLine->setContentsMargins(0, 0, 0, 0);
    m_cardIcons[index] = new QLabel(m_cardIconBoxes[index]);
    m_cardIcons[index]->setObjectName(QStringLiteral("auditCardIcon%1").arg(index));
    m_cardIcons[index]->setAlignment(Qt::AlignCenter);
    // The icon's name is kept on the label because the pixmap cannot be drawn yet: its colour
    // depends on the figures. showSummary reads the name back and renders it.
    m_cardIcons[index]->setProperty("glyph", icon);
    boxLine->addWidget(m_cardIcons[index]);
    line->addWidget(m_cardIconBoxes[index]);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    m_cardValues[index] = new ClampedText(QString(), 1, card);
    m_cardValues[index]->setObjectName(QStringLiteral("auditCardValue%1").arg(index));
    setTextStyle(m_cardValues[index], 20, QFont::Bold);
    texts->addWidget(m_cardValues[index]);
    m_cardLabels[index] = new DataLabel(card);
    m_cardLabels[index]->setObjectName(QStringLiteral("auditCardLabel%1").arg(index));
    setTextStyle(m_cardLabels[index], 12);
    setTextColor(m_cardLabels[index], AppTheme::textSecondary());
    texts->addWidget(m_cardLabels[index]);
    texts->addStretch();
    line->addLayout(texts, 1);
    return card;
}

// Page 0 of the stack is the loading band and page 1 the row of cards. showSummary switches
// between them by these numbers, so the order of the two addWidget calls must stay.
QWidget *AuditScreen::buildSummaryCards()
{
    m_cards = new QStackedWidget(this);
    m_cards->setObjectName(QStringLiteral("auditCards"));
    QWidget *band = makeLoadingPage(QStringLiteral("auditCardsLoading"), m_cards, QSize(120, 6));
    band->setFixedHeight(100);
    m_cards->addWidget(band);

    auto *row = new QWidget(m_cards);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // Card order: operations, first user, anomalies. showSummary fills its arrays of colours,
    // values and labels in the same order.
    const QString icons[3] = {QStringLiteral("bolt"), QStringLiteral("person"),
                              QStringLiteral("warning")};
    for (int i = 0; i < 3; ++i)
        line->addWidget(buildCard(i, icons[i]), 1);
    m_cards->addWidget(row);
    // With a fixed vertical policy the stack keeps to the height of its size hint, and the
    // remaining height goes to the pages below it.
    m_cards->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return m_cards;
}

// Must run after m_pages is created and before the first showLogs, which needs m_logsView.
QWidget *AuditScreen::buildOperationsPage()
{
    auto *page = new QWidget(m_pages);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(10);
    m_searchField = new QLineEdit(page);
    m_searchField->setObjectName(QStringLiteral("auditSearch"));
    m_searchField->setPlaceholderText(t(tr::modAuditSearchHint));
    m_searchField->setMinimumHeight(AppTheme::kMinTouchSize);
    m_searchField->addAction(
            AppIcons::named(QStringLiteral("search")).icon(AppTheme::textSecondary()),
            QLineEdit::LeadingPosition);
    // The search is sent on Enter and not while typing, so a word costs one request and not one
    // per letter.
    connect(m_searchField, &QLineEdit::returnPressed, this,
            [this] { submitSearch(m_searchField->text()); });
    bar->addWidget(m_searchField, 1);
    m_actionFilter = new QComboBox(page);
    m_actionFilter->setObjectName(QStringLiteral("auditActionFilter"));
    m_actionFilter->setToolTip(t(tr::modAuditActionHint));
    m_actionFilter->setAccessibleName(t(tr::modAuditActionHint));
    m_actionFilter->setMinimumHeight(AppTheme::kMinTouchSize);
    m_actionFilter->setMinimumWidth(180);
    // One label for each entry of actionItems(), in the same order. For example, item 3 shows the
    // failed label and filters by PIN_LOGIN_FAIL.
    const char *items[8] = {tr::modAuditActionAll,        tr::modAuditActionLogin,
                            tr::modAuditActionLogout,     tr::modAuditActionFailed,
                            tr::modAuditActionCreate,     tr::modAuditActionUpdate,
                            tr::modAuditActionSoftDelete, tr::modAuditActionDelete};
    for (const char *item : items)
        m_actionFilter->addItem(t(item));
    // The activated signal comes from the user's choice and not from setCurrentIndex, so
    // chooseAction can move the box itself without being called again. It also fires when the same
    // item is picked again, which loads the list anew.
    connect(m_actionFilter, &QComboBox::activated, this, [this](int item) { chooseAction(item); });
    bar->addWidget(m_actionFilter);
    column->addLayout(bar);

    m_logsView = new AuditAreaView(
            QStringLiteral("auditLogs"), t(tr::modAuditEmptyLogs), [this] { loadLogs(); }, page);
    m_logsView->setList(m_logModel, new LogTileDelegate(m_logsView));
    m_logsView->setPullToRefresh([this] { loadLogs(); });
    connect(m_logsView->list(), &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            showDetail(m_logModel->row(index.row()));
    });
    column->addWidget(m_logsView, 1);
    return page;
}

// Worked out from the clock at each call and not stored, so a later refresh uses the time at which
// it is made.
QDateTime AuditScreen::periodStart() const
{
    return auditPeriodStart(m_period, m_deps.now());
}

// True while at least one of the three areas waits for its newest answer. A running export is not
// counted; exporting() tells that.
bool AuditScreen::loading() const
{
    return m_summaryArea.loading || m_logsArea.loading || m_sessionsArea.loading;
}

// The three requests run independently: their answers may come in any order, and a failure in one
// area leaves the others as they are.
void AuditScreen::refreshAll()
{
    loadSummary();
    loadLogs();
    loadSessions();
}

void AuditScreen::choosePeriod(const QString &period)
{
    if (period == m_period)
        return;
    // Stored before refreshAll, because the loads read m_period for the request as well as for the
    // key.
    m_period = period;
    for (int i = 0; i < 3; ++i)
        setChipChosen(m_chips[i], kAuditPeriods[i] == m_period);
    refreshAll();
}

// The other reloads reuse m_search, so text typed without Enter has no effect on a refresh or a
// change of period.
void AuditScreen::submitSearch(const QString &text)
{
    m_search = text.trimmed();
    loadLogs();
}

void AuditScreen::chooseAction(int item)
{
    // A combo box reports -1 when nothing is selected. Such an index, or one past the list, leaves
    // the filter as it was and loads nothing.
    if (item < 0 || item >= actionItems().size())
        return;
    m_action = actionItems().at(item);
    // Brings the box into line when the choice was made by a call and not in the box itself.
    if (m_actionFilter->currentIndex() != item)
        m_actionFilter->setCurrentIndex(item);
    loadLogs();
}

// Names what a request for operations asked for, so that a failed load can tell whether the rows
// on show still fit. The period "today" with no action and the search "anna" gives "today", an
// empty line and "anna". The period's name is used and not its start time, so a later refresh has
// the same key.
QString AuditScreen::logsKey() const
{
    return m_period + QLatin1Char('\n') + m_action.value_or(QString()) + QLatin1Char('\n')
            + m_search;
}

// The pattern shared by the three loads. Say request 1 is out for today and the user picks the
// week: request 2 makes newest 2, so answer 1 is dropped whenever it comes, and the area stays
// loading until answer 2. After an accepted answer either shown is true and failure is empty, or
// shown is false and failure holds the message.
void AuditScreen::loadSummary()
{
    Area &area = m_summaryArea;
    // The state is set and shown before the request is started, so an answer that is ready at once
    // cannot be overwritten by the loading state.
    area.loading = true;
    const int number = ++area.newest;
    // Copied now because m_period may have changed by the time the answer arrives.
    const QString key = m_period;
    showSummary();
    // Passing this as the context means the callback is not run once the screen has been
    // destroyed, so its use of members is sound.
    QCoro::connect(m_deps.service.getSummary(m_period), this,
                   [this, number, key](Result<AuditSummary> loaded) {
                       Area &area = m_summaryArea;
                       if (number != area.newest)
                           return;
                       area.loading = false;
                       if (loaded) {
                           m_summary = loaded.value();
                           area.shown = true;
                           area.shownFor = key;
                           // A failure from an earlier try stays in the area until a success
                           // clears it here.
                           area.failure.reset();
                       } else if (!(area.shown && area.shownFor == key)) {
                           // The old summary belongs to another period, so it is dropped and not
                           // shown under the new chip. When the period is the same, this branch is
                           // skipped and the old figures return.
                           m_summary.reset();
                           area.shown = false;
                           area.failure = loaded.failure().message;
                       }
                       showSummary();
                   });
}

// Works like loadSummary, but the key also covers action and search. If the whole of today is on
// show and a search for "anna" fails, the keys differ, so the list is emptied and the failure
// appears; if a plain refresh of today fails, the keys match and the rows stay.
void AuditScreen::loadLogs()
{
    Area &area = m_logsArea;
    area.loading = true;
    const int number = ++area.newest;
    const QString key = logsKey();
    showLogs();
    QCoro::connect(m_deps.service.listLogs(m_action, periodStart(), m_search), this,
                   [this, number, key](Result<AuditLogPage> loaded) {
                       Area &area = m_logsArea;
                       if (number != area.newest)
                           return;
                       area.loading = false;
                       if (loaded) {
                           m_logModel->setRows(loaded.value().items);
                           area.shown = true;
                           area.shownFor = key;
                           area.failure.reset();
                       } else if (!(area.shown && area.shownFor == key)) {
                           // Emptied along with the failure, so that logs() does not go on
                           // returning rows of the earlier filter.
                           m_logModel->setRows({});
                           area.shown = false;
                           area.failure = loaded.failure().message;
                       }
                       showLogs();
                   });
}

// The key is the period alone, since neither the search nor the action is part of this request.
void AuditScreen::loadSessions()
{
    Area &area = m_sessionsArea;
    area.loading = true;
    const int number = ++area.newest;
    const QString key = m_period;
    showSessions();
    QCoro::connect(m_deps.service.listSessions(periodStart()), this,
                   [this, number, key](Result<QList<StaffSessionEntry>> loaded) {
                       Area &area = m_sessionsArea;
                       if (number != area.newest)
                           return;
                       area.loading = false;
                       if (loaded) {
                           m_sessionModel->setRows(loaded.value());
                           area.shown = true;
                           area.shownFor = key;
                           area.failure.reset();
                       } else if (!(area.shown && area.shownFor == key)) {
                           m_sessionModel->setRows({});
                           area.shown = false;
                           area.failure = loaded.failure().message;
                       }
                       showSessions();
                   });
}

// Draws two places from one area: the cards above the tabs and the anomalies page. It may be
// called with no summary yet, as the constructor does.
void AuditScreen::showSummary()
{
    const Area &area = m_summaryArea;
    m_anomalyModel->setRows(m_summary ? m_summary->anomalies : QList<Anomaly>{});
    // Tested first because m_summary still holds the previous answer during a reload. The cards
    // are made visible again here, as an earlier failure may have hidden them.
    if (area.loading) {
        m_cards->setCurrentIndex(0);
        m_cards->setVisible(true);
        m_anomaliesView->showLoading();
        return;
    }
    if (area.failure)
        m_anomaliesView->showFailure(*area.failure);
    else
        m_anomaliesView->showRows();
    // Without a summary there are no figures to show, so the cards disappear and the anomalies
    // page carries the failure message.
    m_cards->setVisible(m_summary.has_value());
    if (!m_summary)
        return;
    m_cards->setCurrentIndex(1);
    const AuditSummaryFigures figures = auditSummaryFigures(*m_summary);
    // The third card turns to the danger colour as soon as there is one anomaly, whatever its
    // severity.
    const QColor colours[3] = {AppTheme::primary(), AppTheme::accent(),
                               figures.anyAnomaly ? AppTheme::color(Semantic::danger)
                                                  : AppTheme::color(Semantic::neutral)};
    const QString values[3] = {figures.total, figures.firstUser, figures.anomalies};
    const QString labels[3] = {t(tr::modAuditSummaryTotalOps), figures.firstUserLabel,
                               figures.anomaliesLabel};
    for (int i = 0; i < 3; ++i) {
        QLabel *icon = m_cardIcons[i];
        // Rendered for the screen's pixel ratio so that the icon stays sharp on a dense display.
        icon->setPixmap(AppIcons::named(icon->property("glyph").toString())
                                .pixmap(22, AppTheme::signalText(colours[i]), devicePixelRatioF()));
        icon->setProperty("colour", colours[i]);
        m_cardIconBoxes[i]->setColors(AppTheme::mix(AppTheme::surface(), colours[i], 0.15),
                                      QColor());
        m_cardValues[i]->setText(values[i]);
        m_cardLabels[i]->setText(labels[i]);
    }
}

void AuditScreen::showLogs()
{
    const Area &area = m_logsArea;
    // Loading is tested before failure because the old failure is still stored during a retry; the
    // other way round, the retry would keep showing the old message. An answer without rows is no
    // failure and goes to showRows.
    if (area.loading)
        m_logsView->showLoading();
    else if (area.failure)
        m_logsView->showFailure(*area.failure);
    else
        m_logsView->showRows();
}

// Has the same order of tests as showLogs, for the same reason.
void AuditScreen::showSessions()
{
    const Area &area = m_sessionsArea;
    if (area.loading)
        m_sessionsView->showLoading();
    else if (area.failure)
        m_sessionsView->showFailure(*area.failure);
    else
        m_sessionsView->showRows();
}

// Exports the operations of the chosen period and action; the search text is not passed on. The
// flag also covers calls that do not come from the button.
void AuditScreen::exportCsv()
{
    // One export at a time: a second press while one runs saves nothing more.
    if (m_exporting)
        return;
    m_exporting = true;
    m_download->setEnabled(false);
    // The folder function has no default, and calling an empty std::function throws, so an empty
    // path is passed on in that case.
    const QString folder = m_deps.folder ? m_deps.folder() : QString();
    QCoro::connect(exportAuditCsv(m_deps.service, m_action, periodStart(), folder, m_deps.now()),
                   this, [this](Result<QString> saved) {
                       // Reset before the result is looked at, so that a failed export can be
                       // tried again too.
                       m_exporting = false;
                       m_download->setEnabled(true);
                       if (!saved) {
                           QString text = t(tr::modAuditCsvFailed);
                           // The failure's own message is added when there is one; otherwise the
                           // general sentence stands alone, without a loose dash.
                           if (!saved.failure().message.isEmpty())
                               text += QStringLiteral(" — ") + saved.failure().message;
                           TopToast::showSnack(
                                   this,
                                   SnackBar{.content = text,
                                            .backgroundColor = AppTheme::color(Semantic::danger)});
                           return;
                       }
                       QGuiApplication::clipboard()->setText(saved.value());
                       TopToast::showSnack(
                               this,
                               SnackBar{.content = t(tr::modAuditCsvSaved) + QLatin1Char(' ')
                                                + saved.value(),
                                        .backgroundColor = std::nullopt,
                                        .action = SnackBarAction{.label = QStringLiteral("OK"),
                                                                 .textColor = std::nullopt,
                                                                 .onPressed = [] {}}});
                   });
}

// When called from a click, entry refers to a row inside the log model. The next accepted answer
// replaces those rows, so the reference is good only until then.
void AuditScreen::showDetail(const AuditEntry &entry)
{
    showAuditDetail(this, entry);
}

} // namespace velmora::pos
