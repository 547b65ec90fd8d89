/*
 * Shows the printer tools, the failed prints, the last reachability check and the print journal,
 * and carries out their actions. The actions that print or contact a printer end in run(), which
 * sets m_busy, redraws with the buttons disabled, awaits the task, then clears the flag, redraws
 * and shows a toast. Reset, feed and cut first pass through runTool() and pickTarget() to settle
 * on one printer. The view is rebuilt from the journal, m_busy and m_checkResults, so a change to
 * any of these shows only after redraw().
 */
#include "features/printcenter/PrinterServicesTab.h"

#include "features/printcenter/PrintCenterTexts.h"
#include "features/printcenter/PrintCenterTile.h"
#include "features/printcenter/TabColumn.h"

#include "platform/async/Caught.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/orderprinting/JournalReprint.h"
#include "core/hardware/printer/PrintDispatch.h"
#include "printing/PrintJournal.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

PrinterServicesTab::PrinterServicesTab(PrintCenterDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterServices"));
    m_column = scrolledTabColumn(this, 12);
    redraw();
}

void PrinterServicesTab::redraw()
{
    // Empties the column before rebuilding it. The layout item can go at once, but the widget may
    // be the parent of the very button whose click led here, as with the clear button, so its
    // deletion waits for the event loop.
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
    if (!m_deps.journal.failed().isEmpty())
        m_column->addWidget(failedCard());
    m_column->addWidget(tabLabel(PrintCenterTexts::kToolsHeading, body, 16, QFont::Bold));
    m_column->addWidget(toolTiles());
    // Absent until a check has finished; afterwards the card survives each redraw until another
    // check replaces its results.
    if (m_checkResults)
        m_column->addWidget(checkCard());
    auto *heading = new QWidget(body);
    auto *headingLine = new QHBoxLayout(heading);
    headingLine->setContentsMargins(0, 8, 0, 0);
    auto *title = tabLabel(PrintCenterTexts::kJournalHeading
                                   + QString::number(m_deps.journal.jobs().size()),
                           heading, 16, QFont::Bold);
    title->setObjectName(QStringLiteral("pcJournalHeading"));
    headingLine->addWidget(title, 1);
    if (!m_deps.journal.jobs().isEmpty()) {
        auto *clear = makeButton(ButtonRole::quiet, QStringLiteral("pcJournalClear"),
                                 PrintCenterTexts::kClear, heading);
        clear->setIcon(AppIcons::named(QStringLiteral("delete")).icon(AppTheme::textSecondary()));
        // The enabled state is fixed when the button is built, so a change of m_busy needs a
        // redraw to reach it.
        clear->setEnabled(!m_busy);
        connect(clear, &QPushButton::clicked, this, [this] {
            // Keeps the journal from being emptied while a reprint or retry is working from it.
            if (m_busy)
                return;
            m_deps.journal.clear();
            redraw();
        });
        headingLine->addWidget(clear);
    }
    m_column->addWidget(heading);
    m_column->addWidget(journalList());
    m_column->addStretch(1);
}

