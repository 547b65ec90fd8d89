/*
 * Shows where each print role goes and whether its printer answers, as a drawing with one card per
 * destination beneath it. Control runs in a loop: probeAll fills m_rows from the configuration and
 * redraws, the awaited probe results then replace m_rows, and a second redraw shows them. redraw,
 * scene and destinationCard only read m_rows and m_busy, so whatever changes those two has to call
 * redraw afterwards. stateOf turns a row into one of four states, from which a card takes its
 * icon, colour and border. Test prints run beside this loop and report in a toast without touching
 * the rows.
 */
#include "features/servicemode/ServicePrinterTab.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/lan/LanSyncServiceInterface.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/svcm.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Shared by keyValue and the verdict line in destinationCard, which indents by this width plus the
// row's spacing of 8. Change the spacing in one place and the badges no longer line up with the
// values.
constexpr int kKeyColumnPx = 96;
constexpr int kCardMarkPx = 20;

enum class CardState { empty, probing, problem, ready };

// The order of the checks matters: a row without a target is empty even though it has no probe
// either, so it is not shown as waiting for a result. A row with a target, no probe yet gives
// probing; once the probe is there, ok false gives problem and ok true gives ready.
CardState stateOf(const PrintDestination &row)
{
    if (row.isEmpty())
        return CardState::empty;
    if (!row.probe)
        return CardState::probing;
    return row.probe->ok ? CardState::ready : CardState::problem;
}

QColor stateColour(CardState state)
{
    // The last state leaves the switch and takes the return below, so the function has a value on
    // every path. Without a default label the compiler can still warn when a new state has no
    // case; stateIcon and roleWord are built the same way.
    switch (state) {
    case CardState::empty: return AppTheme::color(Semantic::targetUnset); // #94A3B8
    case CardState::probing: return AppTheme::color(Semantic::neutral);   // #64748B
    case CardState::problem: return AppTheme::color(Semantic::failure);   // #DC2626
    case CardState::ready: break;
    }
    return AppTheme::color(Semantic::synced); // #16A34A
}

QString stateIcon(CardState state)
{
    switch (state) {
    case CardState::empty: return QStringLiteral("remove_circle_outline");
    case CardState::probing: return QStringLiteral("hourglass_empty");
    case CardState::problem: return QStringLiteral("error");
    case CardState::ready: break;
    }
    return QStringLiteral("check_circle");
}

QString roleWord(LanRole role)
{
    switch (role) {
    case LanRole::master: return t(tr::svcmTopoMaster);
    case LanRole::slave: return t(tr::svcmTopoSlave);
    case LanRole::standalone: break;
    }
    return t(tr::svcmTopoAlone);
}

// A small text on a tint of its colour, the text deepened until it reads.
DataLabel *stateBadge(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *badge = new DataLabel(text, parent);
    badge->setObjectName(QStringLiteral("svcCardBadge"));
    const QColor fill = AppTheme::mix(AppTheme::surface(), colour, 0.12);
    // The contrast is measured against the tinted fill and not against the card's surface, because
    // the fill is what lies behind the letters.
    const QColor ink = AppTheme::withContrast(AppTheme::signalText(colour),
                                              AppTheme::textPrimary2(), {fill}, 4.5);
    badge->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 3px 10px;")
                    .arg(fill.name(), ink.name()));
    setTextStyle(badge, 12, QFont::Bold);
    return badge;
}

QLabel *stateMark(const QString &icon, const QColor &colour, QWidget *parent)
{
    auto *mark = new QLabel(parent);
    // The pixmap is made for the parent's pixel ratio so that it stays sharp on a scaled screen.
    // The parent is dereferenced here, so it must not be null.
    mark->setPixmap(AppIcons::named(icon).pixmap(kCardMarkPx, colour, parent->devicePixelRatioF()));
    return mark;
}

