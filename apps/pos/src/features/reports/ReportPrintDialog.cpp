/*
 * Lets the user pick a paper format, the sections and a note for a report, then runs the print as
 * a coroutine. The constructor builds the widgets and ends with refresh(), which styles the
 * buttons from m_format and m_busy; chooseFormat() and print() change those fields and call
 * refresh() again. print() packs the checkboxes, the note and the caller's input into a
 * ReportPrintJob. When the run ends, its callback either closes the dialog or makes it usable
 * again, and shows the outcome's message as a toast.
 */
#include "ReportPrintDialog.h"

#include "ReportTexts.h"
#include "ReportsStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/flow.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Counted in UTF-16 units, as QString::size() and left() do, so an emoji outside the basic plane
// uses two of the 120.
constexpr int kPrintNoteLimit = 120;

DataLabel *printHeading(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, ReportsStyle::kSmallPx, QFont::Bold);
    setTextColor(label, AppTheme::signalText(AppTheme::textMuted()));
    return label;
}

} // namespace

// The dialog is kept by reference, and so are the service and the settings inside the input, so
// these three must outlive the widget.
ReportPrintDialog::ReportPrintDialog(AppDialog &dialog, ReportPrintDialogInput input)
    : m_dialog(dialog)
    , m_input(std::move(input))
{
    setObjectName(QStringLiteral("reportPrintDialog"));
    setFixedWidth(ReportsStyle::kPrintDialogWidth + 40);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto *titleLine = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::named(QStringLiteral("print"))
                            .pixmap(22, AppTheme::primary(), devicePixelRatioF()));
    titleLine->addWidget(icon);
    auto *title = new DataLabel(t(tr::flowReportsPrintDialogTitle), this);
    setTextStyle(title, ReportsStyle::kSectionTitlePx + 2, QFont::Bold);
    titleLine->addWidget(title, 1);
    column->addLayout(titleLine);

    column->addWidget(printHeading(t(tr::flowReportsPrintFormat), this));
    auto *formats = new QHBoxLayout;
    m_a4 = makeButton(ButtonRole::secondary, QStringLiteral("reportPrintA4"),
                      t(tr::flowReportsPrintA4), this);
    m_a4->setIcon(AppIcons::named(QStringLiteral("description")).icon(AppTheme::textPrimary2()));
    m_thermal = makeButton(ButtonRole::secondary, QStringLiteral("reportPrintThermal"),
                           t(tr::flowReportsPrintThermal), this);
    m_thermal->setIcon(AppIcons::named(QStringLiteral("receipt")).icon(AppTheme::textPrimary2()));
    connect(m_a4, &QPushButton::clicked, this, [this] { chooseFormat(ReportPrintFormat::a4); });
    connect(m_thermal, &QPushButton::clicked, this,
            [this] { chooseFormat(ReportPrintFormat::thermal); });
    formats->addWidget(m_a4);
    formats->addWidget(m_thermal);
    column->addLayout(formats);

    column->addWidget(printHeading(t(tr::flowReportsPrintWhichSections), this));
    // Makes one section checkbox and adds it to the column at once, so the order of the calls
    // below is the order on screen. `key` is a translation key, `name` the object name.
    const auto check = [this, column](const char *name, const char *key, bool on) {
        auto *box = new QCheckBox(t(key), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        box->setMinimumHeight(AppTheme::kMinTouchSize);
        column->addWidget(box);
        return box;
    };
    // These defaults are set afresh for each new dialog: the first three sections start ticked,
    // the full Z report does not.
    m_summary = check("reportPrintSummary", tr::flowReportsPrintSummary, true);
    m_top = check("reportPrintTop", tr::flowReportsPrintTop5, true);
    m_payments = check("reportPrintPayments", tr::flowReportsPrintPaymentBreakdown, true);
    m_zReport = check("reportPrintZ", tr::flowReportsPrintZReportFull, false);

    column->addWidget(printHeading(ReportTexts::kPrintNoteLabel, this));
    // The stored note is cut here because the limit handler is connected afterwards and does not
    // see the starting text.
    m_note = new QPlainTextEdit(m_input.settings.state().reportPrintNote.left(kPrintNoteLimit),
                                this);
    m_note->setObjectName(QStringLiteral("reportPrintNote"));
    m_note->setPlaceholderText(ReportTexts::kPrintNoteHint);
    m_note->setFixedHeight(56);
    // setPlainText() emits textChanged again from inside this handler. The nested call ends the
    // chain: a paste that makes 130 characters is cut to 120, and 120 is no longer over the limit.
    // The cursor is moved because replacing the text puts it back at the start.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text.size() > kPrintNoteLimit) {
            m_note->setPlainText(text.left(kPrintNoteLimit));
            m_note->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(m_note);

    // The period is for display, in the caller's wording; the dates that go into the job are
    // m_input.start and m_input.end.
    auto *period = new RoundedPanel(AppTheme::mix(AppTheme::surface(), AppTheme::textMuted(), 0.08),
                                    QColor(), 8, this);
    auto *periodLine = new QHBoxLayout(period);
    periodLine->setContentsMargins(10, 8, 10, 8);
    auto *calendar = new QLabel(period);
    calendar->setPixmap(AppIcons::named(QStringLiteral("event"))
                                .pixmap(18, AppTheme::textMuted(), devicePixelRatioF()));
    periodLine->addWidget(calendar);
    auto *label = new DataLabel(m_input.periodLabel, period);
    label->setObjectName(QStringLiteral("reportPrintPeriod"));
    periodLine->addWidget(label, 1);
    column->addWidget(period);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = makeButton(ButtonRole::secondary, QStringLiteral("reportPrintCancel"),
                          t(tr::flowReportsPrintCancel), this);
    // Closes without a value, whereas a print that closes the dialog hands back a bool.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addWidget(m_cancel);
    m_print = makeButton(ButtonRole::primary, QStringLiteral("reportPrintAction"),
                         t(tr::flowReportsPrintAction), this);
    m_print->setIcon(AppIcons::named(QStringLiteral("print")).icon(AppTheme::onControl()));
    connect(m_print, &QPushButton::clicked, this, &ReportPrintDialog::print);
    buttons->addWidget(m_print);
    column->addLayout(buttons);
    // refresh() uses both format buttons, Cancel and Print, so it has to come after all four are
    // made. It also highlights the preselected thermal format.
    refresh();
}

