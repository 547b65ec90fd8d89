/*
 * Builds the rows once and afterwards fills them by object name, so a row needs no member of its
 * own. The constructor draws what is known at once, connects the live sources and queues the first
 * refresh. A refresh starts the queue count and the printer checks together; each one that ends
 * counts down m_outstanding, and m_refreshing holds off another refresh until that reaches zero.
 * m_printers and m_checks belong together by index, which is also the number in a printer row's
 * name.
 */
#include "features/status/StatusScreen.h"

#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/st.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"
#include "ui/widgets/SessionRenewalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kStatusMaxWidth = 720;

QColor levelColour(StatusLevel level)
{
    // Has no default branch; unknown leaves the switch and shares the neutral return below it.
    switch (level) {
    case StatusLevel::good: return AppTheme::color(Semantic::online);
    case StatusLevel::warn: return AppTheme::color(Semantic::warning);
    case StatusLevel::bad: return AppTheme::color(Semantic::danger);
    case StatusLevel::unknown: break;
    }
    return AppTheme::color(Semantic::neutral);
}

QString levelWord(StatusLevel level)
{
    switch (level) {
    case StatusLevel::good: return t(tr::stOk);
    case StatusLevel::warn: return t(tr::stWaiting);
    case StatusLevel::bad: return t(tr::stProblem);
    case StatusLevel::unknown: break;
    }
    return QStringLiteral("—");
}

DataLabel *sectionHeading(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(upperInLanguage(text), parent);
    setTextStyle(label, 12, QFont::Bold);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

} // namespace

StatusScreen::StatusScreen(StatusScreenSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("statusScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Takes the callback from m_sources, as the parameter has already been moved from.
    const PageTopBar top =
            makePageTopBar(QStringLiteral("status"), t(tr::stTitle), m_sources.back, this);
    m_refreshButton = makeBareIconButton(QStringLiteral("statusRefresh"),
                                         AppIcons::named(QStringLiteral("refresh")),
                                         AppTheme::textPrimary2(), 24, top.bar);
    m_refreshButton->setToolTip(t(tr::stRefresh));
    connect(m_refreshButton, &QToolButton::clicked, this, &StatusScreen::refresh);
    top.line->addWidget(m_refreshButton);
    column->addWidget(top.bar);

    m_body = new QWidget(this);
    m_body->setMaximumWidth(kStatusMaxWidth);
    auto *bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(16, 16, 16, 16);
    bodyColumn->setSpacing(10);
    bodyColumn->addWidget(sectionHeading(t(tr::stConnSection), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusInternet"), QStringLiteral("wifi"),
                                    t(tr::stInternet), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusServer"), QStringLiteral("dns"),
                                    t(tr::stServer), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusRealtime"), QStringLiteral("bolt"),
                                    t(tr::stRealtime), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusQueue"), QStringLiteral("sync"),
                                    t(tr::stSyncQueue), m_body));
    // Without a loader there is no panel and m_parked stays null, which refresh() checks for.
    if (m_sources.parked.load) {
        m_parked = new ParkedEntriesPanel(m_sources.parked, m_body);
        connect(m_parked, &ParkedEntriesPanel::sentAgain, this, &StatusScreen::refresh);
        bodyColumn->addWidget(m_parked);
    }
    bodyColumn->addSpacing(8);
    bodyColumn->addWidget(sectionHeading(t(tr::stPrintersSection), m_body));
    // Printers have a layout of their own, so showPrinters() can empty it without touching the
    // rows above and below.
    m_printerColumn = new QVBoxLayout;
    m_printerColumn->setSpacing(10);
    bodyColumn->addLayout(m_printerColumn);
    bodyColumn->addSpacing(8);
    bodyColumn->addWidget(sectionHeading(t(tr::stTerminalSection), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusVersion"), QStringLiteral("info_outline"),
                                    t(tr::svcmSysVersion), m_body));
    bodyColumn->addWidget(statusRow(QStringLiteral("statusLanRole"), QStringLiteral("lan"),
                                    t(tr::svcmSysLanRole), m_body));
    bodyColumn->addStretch();
    // As wide as the window allows up to its limit, centred.
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *centred = new QHBoxLayout;
    // The side stretches share what the body cannot use. In a window 1020 wide the body's share
    // would be 1000, it stops at 720, and 150 stays free on each side; in one 510 wide it gets
    // about 500.
    centred->addStretch(1);
    centred->addWidget(m_body, 100);
    centred->addStretch(1);
    column->addLayout(centred, 1);

    // Borrows the printers' "checking" line for the queue until the first count arrives.
    m_queue = SystemStatus::printerLine(PrinterCheck::checking);
    showLine(QStringLiteral("statusQueue"), m_queue);
    showConnection();
    // m_printers is still empty here, so this shows the "no printers" note until the first
    // refresh.
    showPrinters();
    // Facts, not checks: no badge.
    for (const QString &fact : {QStringLiteral("statusVersion"), QStringLiteral("statusLanRole")})
        findChild<DataLabel *>(fact + QStringLiteral("_badge"))->hide();
    // Used without a null check: the row must have been added above under exactly this name. The
    // same holds for showLanRole().
    findChild<DataLabel *>(QStringLiteral("statusVersion_detail"))->setText(m_sources.version);
    showLanRole();
    m_sources.lan.onRoleChanged(this, [this] { showLanRole(); });
    connect(&m_sources.connection, &ConnectionStatusNotifier::changed, this,
            &StatusScreen::showConnection);
    connect(&m_sources.socket, &Observable::changed, this, &StatusScreen::showConnection);
    if (m_sources.auth)
        connect(m_sources.auth, &AuthService::changed, this, [this] {
            // The server row depends on the session as well as on the connection, so a change of
            // the sign-in redraws it before a PIN is asked for.
            showConnection();
            askForPinIfExpired();
        });
    // Waits for the event loop, so the constructor has returned before the first refresh runs.
    // Asking for a PIN needs a visible screen, which this one cannot be yet. If the screen is
    // deleted first, the call is dropped.
    QTimer::singleShot(0, this, &StatusScreen::refresh);
}

// The object name ties a row to its content: "statusQueue" gives the labels "statusQueue_detail"
// and "statusQueue_badge", which showLine() looks up. Both start empty, and `parent` must lie
// inside this screen for the lookup to find them.
QWidget *StatusScreen::statusRow(const QString &objectName, const QString &icon,
                                 const QString &title, QWidget *parent)
{
    auto *panel = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent);
    panel->setObjectName(objectName);
    auto *line = new QHBoxLayout(panel);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(14);
    auto *glyph = new QLabel(panel);
    // Rendered at the screen's pixel ratio to stay sharp on scaled displays.
    glyph->setPixmap(
            AppIcons::named(icon).pixmap(24, AppTheme::textSecondary(), devicePixelRatioF()));
    line->addWidget(glyph);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new DataLabel(title, panel);
    titleLabel->setObjectName(objectName + QStringLiteral("_title"));
    setTextStyle(titleLabel, 15, QFont::Bold);
    texts->addWidget(titleLabel);
    auto *detail = new DataLabel(QString(), panel);
    detail->setObjectName(objectName + QStringLiteral("_detail"));
    setTextStyle(detail, 13);
    setTextColor(detail, AppTheme::textSecondary());
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *badge = new DataLabel(QString(), panel);
    badge->setObjectName(objectName + QStringLiteral("_badge"));
    setTextStyle(badge, 13, QFont::Bold);
    line->addWidget(badge);
    return panel;
}

