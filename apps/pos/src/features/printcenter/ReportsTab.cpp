/*
 * Builds the tab for the day report's printer and runs its two jobs: storing the printer target
 * and printing the report now. Both read the target from the text field, trim it and have
 * PrintTargetRules check it, then start a task whose result comes back as a toast. Each job has
 * its own busy flag, raised before its task starts and cleared in the callback, so one can run
 * during the other. A change of the hardware configuration rebuilds the chips of known printers.
 */
#include "features/printcenter/ReportsTab.h"

#include "features/printcenter/PrintCenterTexts.h"
#include "features/printcenter/TabColumn.h"
#include "features/printcenter/PrintCenterWork.h"

#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/printer/PrintTargetRules.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/FlowLayout.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"
#include "uikit/LoadStates.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

DataLabel *reportLabel(const QString &text, QWidget *parent, int size,
                       QFont::Weight weight = QFont::Normal)
{
    DataLabel *made = tabLabel(text, parent, size, weight);
    made->setWordWrap(true);
    return made;
}

} // namespace

ReportsTab::ReportsTab(PrintCenterDeps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    setObjectName(QStringLiteral("printCenterReports"));
    QVBoxLayout *column = scrolledTabColumn(this, 10);
    // The column's layout sits on the scroll area's inner widget. What is parented to that widget
    // scrolls with the column.
    QWidget *body = column->parentWidget();
    column->addWidget(reportLabel(PrintCenterTexts::kReportsTitle, body, 17, QFont::Bold));
    auto *explain = reportLabel(PrintCenterTexts::kReportsExplain, body, 13);
    setTextColor(explain, AppTheme::textSecondary());
    column->addWidget(explain);

    column->addWidget(reportLabel(PrintCenterTexts::kTargetLabel, body, 12, QFont::DemiBold));
    auto *field = new QHBoxLayout;
    m_target = new QLineEdit(body);
    m_target->setObjectName(QStringLiteral("pcReportTarget"));
    m_target->setPlaceholderText(PrintCenterTexts::kTargetHint);
    m_target->addAction(AppIcons::named(QStringLiteral("print")).icon(AppTheme::textSecondary()),
                        QLineEdit::LeadingPosition);
    m_target->setMinimumHeight(AppTheme::kMinTouchSize);
    // Read once: later changes of the stored target do not replace what is typed.
    m_target->setText(m_deps.hardware.state().reportsPrinterTarget);
    field->addWidget(m_target, 1);
    m_save = makeBareIconButton(QStringLiteral("pcReportSave"),
                                AppIcons::named(QStringLiteral("save")), AppTheme::controlText(),
                                24, body);
    m_save->setToolTip(PrintCenterTexts::kSave);
    connect(m_save, &QToolButton::clicked, this, [this] { save(); });
    field->addWidget(m_save);
    m_saveSpinner = makeBusyBar(QSize(40, 0), body);
    m_saveSpinner->hide();
    field->addWidget(m_saveSpinner);
    column->addLayout(field);

    m_chips = new QWidget(body);
    m_chips->setObjectName(QStringLiteral("pcReportChips"));
    column->addWidget(m_chips);
    column->addWidget(hairline(body));

    auto *printLine = new QHBoxLayout;
    printLine->addWidget(reportLabel(PrintCenterTexts::kTodayReport, body, 15, QFont::DemiBold), 1);
    m_print = makeButton(ButtonRole::primary, QStringLiteral("pcPrintNow"),
                         PrintCenterTexts::kPrintNow, body);
    m_print->setIcon(AppIcons::named(QStringLiteral("print")).icon(AppTheme::onControl()));
    connect(m_print, &QPushButton::clicked, this, [this] { printNow(); });
    printLine->addWidget(m_print);
    column->addLayout(printLine);
    auto *note = reportLabel(PrintCenterTexts::kReportNote, body, 12);
    setTextColor(note, AppTheme::textSecondary());
    column->addWidget(note);
    column->addStretch(1);

    connect(&m_deps.hardware, &HardwareConfigService::changed, this,
            [this] { showKnownPrinters(); });
    // The signal above reports only later changes, so the first filling is done here, once m_chips
    // exists.
    showKnownPrinters();
}