// One label and value row; an empty value shows "—".
QWidget *keyValue(const QString &key, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *label = new DataLabel(key, row);
    label->setFixedWidth(kKeyColumnPx);
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textSecondary());
    // Aligned to the top so that the key stays beside the first line when a long value wraps over
    // several.
    line->addWidget(label, 0, Qt::AlignTop);
    auto *shown = new DataLabel(value.isEmpty() ? t(tr::svcmNone) : value, row);
    shown->setObjectName(QStringLiteral("svcCardValue"));
    shown->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setTextStyle(shown, mono, 12);
    line->addWidget(shown, 1);
    return row;
}

// Takes its fill and its border from one colour, mixed into the surface at 0.08 and 0.3. The
// colour follows the probe's verdict, since a part that is ready can carry a detail text too.
QWidget *detailBox(const QString &text, bool ok, QWidget *parent)
{
    const QColor colour = AppTheme::color(ok ? Semantic::synced : Semantic::failure);
    auto *box = new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.08),
                                 AppTheme::mix(AppTheme::surface(), colour, 0.3), 8, parent);
    box->setObjectName(QStringLiteral("svcCardDetail"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    auto *label = new DataLabel(text, box);
    label->setWordWrap(true);
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textPrimary2());
    column->addWidget(label);
    return box;
}

QWidget *legendEntry(const QColor &colour, const QString &text, QWidget *parent)
{
    auto *entry = new QWidget(parent);
    auto *line = new QHBoxLayout(entry);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // A radius of 5 on a panel of 10 by 10 makes a full circle.
    auto *dot = new RoundedPanel(colour, QColor(), 5, entry);
    dot->setFixedSize(10, 10);
    line->addWidget(dot);
    auto *label = new DataLabel(text, entry);
    setTextStyle(label, 12);
    setTextColor(label, AppTheme::textSecondary());
    line->addWidget(label);
    return entry;
}

} // namespace