void StatusScreen::showLine(const QString &objectName, const StatusLine &line)
{
    auto *detail = findChild<DataLabel *>(objectName + QStringLiteral("_detail"));
    auto *badge = findChild<DataLabel *>(objectName + QStringLiteral("_badge"));
    // A name without a row, or a row without both labels, is passed over.
    if (!detail || !badge)
        return;
    detail->setText(line.detail);
    badge->setText(QStringLiteral("● ") + levelWord(line.level));
    // Keeps the level readable as a number beside the translated word, which changes with the
    // language.
    badge->setProperty("statusLevel", int(line.level));
    setTextColor(badge, AppTheme::signalText(levelColour(line.level)));
}

void StatusScreen::showConnection()
{
    // Redraws all three connection rows whichever source changed, from the current state of each,
    // so the order of the signals does not matter.
    const ConnectionStatus status = m_sources.connection.state();
    showLine(QStringLiteral("statusInternet"), SystemStatus::internetLine(status));
    showLine(QStringLiteral("statusServer"), SystemStatus::serverLine(status, sessionExpired()));
    showLine(QStringLiteral("statusRealtime"),
             SystemStatus::realtimeLine(m_sources.socket.state()));
}

bool StatusScreen::sessionExpired() const
{
    // Tests the pointer first. A true result therefore also proves that m_sources.auth is set,
    // which askForPinIfExpired() relies on when it dereferences it.
    return m_sources.auth && m_sources.auth->state().isSignedIn()
            && m_sources.auth->state().sessionExpired;
}

void StatusScreen::askForPinIfExpired()
{
    // A session that is valid again, or a sign-out, clears the mark, so the next refused session
    // asks anew.
    if (!sessionExpired()) {
        m_askedForPin = false;
        return;
    }
    // While hidden it returns without setting the mark, so a later refresh or sign-in change can
    // still ask once the screen is visible.
    if (m_askedForPin || !isVisible())
        return;
    // Set before the dialog opens, so a sign-in change that arrives meanwhile does not open a
    // second one.
    m_askedForPin = true;
    SessionRenewalDialog::open(*m_sources.auth, nullptr, this);
}

