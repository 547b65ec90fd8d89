/*
 * Edits the hours a report day runs between and the printed note, and separately builds a calendar
 * for choosing a date range. m_from and m_to hold the hours: the presets and the two combo boxes
 * write them, then refresh() brings the chips, the boxes, the status line and the Save button in
 * line. Save closes the dialog with a ReportSettings packed into a QVariant, which fromVariant()
 * unpacks again. The range picker is a free function that remembers the first clicked day and
 * closes its dialog on the second.
 */
#include "ReportSettingsDialog.h"

#include "ReportTexts.h"
#include "ReportsStyle.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kNoteLimit = 120;

struct HourPreset
{
    // Refers to one of the ReportTexts constants, which live as long as the program, so copying a
    // preset copies no text.
    const QString &title;
    // Hours from 0 to 24; a `to` below `from` lies on the next day, as in 17 to 3.
    int from;
    int to;
};

// The order sets the places in the grid and the object names reportPreset_0 to reportPreset_5.
// refresh() pairs entry i with m_presets[i], so both must be walked in this order.
const HourPreset kHourPresets[] = {
        {ReportTexts::kPresetWholeDay, 0, 24},     {ReportTexts::kPresetDaytime, 8, 20},
        {ReportTexts::kPresetLongDay, 9, 23},      {ReportTexts::kPresetMorningToNight, 9, 3},
        {ReportTexts::kPresetEveningShift, 17, 3}, {ReportTexts::kPresetRestaurant, 10, 2}};

DataLabel *settingsHeading(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, ReportsStyle::kSmallPx, QFont::Bold);
    setTextColor(label, AppTheme::signalText(AppTheme::textMuted()));
    return label;
}

} // namespace

// The keys must stay the same as those read in fromVariant().
QVariant ReportSettings::toVariant() const
{
    return QVariantMap{{QStringLiteral("hourFrom"), hourFrom},
                       {QStringLiteral("hourTo"), hourTo},
                       {QStringLiteral("note"), note}};
}

// Meant for a value made by toVariant(). A missing key reads as 0 or an empty string, so an empty
// variant gives the hours 0 to 0, not the struct's defaults of 0 to 24.
ReportSettings ReportSettings::fromVariant(const QVariant &value)
{
    const QVariantMap map = value.toMap();
    return ReportSettings{map.value(QStringLiteral("hourFrom")).toInt(),
                          map.value(QStringLiteral("hourTo")).toInt(),
                          map.value(QStringLiteral("note")).toString()};
}