void ReportsTab::showKnownPrinters()
{
    // deleteLater leaves the child list untouched while the loop walks it; deleting at once would
    // remove entries from the list being read. The layout is a child too, but not a widget, so it
    // is skipped here.
    for (QObject *child : m_chips->children())
        if (child->isWidgetType())
            static_cast<QWidget *>(child)->deleteLater();
    // A widget holds one layout at a time: the old one must be gone before the new one is
    // installed below, or Qt refuses it. On the first call there is none, and deleting null does
    // nothing.
    delete m_chips->layout();
    const QStringList targets = PrintCenterWork::knownReportTargets(m_deps.hardware.state());
    // Without targets the whole block is hidden, so it takes no room in the column.
    m_chips->setVisible(!targets.isEmpty());
    if (targets.isEmpty())
        return;
    auto *column = new QVBoxLayout(m_chips);
    column->setContentsMargins(0, 0, 0, 0);
    auto *caption = reportLabel(PrintCenterTexts::kKnownPrinters, m_chips, 12);
    setTextColor(caption, AppTheme::textSecondary());
    column->addWidget(caption);
    auto *flowHolder = new QWidget(m_chips);
    auto *flow = new FlowLayout(flowHolder);
    for (const QString &target : targets) {
        auto *chip = makeChip(QStringLiteral("pcReportChip"), target, flowHolder);
        // A tap only fills the field; storing the target still takes save(). The target is
        // captured by copy because the list ends with this function.
        connect(chip, &QPushButton::clicked, this, [this, target] { m_target->setText(target); });
        flow->addWidget(chip);
    }
    column->addWidget(flowHolder);
}

void ReportsTab::toast(const QString &message, const QColor &colour)
{
    TopToast::showSnack(this, {.content = message, .backgroundColor = colour});
}

// The bar takes the button's place while a save runs. The flag is kept as well because save() is
// public and can be called without the button.
void ReportsTab::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setVisible(!saving);
    m_saveSpinner->setVisible(saving);
}

void ReportsTab::setPrinting(bool printing)
{
    m_printing = printing;
    m_print->setEnabled(!printing);
    m_print->setText(printing ? PrintCenterTexts::kPrinting : PrintCenterTexts::kPrintNow);
}

void ReportsTab::save()
{
    if (m_saving)
        return;
    const QString target = m_target->text().trimmed();
    // What cannot reach a printer is not stored: it would print nowhere.
    if (const std::optional<QString> refused = PrintTargetRules::checkTargets(target)) {
        toast(PrintCenterTexts::kErrorPrefix + *refused, AppTheme::color(Semantic::danger));
        return;
    }
    setSaving(true);
    // The service takes a whole configuration, so the current one is copied and one field
    // replaced; the other settings go back as they stood at this moment.
    HardwareConfig next = m_deps.hardware.state();
    next.reportsPrinterTarget = target;
    // With this tab as context, the callback is dropped if the tab is destroyed before the update
    // ends.
    QCoro::connect(m_deps.hardware.update(next), this, [this](const Result<> &result) {
        setSaving(false);
        if (result)
            toast(PrintCenterTexts::kTargetSaved, AppTheme::success());
        else
            toast(PrintCenterTexts::kErrorPrefix + result.failure().message,
                  AppTheme::color(Semantic::danger));
    });
}

// Prints to what the field holds now, saved or not, and stores nothing.
void ReportsTab::printNow()
{
    if (m_printing)
        return;
    // One copy serves the whole call, so the main printer and the paper width come from the same
    // configuration.
    const HardwareConfig config = m_deps.hardware.state();
    // A field of two spaces trims to empty and falls through to the main printer. If that is unset
    // or blank too, the cashier gets a warning and nothing is sent.
    QString target = m_target->text().trimmed();
    if (target.isEmpty())
        target = config.bridgeTarget().value_or(QString()).trimmed();
    if (target.isEmpty()) {
        toast(PrintCenterTexts::kNoReportPrinter, AppTheme::color(Semantic::warning));
        return;
    }
    if (const std::optional<QString> refused = PrintTargetRules::checkTargets(target)) {
        toast(PrintCenterTexts::kErrorPrefix + *refused, AppTheme::color(Semantic::danger));
        return;
    }
    // Must come before the task is created: if the task ended at once, its callback would clear
    // the flag first and this call would then leave the tab busy for good.
    setPrinting(true);
    QCoro::connect(PrintCenterWork::printDayReport(m_deps.api, m_deps.dispatch,
                                                   m_deps.printLayout(), target, config.paperWidth,
                                                   m_deps.now(), m_deps.network),
                   this, [this, target](const Result<bool> &result) {
                       setPrinting(false);
                       // There are three outcomes: the job failed with a message, it ended with
                       // true, or it ended with false, which carries no message and so gets a
                       // fixed text. A failed result has no value, hence this test comes first.
                       if (!result)
                           toast(PrintCenterTexts::kErrorPrefix + result.failure().message,
                                 AppTheme::color(Semantic::danger));
                       else if (result.value())
                           toast(PrintCenterTexts::kReportPrintedPrefix + target + QLatin1Char(')'),
                                 AppTheme::success());
                       else
                           toast(PrintCenterTexts::kReportFailed,
                                 AppTheme::color(Semantic::danger));
                   });
}

} // namespace velmora::pos