void StatusScreen::showLanRole()
{
    findChild<DataLabel *>(QStringLiteral("statusLanRole_detail"))
            ->setText(SystemStatus::lanRoleText(m_sources.lan.role()));
}

void StatusScreen::showPrinters()
{
    // Takes the rows out one by one until takeAt() gives null. A layout item does not own its
    // widget, so both are deleted. The widget goes at once and not later, because the new rows
    // reuse names such as "statusPrinter0" and findChild() could otherwise still return an old
    // label.
    while (QLayoutItem *item = m_printerColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_printers.isEmpty()) {
        auto *none = new DataLabel(t(tr::stNoPrinters), m_body);
        none->setObjectName(QStringLiteral("statusNoPrinters"));
        setTextStyle(none, 13);
        setTextColor(none, AppTheme::textSecondary());
        m_printerColumn->addWidget(none);
        return;
    }
    // Needs m_checks to be as long as m_printers; refresh() sets both before it calls this.
    for (qsizetype i = 0; i < m_printers.size(); ++i) {
        const QString name = QStringLiteral("statusPrinter%1").arg(i);
        m_printerColumn->addWidget(
                statusRow(name, QStringLiteral("print"), m_printers.at(i).label, m_body));
        showLine(name, SystemStatus::printerLine(m_checks.at(i)));
    }
}

void StatusScreen::refresh()
{
    // Besides saving work, this keeps the pending checks valid: they hold indexes into m_printers
    // and m_checks, which are replaced only below.
    if (m_refreshing)
        return;
    setRefreshing(true);
    askForPinIfExpired();
    // Not part of m_outstanding: the button does not wait for it, and its result reaches the rows
    // through the notifier's changed signal.
    startDetached(m_sources.connection.refresh(), "status health check");
    m_printers = SystemStatus::printers(m_sources.hardware.state(), m_sources.routing.state());
    m_checks = QList<PrinterCheck>(m_printers.size(), PrinterCheck::checking);
    showPrinters();
    // One for each printer and one for the queue: three printers give 4, none gives 1, so the
    // queue alone then ends the refresh. Set before the tasks are started, since one that is ready
    // at once may count down straight away.
    m_outstanding = int(m_printers.size()) + 1;
    if (m_parked)
        m_parked->reload();
    // Reads the two counts one after the other, and both ways lead to a single showQueue(), so the
    // queue counts down once. Without a failedCount source the refused entries count as 0, which
    // differs from a count that could not be read (none). The screen is the context, so no answer
    // arrives after its deletion.
    QCoro::connect(m_sources.unsentCount(), this, [this](std::optional<qint64> unsent) {
        if (!m_sources.failedCount) {
            showQueue(unsent, 0);
            return;
        }
        QCoro::connect(m_sources.failedCount(), this,
                       [this, unsent](std::optional<qint64> failed) { showQueue(unsent, failed); });
    });
    for (qsizetype i = 0; i < m_printers.size(); ++i) {
        QCoro::connect(m_sources.checkPrinter(m_printers.at(i).target), this,
                       [this, i](std::optional<bool> reachable) {
                           // No answer at all means the printer cannot be checked, which is kept
                           // apart from false, a check that did not reach it.
                           m_checks[i] = !reachable ? PrinterCheck::notCheckable
                                   : *reachable     ? PrinterCheck::online
                                                    : PrinterCheck::unreachable;
                           // Updates only this row, so a slow printer does not hold back the
                           // others.
                           showLine(QStringLiteral("statusPrinter%1").arg(i),
                                    SystemStatus::printerLine(m_checks.at(i)));
                           oneEnded();
                       });
    }
}

void StatusScreen::showQueue(std::optional<qint64> unsent, std::optional<qint64> failed)
{
    // The LAN role is read when the counts arrive, not when the refresh began.
    m_queue = SystemStatus::queueLine(unsent, failed, m_sources.lan.role());
    showLine(QStringLiteral("statusQueue"), m_queue);
    oneEnded();
}

void StatusScreen::oneEnded()
{
    // Each task started by refresh() must come here exactly once: a missing call would leave the
    // refresh button disabled for good, an extra one would enable it too early.
    if (--m_outstanding == 0)
        setRefreshing(false);
}

void StatusScreen::setRefreshing(bool on)
{
    // Flag and button change together, so the button is never enabled while refresh() would ignore
    // it.
    m_refreshing = on;
    m_refreshButton->setEnabled(!on);
}

} // namespace velmora::pos