QWidget *PrinterServicesTab::failedCard()
{
    // The redraw asks for this card only when there are failed jobs, so the list is not empty
    // here.
    const QList<PrintJob> failed = m_deps.journal.failed();
    const QColor danger = AppTheme::color(Semantic::danger);
    // On the card colour, so that the red text reads in every palette.
    auto *card = new RoundedPanel(AppTheme::surface(), danger, 12);
    const QColor dangerText = AppTheme::signalText(danger);
    card->setObjectName(QStringLiteral("pcFailedCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto *line = new QHBoxLayout;
    auto *count = tabLabel(QString::number(failed.size()) + PrintCenterTexts::kFailedSuffix, card,
                           15, QFont::Bold);
    count->setObjectName(QStringLiteral("pcFailedCount"));
    setTextColor(count, dangerText);
    line->addWidget(count, 1);
    auto *retry = makeButton(ButtonRole::destructive, QStringLiteral("pcRetryAll"),
                             PrintCenterTexts::kRetryAll, card);
    retry->setIcon(
            AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::color(Semantic::onColour)));
    retry->setEnabled(!m_busy);
    connect(retry, &QPushButton::clicked, this, [this] { retryFailed(); });
    line->addWidget(retry);
    column->addLayout(line);
    // At most five failures are listed, while the count above covers them all: with 8 failed jobs
    // the card says 8 and names 5. mid() simply returns fewer when there are fewer.
    for (const PrintJob &job : failed.mid(0, 5))
        column->addWidget(tabLabel(QStringLiteral("• ") + job.label + QStringLiteral("  —  ")
                                           + job.at.toString(PrintCenterTexts::kJournalTime),
                                   card, 12));
    return card;
}

QWidget *PrinterServicesTab::toolTiles()
{
    // Made without a parent; adding it to the column's layout gives it one, and with that an
    // owner. The cards and the journal list are handed over in the same way.
    auto *tiles = new QWidget;
    auto *grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    struct Tile
    {
        QString name, icon, title, sub;
        // Each tile carries the member function it starts, so adding a tool takes one entry in the
        // list and a method without parameters.
        void (PrinterServicesTab::*action)();
    };
    const QList<Tile> list{
            {QStringLiteral("pcToolReset"), QStringLiteral("restart_alt"),
             PrintCenterTexts::kResetTitle, PrintCenterTexts::kResetSub,
             &PrinterServicesTab::reset},
            {QStringLiteral("pcToolCheck"), QStringLiteral("wifi_tethering"),
             PrintCenterTexts::kCheckTitle, PrintCenterTexts::kCheckSub,
             &PrinterServicesTab::checkAll},
            {QStringLiteral("pcToolFeed"), QStringLiteral("vertical_align_bottom"),
             PrintCenterTexts::kFeedTitle, PrintCenterTexts::kFeedSub, &PrinterServicesTab::feed},
            {QStringLiteral("pcToolCut"), QStringLiteral("content_cut"),
             PrintCenterTexts::kCutTitle, PrintCenterTexts::kCutSub, &PrinterServicesTab::cut},
    };
    for (int i = 0; i < list.size(); ++i) {
        const Tile &tile = list.at(i);
        auto *button = new PrintCenterTile(tile.name, AppIcons::named(tile.icon), tile.title,
                                           tile.sub, tiles);
        button->setEnabled(!m_busy);
        // The action is copied into the lambda because the list that tile refers to is gone by the
        // time of a click.
        connect(button, &QPushButton::clicked, this,
                [this, action = tile.action] { (this->*action)(); });
        grid->addWidget(button, 0, i);
    }
    return tiles;
}

// Dereferences m_checkResults without a test, so it may be called only when a check has left
// results; redraw() sees to that.
QWidget *PrinterServicesTab::checkCard()
{
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12);
    card->setObjectName(QStringLiteral("pcCheckCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(tabLabel(PrintCenterTexts::kCheckHeading, card, 15, QFont::Bold));
    for (const auto &[name, ok] : *m_checkResults) {
        auto *row = tabLabel(
                (ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + name + QStringLiteral("  ")
                        + (ok ? PrintCenterTexts::kReachable : PrintCenterTexts::kUnreachable),
                card, 13, ok ? QFont::Normal : QFont::Bold);
        row->setObjectName(QStringLiteral("pcCheckRow"));
        setTextColor(
                row,
                AppTheme::signalText(ok ? AppTheme::success() : AppTheme::color(Semantic::danger)));
        column->addWidget(row);
    }
    return card;
}

QWidget *PrinterServicesTab::journalList()
{
    const QList<PrintJob> jobs = m_deps.journal.jobs();
    if (jobs.isEmpty()) {
        auto *none = tabLabel(PrintCenterTexts::kNoPrints, nullptr);
        none->setObjectName(QStringLiteral("pcJournalEmpty"));
        setTextColor(none, AppTheme::textSecondary());
        return none;
    }
    auto *card = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12);
    card->setObjectName(QStringLiteral("pcJournalList"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    for (const PrintJob &job : jobs) {
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("pcJournalRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        const QColor tone = AppTheme::signalText(job.ok ? AppTheme::success()
                                                        : AppTheme::color(Semantic::danger));
        // An icon button used as a plain picture: it has no click handler, and without a focus
        // policy the Tab key passes over it.
        auto *state =
                makeBareIconButton(QString(),
                                   AppIcons::named(job.ok ? QStringLiteral("check_circle_outline")
                                                          : QStringLiteral("error")),
                                   tone, 22, row);
        state->setFocusPolicy(Qt::NoFocus);
        line->addWidget(state);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(tabLabel(job.label, row, 14, QFont::DemiBold));
        auto *detail = tabLabel(job.at.toString(PrintCenterTexts::kJournalTime)
                                        + QStringLiteral("  ·  ") + job.target,
                                row, 12);
        setTextColor(detail, AppTheme::textSecondary());
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        // A job stored without its bytes cannot be sent again, so it gets a dash in place of the
        // reprint button. reprint() makes the same test.
        if (job.bytes.isEmpty()) {
            auto *dash = tabLabel(QStringLiteral("—"), row);
            setTextColor(dash, AppTheme::textSecondary());
            line->addWidget(dash);
        } else {
            auto *print = makeBareIconButton(QStringLiteral("pcReprint"),
                                             AppIcons::named(QStringLiteral("print")),
                                             AppTheme::controlText(), 22, row);
            print->setToolTip(PrintCenterTexts::kReprint);
            print->setEnabled(!m_busy);
            // Captures the id instead of the job, since the journal may have changed by the time
            // of the click; reprint() looks the job up afresh.
            connect(print, &QToolButton::clicked, this, [this, id = job.id] { reprint(id); });
            line->addWidget(print);
        }
        column->addWidget(row);
    }
    return card;
}

void PrinterServicesTab::toast(const QString &message, bool error)
{
    // An action may finish after the user has moved to another tab; its message is then dropped,
    // though run() has already updated this one.
    if (!isVisible())
        return;
    SnackBar snack{.content = message};
    if (error)
        snack.backgroundColor = AppTheme::color(Semantic::danger);
    TopToast::showSnack(this, snack);
}

// Runs one action and reports it. noticeOf turns the action's value into a notice; an empty
// optional means that no value came, and then `failed` is shown as an error. The busy flag is not
// tested here, so callers must do that first, or two actions could overlap and the first to end
// would enable the buttons under the other.
template<typename T>
void PrinterServicesTab::run(QCoro::Task<std::optional<T>> action,
                             std::function<std::optional<Notice>(const T &)> noticeOf,
                             const QString &failed)
{
    // Set before the redraw, because the rebuilt buttons take their enabled state from it.
    m_busy = true;
    redraw();
    // With this as context, the callback does not run if the tab is destroyed before the action
    // ends.
    QCoro::connect(std::move(action), this,
                   [this, noticeOf = std::move(noticeOf), failed](const std::optional<T> &value) {
                       const std::optional<Notice> notice = value
                               ? noticeOf(*value)
                               : std::optional<Notice>(Notice{failed, true});
                       // The flag and the check results have to be settled before the redraw;
                       // otherwise the new buttons would stay disabled and the card would show the
                       // old results.
                       m_busy = false;
                       // Only a notice from checkAll() carries checks, so other actions leave the
                       // last results standing.
                       if (notice && notice->checks)
                           m_checkResults = notice->checks;
                       redraw();
                       // checkAll() leaves the message empty on success, as its card already tells
                       // the outcome, so no toast appears then.
                       if (notice && !notice->message.isEmpty())
                           toast(notice->message, notice->error);
                   });
}

// Settles on a printer and passes it to `chosen`. With no printer it shows an error and never
// calls back; with one it calls back at once, before returning; with more it asks, and the call
// comes later or, if the dialog is dismissed, not at all.
void PrinterServicesTab::pickTarget(
        const QString &question, std::function<void(const PrintCenterWork::NamedTarget &)> chosen)
{
    const QList<PrintCenterWork::NamedTarget> targets =
            PrintCenterWork::namedTargets(m_deps.hardware.state(), m_deps.routing.state());
    if (targets.isEmpty()) {
        toast(PrintCenterTexts::kNoPrinter, true);
        return;
    }
    if (targets.size() == 1) {
        chosen(targets.first());
        return;
    }
    // The dialog's result is an index into targets. Both lambdas hold their own copy of that list,
    // so the index still means the same printer if the settings change while the dialog is open.
    openAppDialogOf<int>(
            [question, targets](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                auto *column = new QVBoxLayout(content);
                column->setContentsMargins(20, 18, 20, 18);
                column->addWidget(tabLabel(question, content, 17, QFont::Bold));
                for (int i = 0; i < targets.size(); ++i) {
                    auto *option = makeChip(
                            QStringLiteral("pcPickTarget"),
                            targets.at(i).name + QLatin1Char('\n') + targets.at(i).target, content);
                    option->setIcon(
                            AppIcons::named(QStringLiteral("print")).icon(AppTheme::chipContent()));
                    // The index is captured by value, as the loop variable has moved on by the
                    // time of a click; the dialog outlives its own options, so a reference to it
                    // will do.
                    QObject::connect(option, &QPushButton::clicked, &dialog,
                                     [&dialog, i] { dialog.closeWith(QVariant(i)); });
                    column->addWidget(option);
                }
                return content;
            },
            this,
            [targets, chosen = std::move(chosen)](std::optional<int> index) {
                // An empty index means that the dialog closed without a choice.
                if (index && *index >= 0 && *index < targets.size())
                    chosen(targets.at(*index));
            });
}

// The common path of reset, feed and cut: ask for a printer, run the tool on it, and let `notice`
// word the outcome from the printer's name and the tool's answer.
void PrinterServicesTab::runTool(const QString &question, Tool tool,
                                 std::function<Notice(const QString &name, bool ok)> notice)
{
    if (m_busy)
        return;
    pickTarget(question,
               [this, tool = std::move(tool),
                notice = std::move(notice)](const PrintCenterWork::NamedTarget &chosen) {
                   // Tested again because the choice may come long after the first test: another
                   // action can have started while the dialog was open.
                   if (m_busy)
                       return;
                   // The wording for ok = false also serves when the tool gives no value at all,
                   // so both kinds of failure read the same. The name is copied, since `chosen` is
                   // only a reference for the length of this call.
                   run<bool>(
                           caught(tool(chosen.target, m_deps.network), "printerTool"),
                           [name = chosen.name, notice](const bool &ok) {
                               return std::optional<Notice>(notice(name, ok));
                           },
                           notice(chosen.name, false).message);
               });
}

void PrinterServicesTab::reset()
{
    // The result names the printer, unlike those of feed and cut, which ignore the name they are
    // given.
    runTool(PrintCenterTexts::kAskReset, &PrintDispatch::resetPrinter,
            [](const QString &name, bool ok) {
                return ok ? Notice{name + PrintCenterTexts::kResetDone, false}
                          : Notice{name + PrintCenterTexts::kResetDown, true};
            });
}

void PrinterServicesTab::feed()
{
    runTool(PrintCenterTexts::kAskFeed, &PrintDispatch::feedPaper, [](const QString &, bool ok) {
        return ok ? Notice{PrintCenterTexts::kFed, false}
                  : Notice{PrintCenterTexts::kNoConnection, true};
    });
}

void PrinterServicesTab::cut()
{
    runTool(PrintCenterTexts::kAskCut, &PrintDispatch::cutPaper, [](const QString &, bool ok) {
        return ok ? Notice{PrintCenterTexts::kCut, false}
                  : Notice{PrintCenterTexts::kNoConnection, true};
    });
}

// Takes the answers of PrintDispatch::resetEach as reachability, so the check is not a silent
// probe: it goes through a reset of each listed printer. No question is asked first, because all
// targets are covered.
void PrinterServicesTab::checkAll()
{
    if (m_busy)
        return;
    const QList<PrintCenterWork::NamedTarget> targets =
            PrintCenterWork::namedTargets(m_deps.hardware.state(), m_deps.routing.state());
    if (targets.isEmpty()) {
        toast(PrintCenterTexts::kNoPrinter, true);
        return;
    }
    QStringList addresses;
    // Keeps the order of targets, because the answers are matched to names by position alone.
    for (const PrintCenterWork::NamedTarget &target : targets)
        addresses.append(target.target);
    run<QList<bool>>(
            caught(PrintDispatch::resetEach(addresses, m_deps.network), "printerCheck"),
            [targets](const QList<bool> &reached) {
                Notice notice;
                notice.checks.emplace();
                // Stops at the shorter list, so 3 printers with 2 answers give 2 rows and no read
                // past the end.
                for (qsizetype i = 0; i < targets.size() && i < reached.size(); ++i)
                    notice.checks->append({targets.at(i).name, reached.at(i)});
                return std::optional<Notice>(notice);
            },
            PrintCenterTexts::kCheckFailed);
}

void PrinterServicesTab::reprint(const QString &jobId)
{
    if (m_busy)
        return;
    // The job is copied out of the journal, so it stays valid after the loop whatever happens to
    // the entries.
    std::optional<PrintJob> job;
    for (const PrintJob &entry : m_deps.journal.jobs())
        if (entry.id == jobId)
            job = entry;
    // The entry may have left the journal since the row was drawn; the click then does nothing and
    // shows no message.
    if (!job || job->bytes.isEmpty())
        return;
    run<JournalReprint::Outcome>(
            caught(m_deps.reprint.reprint(*job), "journalReprint"),
            [](const JournalReprint::Outcome &outcome) {
                // printedBefore counts as success for the user, since the document did come out.
                // The two failing outcomes leave the switch and share the error notice below it;
                // naming them instead of using a default lets the compiler point out an outcome
                // added later.
                switch (outcome) {
                case JournalReprint::Outcome::printed:
                case JournalReprint::Outcome::printedBefore:
                    return std::optional<Notice>(Notice{PrintCenterTexts::kReprinted, false});
                case JournalReprint::Outcome::failed:
                case JournalReprint::Outcome::noBytes: break;
                }
                return std::optional<Notice>(Notice{PrintCenterTexts::kReprintFailed, true});
            },
            PrintCenterTexts::kReprintFailed);
}

void PrinterServicesTab::retryFailed()
{
    if (m_busy)
        return;
    // Nothing to retry is not an error, so this toast keeps its ordinary colour and the busy state
    // is never entered.
    if (m_deps.journal.failed().isEmpty()) {
        toast(PrintCenterTexts::kNoFailed);
        return;
    }
    run<JournalReprint::RetryCount>(
            caught(m_deps.reprint.retryFailed(), "journalRetry"),
            [](const JournalReprint::RetryCount &count) {
                // One success is enough for the good message: 2 printed out of 5 reports 2, and
                // jobs that are still failed reappear in the failed card at the redraw. If none
                // printed now but some had printed before, the message is that nothing failed
                // remains; only when both counts are 0 is it an error.
                if (count.printed > 0)
                    return std::optional<Notice>(Notice{QString::number(count.printed)
                                                                + PrintCenterTexts::kRetriedSuffix,
                                                        false});
                if (count.printedBefore > 0)
                    return std::optional<Notice>(Notice{PrintCenterTexts::kNoFailed, false});
                return std::optional<Notice>(Notice{PrintCenterTexts::kRetryFailed, true});
            },
            PrintCenterTexts::kRetryFailed);
}

} // namespace velmora::pos