// The format is copied into the job when print() starts, so a choice made during a run changes the
// buttons but not that run.
void ReportPrintDialog::chooseFormat(ReportPrintFormat format)
{
    m_format = format;
    refresh();
}

// Derives the buttons' look from m_format and m_busy, so code that changes either field must call
// it afterwards.
void ReportPrintDialog::refresh()
{
    // The icon is made anew along with the role, because its colour is drawn in and has to suit
    // the chosen or the plain background.
    const auto tile = [](QPushButton *button, bool chosen, const char *icon) {
        setButtonRole(button, chosen ? ButtonRole::primary : ButtonRole::secondary);
        button->setIcon(AppIcons::named(QString::fromLatin1(icon))
                                .icon(chosen ? AppTheme::onControl() : AppTheme::textPrimary2()));
    };
    tile(m_a4, m_format == ReportPrintFormat::a4, "description");
    tile(m_thermal, m_format == ReportPrintFormat::thermal, "receipt");
    m_cancel->setEnabled(!m_busy);
    m_print->setEnabled(!m_busy);
    m_print->setText(m_busy ? t(tr::flowReportsPrinting) : t(tr::flowReportsPrintAction));
}

void ReportPrintDialog::print()
{
    // The disabled button stops clicks, but print() is public and can also be called directly.
    if (m_busy)
        return;
    // Set before the coroutine starts, so that the callback clearing the flag comes after it even
    // when the run ends quickly.
    m_busy = true;
    refresh();
    // The job is a snapshot: the widgets, the restaurant name and the clock are read here once, so
    // edits made while the print runs do not reach it.
    ReportPrintJob job{.format = m_format,
                       .summary = m_summary->isChecked(),
                       .topProducts = m_top->isChecked(),
                       .payments = m_payments->isChecked(),
                       .zReport = m_zReport->isChecked(),
                       .note = m_note->toPlainText().trimmed(),
                       .restaurantName = m_input.settings.state().name,
                       .periodLabel = m_input.periodLabel,
                       .start = m_input.start,
                       .end = m_input.end,
                       .now = m_input.now()};
    // The toast is shown over the window the dialog belongs to, which outlives it.
    QPointer<QWidget> window = parentWidget() ? parentWidget()->window() : nullptr;
    // With `this` as the context, the callback is dropped if the dialog is destroyed before the
    // run ends, so it may use the members freely.
    QCoro::connect(runReportPrint(m_input.service, m_input.print, std::move(job)), this,
                   [this, window](const ReportPrintOutcome &outcome) {
                       // `success` and `close` are separate answers: a run may close the dialog
                       // and still show its message in the danger colour, and the opener then
                       // receives false.
                       const QColor tone = outcome.success ? AppTheme::accent()
                                                           : AppTheme::color(Semantic::danger);
                       if (outcome.close) {
                           // Closing comes first and the toast goes on the window, since one
                           // placed on the dialog would vanish with it. Without a parent, or once
                           // the window is gone, `window` is null and no toast is shown.
                           m_dialog.closeWith(QVariant(outcome.success));
                           if (window)
                               TopToast::showSnack(window,
                                                   SnackBar{.content = outcome.message,
                                                            .backgroundColor = tone});
                           return;
                       }
                       // The dialog stays open with its choices untouched, so the user can press
                       // Print again.
                       m_busy = false;
                       refresh();
                       TopToast::showSnack(
                               this, SnackBar{.content = outcome.message, .backgroundColor = tone});
                   });
}

} // namespace velmora::pos