ServicePrinterTab::ServicePrinterTab(ServicePrinterTabDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(deps)
{
    setObjectName(QStringLiteral("svcPrinterTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // Lets the content take the width of the viewport, so the wrapping labels in the cards break
    // their lines to fit it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *heading = new DataLabel(t(tr::svcmLiveScheme), content);
    setTextStyle(heading, 16, QFont::Bold);
    header->addWidget(heading, 1);
    // Shares the header's end with the refresh button; redraw shows exactly one of the two,
    // depending on m_busy.
    m_progress = makeBusyBar(QSize(80, 0), content);
    m_progress->setObjectName(QStringLiteral("svcProbing"));
    m_progress->hide();
    header->addWidget(m_progress);
    m_refresh =
            makeButton(ButtonRole::text, QStringLiteral("svcRefresh"), t(tr::svcmRefresh), content);
    m_refresh->setIcon(AppIcons::named(QStringLiteral("refresh"))
                               .pixmap(18, AppTheme::controlText(), devicePixelRatioF()));
    connect(m_refresh, &QPushButton::clicked, this, &ServicePrinterTab::probeAll);
    header->addWidget(m_refresh);
    column->addLayout(header);

    auto *topologyCard =
            new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, content);
    topologyCard->setObjectName(QStringLiteral("svcTopologyCard"));
    auto *topologyColumn = new QVBoxLayout(topologyCard);
    topologyColumn->setContentsMargins(8, 8, 8, 10);
    m_topology = new TopologyView(topologyCard);
    topologyColumn->addWidget(m_topology);
    auto *legend = new QHBoxLayout;
    legend->setSpacing(16);
    legend->addStretch(1);
    legend->addWidget(
            legendEntry(AppTheme::color(Semantic::synced), t(tr::svcmLegendReady), topologyCard));
    legend->addWidget(legendEntry(AppTheme::color(Semantic::failure), t(tr::svcmLegendProblem),
                                  topologyCard));
    legend->addWidget(legendEntry(AppTheme::color(Semantic::targetUnset), t(tr::svcmLegendUnset),
                                  topologyCard));
    legend->addStretch(1);
    topologyColumn->addLayout(legend);
    column->addWidget(topologyCard);

    auto *destinations = new DataLabel(t(tr::svcmDestinationsHeading), content);
    setTextStyle(destinations, 16, QFont::Bold);
    column->addWidget(destinations);
    // The cards get a layout of their own so that redraw can empty it completely without touching
    // the headings or the drawing above.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    column->addLayout(m_cards);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    m_pull = new PullToReload(scroll);
    // A pull takes the same road as the button. If a run is already on, the pull starts nothing,
    // and the finished() call of that run ends it.
    connect(m_pull, &PullToReload::reloadRequested, this, &ServicePrinterTab::probeAll);

    // Has to come after the widgets above, because redraw uses the button, the busy bar, the
    // drawing and the card layout without checking them. With m_rows still empty it gives a
    // drawing without nodes and no cards.
    redraw();
    // After the first frame: the tab shows before any configuration is read.
    QTimer::singleShot(0, this, &ServicePrinterTab::probeAll);
}

// The role and the peers are read from the LAN service at each call, so they are as fresh as the
// last redraw. A change on the network alone does not update the drawing.
TopologyScene ServicePrinterTab::scene() const
{
    const int peers = int(m_deps.lan.peers().size());
    TopologyScene scene{.title = t(tr::svcmThisTerminal),
                        .roleLine = t(tr::svcmRoleLine).arg(roleWord(m_deps.lan.role())),
                        .peerCount = peers,
                        .peerLine = t(tr::svcmPeerLine).arg(peers)};
    for (const PrintDestination &row : m_rows) {
        TopoNode node{.label = row.role, .summary = t(tr::svcmPending)};
        // Without a target or a probe the node keeps its unset verdict and the pending text. The
        // painter then uses the unset colour instead of calling it a problem.
        if (!row.isEmpty() && row.probe) {
            node.ok = row.probe->ok;
            node.summary = row.probe->summary;
        }
        scene.nodes.append(node);
    }
    return scene;
}

void ServicePrinterTab::probeAll()
{
    // The button, the pull and the first timer all end up here. The guard keeps a second run from
    // replacing m_rows while the results of the first are still to come and would overwrite them.
    if (m_busy)
        return;
    // Set before the redraw below, which reads it to swap the button for the busy bar.
    m_busy = true;
    m_rows = PrinterDiagnostics::enumerate(m_deps.hardware.state(), m_deps.routing.state());
    redraw();
    // Passing this as the context ties the callback to the tab's life: if the tab is destroyed
    // while the probes run, the callback is not called on a dead object.
    QCoro::connect(PrinterDiagnostics::probedAll(m_rows), this,
                   [this](const QList<PrintDestination> &probed) {
                       // Replaces the whole list, so the results must come with all the fields the
                       // cards need and not just the verdicts. This callback is the only place
                       // that clears m_busy, and it does so before redraw so that the button comes
                       // back.
                       m_rows = probed;
                       m_busy = false;
                       m_pull->finished();
                       redraw();
                   });
}

void ServicePrinterTab::redraw()
{
    m_refresh->setVisible(!m_busy);
    m_progress->setVisible(m_busy);
    m_topology->setScene(scene());
    // takeAt hands the layout item over, and deleting the item does not delete its widget, so both
    // are deleted. The widget goes at once and not through the event loop, so redraw must not be
    // called from a card's own button handler: that button would be destroyed while it is still
    // emitting.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Climbs from the drawing to its rounded card and from there to the scrolled content, the
    // parent the new cards need. Another widget wrapped around the drawing would make this stop
    // one level short.
    QWidget *content = m_topology->parentWidget()->parentWidget();
    // The const view keeps the loop from detaching the implicitly shared list and copying its
    // rows.
    for (const PrintDestination &row : std::as_const(m_rows))
        m_cards->addWidget(destinationCard(row, content));
}

QWidget *ServicePrinterTab::destinationCard(const PrintDestination &row, QWidget *parent)
{
    const CardState state = stateOf(row);
    const QColor colour = stateColour(state);
    // Only a problem tints the border; the other three states keep the neutral one and differ in
    // mark and badge.
    const QColor border = state == CardState::problem
            ? AppTheme::mix(AppTheme::surface(), AppTheme::color(Semantic::failure), 0.4)
            : AppTheme::borderColor();
    auto *card = new RoundedPanel(AppTheme::surface(), border, 12, parent);
    card->setObjectName(QStringLiteral("svcDestinationCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(6);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(stateMark(stateIcon(state), colour, card));
    auto *role = new DataLabel(row.role, card);
    role->setObjectName(QStringLiteral("svcCardRole"));
    setTextStyle(role, 14, QFont::Bold);
    first->addWidget(role, 1);
    // Three cases end in one badge: no target shows the empty text, a target without a probe the
    // pending text, and a probed row the probe's own summary.
    QString badge = t(tr::svcmEmpty);
    if (!row.isEmpty())
        badge = row.probe ? row.probe->summary : t(tr::svcmPending);
    first->addWidget(stateBadge(badge, colour, card));
    column->addLayout(first);

    // Ends the card here, so a role without a printer gets no target rows and no test button, and
    // testPrint is never started from an empty row.
    if (row.isEmpty()) {
        auto *none = new DataLabel(t(tr::svcmNoPrinterForRole), card);
        none->setObjectName(QStringLiteral("svcCardNone"));
        setTextStyle(none, 12);
        setTextColor(none, AppTheme::textSecondary());
        column->addWidget(none);
        return card;
    }

    column->addWidget(keyValue(t(tr::svcmWritten), row.rawTarget, card));
    // A single part leaves its verdict to the badge in the first line. With two parts each gets a
    // badge of its own, so that a failing one can be told from a working one.
    const bool several = row.parts.size() > 1;
    for (const DestinationPart &part : row.parts) {
        column->addWidget(keyValue(t(tr::svcmResolved), part.target, card));
        column->addWidget(keyValue(t(tr::svcmChannel), part.method, card));
        // Until the probe is there a part shows just its target and channel; verdict, queue and
        // detail all need the result.
        if (!part.probe)
            continue;
        if (several) {
            auto *verdict = new QHBoxLayout;
            // 96 for the key column plus 8 of spacing puts the badge 104 pixels in, right under
            // the values.
            verdict->addSpacing(kKeyColumnPx + 8);
            verdict->addWidget(stateBadge(
                    part.probe->summary,
                    stateColour(part.probe->ok ? CardState::ready : CardState::problem), card));
            verdict->addStretch(1);
            column->addLayout(verdict);
        }
        // An empty queue gets no row; one waiting job is enough to show it.
        if (part.probe->jobs > 0)
            column->addWidget(
                    keyValue(t(tr::svcmQueue), t(tr::svcmJobs).arg(part.probe->jobs), card));
        if (part.probe->detail)
            column->addWidget(detailBox(*part.probe->detail, part.probe->ok, card));
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *test = makeButton(ButtonRole::secondary, QStringLiteral("svcTestPrint"),
                                   t(tr::svcmTestPrint), card);
    // The row is captured by value because the next run replaces m_rows. The button therefore
    // tests the target its card shows, even if the configuration has changed since.
    connect(test, &QPushButton::clicked, this, [this, row] { testPrint(row); });
    actions->addWidget(test);
    column->addLayout(actions);
    return card;
}

// Builds the page for the paper width configured at this moment and sends it to the row's resolved
// target. It neither checks nor sets m_busy, so it can run during a probe, and its outcome does
// not change the card's state.
void ServicePrinterTab::testPrint(const PrintDestination &row)
{
    const QByteArray page = PrintDispatch::testBytes(m_deps.hardware.state().paperWidth);
    // Copied for the callback, because the row belongs to the button's handler, and a redraw can
    // delete that button before the send has ended.
    const QString role = row.role;
    QCoro::connect(
            m_deps.dispatch.sendBytes(row.resolvedTarget, page), this, [this, role](bool ok) {
                TopToast::showSnack(this,
                                    SnackBar{ok ? t(tr::svcmTestSent).arg(role)
                                                : t(tr::svcmTestFailed).arg(role),
                                             ok ? AppTheme::color(Semantic::synced)
                                                : AppTheme::color(Semantic::danger), // #E94D6A
                                             std::nullopt});
            });
}

} // namespace velmora::pos