// Pads to two digits: 9 gives 09:00, and 24 gives 24:00, which keeps the end of the day apart from
// 00:00.
QString ReportSettingsDialog::hourLabel(int hour)
{
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// The hours are clamped because they double as indexes into combo boxes with 25 entries: a stored
// 30 becomes 24. The dialog is kept by reference and must outlive this widget.
ReportSettingsDialog::ReportSettingsDialog(AppDialog &dialog, int hourFrom, int hourTo,
                                           const QString &note)
    : m_dialog(dialog)
    , m_from(std::clamp(hourFrom, 0, 24))
    , m_to(std::clamp(hourTo, 0, 24))
{
    setObjectName(QStringLiteral("reportSettingsDialog"));
    setFixedWidth(ReportsStyle::kDialogWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(10);
    auto *titleLine = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::named(QStringLiteral("tune"))
                            .pixmap(22, AppTheme::primary(), devicePixelRatioF()));
    titleLine->addWidget(icon);
    auto *title = new DataLabel(ReportTexts::kReportSettings, this);
    setTextStyle(title, ReportsStyle::kSectionTitlePx + 2, QFont::Bold);
    titleLine->addWidget(title, 1);
    column->addLayout(titleLine);

    column->addWidget(settingsHeading(ReportTexts::kQuickChoice, this));
    auto *presets = new QGridLayout;
    presets->setSpacing(8);
    int i = 0;
    for (const HourPreset &preset : kHourPresets) {
        // A dash joins hours within one day and an arrow hours that pass midnight: 8 and 20 give
        // 08:00 – 20:00, 17 and 3 give 17:00 → 03:00.
        const QString hours = hourLabel(preset.from)
                + (preset.from < preset.to ? QStringLiteral(" – ") : QStringLiteral(" → "))
                + hourLabel(preset.to);
        QPushButton *chip =
                makeButton(ButtonRole::secondary, QStringLiteral("reportPreset_%1").arg(i),
                           preset.title + QLatin1Char('\n') + hours, this);
        chip->setMinimumHeight(AppTheme::kMinTouchSize + 10);
        connect(chip, &QPushButton::clicked, this,
                [this, preset] { applyPreset(preset.from, preset.to); });
        m_presets.append(chip);
        // Three chips to a row: chip 5 lands in row 1, column 2.
        presets->addWidget(chip, i / 3, i % 3);
        ++i;
    }
    column->addLayout(presets);

    column->addWidget(settingsHeading(ReportTexts::kManualHours, this));
    auto *fields = new QHBoxLayout;
    // Builds one labelled hour box that writes straight to `target`, which is m_from or m_to. The
    // slot keeps that pointer after this lambda returns, which works because the box is a child of
    // the object holding the field.
    const auto hourField = [this](const char *name, const QString &label, int *target) {
        auto *box = new QVBoxLayout;
        box->addWidget(settingsHeading(label, this));
        auto *combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        combo->setMinimumHeight(AppTheme::kMinTouchSize);
        for (int hour = 0; hour <= 24; ++hour)
            combo->addItem(hourLabel(hour), hour);
        // Entries are added from 0 to 24 in order, so an hour and its index are the same number.
        combo->setCurrentIndex(*target);
        // activated is emitted for the user's choice but not for setCurrentIndex(), so refresh()
        // can set the boxes without calling itself again through this slot.
        connect(combo, &QComboBox::activated, this, [this, target](int index) {
            *target = index;
            refresh();
        });
        box->addWidget(combo);
        return std::pair{box, combo};
    };
    auto [fromBox, fromCombo] = hourField("reportHourFrom", ReportTexts::kHourFrom, &m_from);
    auto [toBox, toCombo] = hourField("reportHourTo", ReportTexts::kHourTo, &m_to);
    m_fromField = fromCombo;
    m_toField = toCombo;
    fields->addLayout(fromBox);
    fields->addLayout(toBox);
    column->addLayout(fields);

    m_status = new RoundedPanel(AppTheme::surface(), QColor(), 8, this);
    m_status->setObjectName(QStringLiteral("reportHoursStatus"));
    auto *statusLine = new QHBoxLayout(m_status);
    statusLine->setContentsMargins(12, 8, 12, 8);
    m_statusText = new DataLabel(m_status);
    m_statusText->setObjectName(QStringLiteral("reportHoursHint"));
    m_statusText->setWordWrap(true);
    setTextStyle(m_statusText, ReportsStyle::kSmallPx, QFont::DemiBold);
    statusLine->addWidget(m_statusText);
    column->addWidget(m_status);

    column->addWidget(settingsHeading(ReportTexts::kNoteHeading, this));
    m_note = new QPlainTextEdit(note.left(kNoteLimit), this);
    m_note->setObjectName(QStringLiteral("reportNote"));
    m_note->setPlaceholderText(ReportTexts::kNoteHint);
    m_note->setFixedHeight(64);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        // The cut is made at the end of the whole text, not where the user typed: five characters
        // inserted at the front of 118 push out the last three.
        if (text.size() > kNoteLimit) {
            m_note->setPlainText(text.left(kNoteLimit));
            m_note->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(m_note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = makeButton(ButtonRole::secondary, QStringLiteral("reportSettingsCancel"),
                                     ReportTexts::kCancel, this);
    connect(cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addWidget(cancel);
    m_save = makeButton(ButtonRole::primary, QStringLiteral("reportSettingsSave"),
                        ReportTexts::kSave, this);
    // refresh() already disables Save for invalid hours; checking here as well keeps the rule next
    // to the place where the result is made.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!valid())
            return;
        m_dialog.closeWith(
                ReportSettings{m_from, m_to, m_note->toPlainText().trimmed()}.toVariant());
    });
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    // Comes last because it uses the chips, both hour boxes, the status panel and Save.
    refresh();
}

// Public, so it clamps on its own account: refresh() passes these values on as combo box indexes.
void ReportSettingsDialog::applyPreset(int from, int to)
{
    m_from = std::clamp(from, 0, 24);
    m_to = std::clamp(to, 0, 24);
    refresh();
}

// 9 to 9, 0 to 0 and 24 to 0 give true; 0 to 24 gives false, because it stands for the whole day.
bool ReportSettingsDialog::sameMoment() const
{
    // 24:00 is the next day's 00:00: from 24 to 0 is a window of no hours.
    return !(m_from == 0 && m_to == 24) && (m_from == m_to || (m_from == 24 && m_to == 0));
}

bool ReportSettingsDialog::valid() const
{
    return !sameMoment();
}

// 24 to 0 also passes this test, since 24 is greater than 0. Callers therefore look at valid() or
// sameMoment() first, as refresh() and rangeHint() do.
bool ReportSettingsDialog::overnight() const
{
    return !(m_from == 0 && m_to == 24) && m_from > m_to;
}

// The order of the tests matters: the whole day and the empty window are settled before the hours
// are compared. Past midnight 24 is added to the length: 17 to 3 gives 3 - 17 + 24 = 10 hours,
// while 9 to 23 gives 14 directly.
QString ReportSettingsDialog::rangeHint() const
{
    if (m_from == 0 && m_to == 24)
        return ReportTexts::kHintWholeDay;
    if (sameMoment())
        return ReportTexts::kHintSameHours;
    if (m_from > m_to)
        return ReportTexts::kHintOvernight + hourLabel(m_from) + ReportTexts::kHintNextDay
                + hourLabel(m_to) + QStringLiteral(" (%1 saat)").arg(m_to - m_from + 24);
    return ReportTexts::kHintSameDay + hourLabel(m_from) + QStringLiteral("–") + hourLabel(m_to)
            + QStringLiteral(" (%1 saat)").arg(m_to - m_from);
}

void ReportSettingsDialog::refresh()
{
    int i = 0;
    for (const HourPreset &preset : kHourPresets) {
        // Compares the hours rather than remembering the clicked chip, so setting 9 and 3 by hand
        // lights up the matching preset too.
        const bool chosen = preset.from == m_from && preset.to == m_to;
        setButtonRole(m_presets[i++], chosen ? ButtonRole::primary : ButtonRole::secondary);
    }
    m_fromField->setCurrentIndex(m_from);
    m_toField->setCurrentIndex(m_to);
    // Invalid is tested before overnight, because 24 to 0 is both. The `tone` property below
    // follows the same order.
    const QColor tone = !valid() ? AppTheme::color(Semantic::danger)
            : overnight()        ? AppTheme::color(Semantic::warning)
                                 : AppTheme::color(Semantic::online);
    const QColor fill = AppTheme::mix(AppTheme::surface(), tone, 0.14);
    m_status->setColors(fill, tone);
    m_status->setProperty("tone", !valid() ? "danger" : overnight() ? "overnight" : "ok");
    // The text colour is worked out against the tinted fill it sits on, so `fill` has to be mixed
    // first.
    setTextColor(m_statusText, AppTheme::withContrast(tone, AppTheme::textPrimary2(), {fill}, 4.5));
    m_statusText->setText(rangeHint());
    m_save->setEnabled(valid());
}

// The returned widget has no parent, so the caller takes it over. Its slots hold a reference to
// the dialog, which must outlive it. `first` and `last` set what is shown at the start, and
// `today` is the latest day that can be picked.
QWidget *reportCustomRangePicker(AppDialog &dialog, QDate today, QDate first, QDate last)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reportRangePicker"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    auto *hint = new DataLabel(content);
    hint->setObjectName(QStringLiteral("reportRangeHint"));
    setTextStyle(hint, ReportsStyle::kSmallPx, QFont::DemiBold);
    column->addWidget(hint);
    auto *calendar = new QCalendarWidget(content);
    calendar->setObjectName(QStringLiteral("reportRangeCalendar"));
    calendar->setLocale(QLocale(QStringLiteral("az")));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setMinimumDate(QDate(2024, 1, 1));
    calendar->setMaximumDate(today);
    if (first.isValid())
        calendar->setSelectedDate(first);
    // An invalid second day leaves the end open after the dash, which shows that one more click is
    // expected.
    const auto showDays = [hint](QDate a, QDate b) {
        const QLocale az(QStringLiteral("az"));
        hint->setText(az.toString(a, QStringLiteral("d MMM yyyy")) + QStringLiteral(" – ")
                      + (b.isValid() ? az.toString(b, QStringLiteral("d MMM yyyy")) : QString()));
    };
    showDays(first, last);
    // An invalid date means that no day has been clicked yet. It is shared because the slot runs
    // after this function has returned and has to change it between clicks.
    auto picked = std::make_shared<QDate>();
    QObject::connect(calendar, &QCalendarWidget::clicked, content,
                     [&dialog, picked, showDays](QDate day) {
                         if (!picked->isValid()) {
                             *picked = day;
                             showDays(day, QDate());
                             return;
                         }
                         // The clicks may come in either order: the 12th and then the 5th gives 5
                         // to 12. Clicking one day twice gives a range of that single day.
                         const QDate a = std::min(*picked, day);
                         const QDate b = std::max(*picked, day);
                         dialog.closeWith(QVariant(QList<QVariant>{a, b}));
                     });
    column->addWidget(calendar);
    QPushButton *cancel = makeButton(ButtonRole::secondary, QStringLiteral("reportRangeCancel"),
                                     ReportTexts::kCancel, content);
    QObject::connect(cancel, &QPushButton::clicked, content,
                     [&dialog] { dialog.closeWith(std::nullopt); });
    column->addWidget(cancel, 0, Qt::AlignRight);
    return content;
}

} // namespace velmora::pos
