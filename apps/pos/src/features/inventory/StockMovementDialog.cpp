/*
 * Shows a form for booking a purchase, waste or stock adjustment on one item, with an optional
 * change of its reorder threshold. The constructor builds the widgets with blank labels, and small
 * show functions fill them from the held item, kind, date and threshold state. Saving collects the
 * fields into one request and sends it as a coroutine, whose result comes back to a single handler
 * that closes the dialog, reports an error or notes that the movement went through. Two pieces of
 * state carry over between attempts: the idempotency key with the body it belongs to, and the flag
 * that the movement is already recorded. After a refused adjustment the item is read again, so the
 * next attempt counts from fresh stock.
 */
#include "StockMovementDialog.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/BusyButton.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// One row per movement kind the user can pick. key is the translation key of the button text, icon
// the icon's name and name the button's object name. The pointers must stay valid for the life of
// the static list, which string literals do.
struct MovementKindLook
{
    StockMovementType kind;
    const char *key;
    const char *icon;
    const char *name;
};

// Built once and then shared. The order matters beyond the layout: the constructor appends one
// button per row, and showKind pairs button i with row i, so both must keep walking this same
// list.
const QList<MovementKindLook> &movementKinds()
{
    static const QList<MovementKindLook> kinds{
            {StockMovementType::purchase, tr::opsMovePurchase, "add_circle",
             "movementKindPurchase"},
            {StockMovementType::waste, tr::opsMoveWaste, "delete", "movementKindWaste"},
            {StockMovementType::adjustment, tr::opsMoveAdjustment, "tune",
             "movementKindAdjustment"},
    };
    return kinds;
}

// The kind's mark on its button, in a shade that reads on the button's fill.
QColor movementKindColour(StockMovementType kind)
{
    // Purchase has no case of its own and takes the accent shade through the default, as would any
    // kind added later.
    switch (kind) {
    case StockMovementType::waste: return AppTheme::signalText(InventoryStyle::outColour());
    case StockMovementType::adjustment: return AppTheme::controlText();
    default: return AppTheme::signalText(AppTheme::accent());
    }
}

// A typed price: "," as ".", the text as it stands; none when it does not read.
std::optional<double> typedPrice(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// Opens the dialog for a copy of the item, so later changes to the caller's item do not reach it.
// The dialog hands back no value: closed is called on cancel and on success alike, and may be
// empty. A caller that wants fresh stock has to read it again there.
AppDialog *StockMovementDialog::show(QWidget *context, const InventorySources &sources,
                                     StockItem item, std::function<void()> closed)
{
    return openAppDialog(
            [sources, item](AppDialog &dialog) -> QWidget * {
                return new StockMovementDialog(dialog, sources, item);
            },
            context,
            [closed = std::move(closed)](std::optional<QVariant>) {
                if (closed)
                    closed();
            });
}

QString StockMovementDialog::dateText(const QDateTime &when)
{
    // The locale is fixed to Azerbaijani, so month names do not follow the system's language.
    return QLocale(QStringLiteral("az")).toString(when, QStringLiteral("d MMMM yyyy, HH:mm"));
}

// The first of January two years back, not two years to the day: with now at 15 June 2025 the
// earliest day is 1 January 2023.
QDate StockMovementDialog::earliestDay(const QDate &now)
{
    return QDate(now.year() - 2, 1, 1);
}

// Builds the whole form once; later changes only alter texts, colours and visibility. The start of
// m_date reads m_sources, and members are initialised in the order the class declares them, so
// m_sources has to be declared before m_date. The dialog is kept by reference and must outlive
// this widget.
StockMovementDialog::StockMovementDialog(AppDialog &dialog, const InventorySources &sources,
                                         StockItem item, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_item(std::move(item))
    , m_date(m_sources.now ? m_sources.now() : QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("stockMovementDialog"));
    setMaximumWidth(InventoryStyle::kMovementDialogWidth);
    setMinimumWidth(InventoryStyle::kMovementDialogWidth - 40);
    setMaximumHeight(InventoryStyle::kMovementDialogHeight);
    DialogScaffold scaffold(*this, dialog,
                            {.titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .band = AppTheme::controlFill(),
                             .onBand = AppTheme::onControl()});
    scaffold.setIcon(AppIcons::named(QStringLiteral("inventory_2")), AppTheme::onControl());
    auto *titles = new QWidget(this);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(2);
    DataLabel *name = caption(m_item.name, 17, AppTheme::onControl(), titles, true);
    name->setObjectName(QStringLiteral("movementItemName"));
    titleColumn->addWidget(name);
    m_headerStock = caption(QString(), 12, AppTheme::onControl(), titles);
    m_headerStock->setObjectName(QStringLiteral("movementHeaderStock"));
    titleColumn->addWidget(m_headerStock);
    scaffold.header()->addWidget(titles, 1);
    scaffold.addCloseButton(QStringLiteral("movementClose"),
                            AppIcons::named(QStringLiteral("close")), AppTheme::onControl());

    QScrollArea *scroll = clearScrollArea(this);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);

    // The stock box.
    m_stockBox = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, page);
    m_stockBox->setObjectName(QStringLiteral("movementStockBox"));
    auto *boxLine = new QHBoxLayout(m_stockBox);
    boxLine->setContentsMargins(16, 12, 16, 12);
    auto *boxLeft = new QVBoxLayout;
    boxLeft->addWidget(
            caption(t(tr::opsCurrentStockLabel), 11, AppTheme::textSecondary(), m_stockBox, true));
    m_stockNumber =
            caption(QString(), InventoryStyle::kBigPx, AppTheme::textPrimary2(), m_stockBox, true);
    m_stockNumber->setObjectName(QStringLiteral("movementStockNumber"));
    boxLeft->addWidget(m_stockNumber);
    boxLine->addLayout(boxLeft, 1);
    auto *boxRight = new QVBoxLayout;
    m_levelBadge = caption(QString(), 12, AppTheme::textPrimary2(), m_stockBox, true);
    m_levelBadge->setObjectName(QStringLiteral("movementLevel"));
    m_levelBadge->setAlignment(Qt::AlignRight);
    boxRight->addWidget(m_levelBadge);
    m_minimum = caption(QString(), 12, AppTheme::textSecondary(), m_stockBox);
    m_minimum->setObjectName(QStringLiteral("movementMinimum"));
    m_minimum->setAlignment(Qt::AlignRight);
    boxRight->addWidget(m_minimum);
    boxLine->addLayout(boxRight);
    column->addWidget(m_stockBox);

    // The kinds.
    column->addWidget(caption(t(tr::opsOperationType), 13, AppTheme::textPrimary2(), page, true));
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(8);
    for (const MovementKindLook &look : movementKinds()) {
        QPushButton *button = makeButton(ButtonRole::secondary, QString::fromLatin1(look.name),
                                         t(look.key), page);
        button->setIcon(AppIcons::named(QString::fromLatin1(look.icon))
                                .icon(movementKindColour(look.kind)));
        // A click toggles a checkable button by itself, so pressing the chosen kind again would
        // leave it unchecked. selectKind runs on each click and sets the checks anew through
        // showKind, which keeps exactly the current kind marked.
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this,
                [this, kind = look.kind] { selectKind(kind); });
        kinds->addWidget(button, 1);
        m_kindButtons.append(button);
    }
    column->addLayout(kinds);
    m_hint = caption(QString(), 12, AppTheme::textSecondary(), page);
    m_hint->setObjectName(QStringLiteral("movementHint"));
    column->addWidget(m_hint);

    // The quantity and, for a purchase, the price.
    m_quantity = numberEdit(QStringLiteral("movementQuantity"), page);
    auto *quantityBox = new QWidget(page);
    auto *quantityColumn = new QVBoxLayout(quantityBox);
    quantityColumn->setContentsMargins(0, 0, 0, 0);
    quantityColumn->setSpacing(4);
    m_quantityLabel = caption(QString(), 12, AppTheme::textSecondary(), quantityBox, true);
    quantityColumn->addWidget(m_quantityLabel);
    auto *quantityLine = new QHBoxLayout;
    m_quantity->setParent(quantityBox);
    quantityLine->addWidget(m_quantity, 1);
    quantityLine->addWidget(caption(m_item.unitText(), 13, AppTheme::textSecondary(), quantityBox));
    quantityColumn->addLayout(quantityLine);
    column->addWidget(quantityBox);
    m_price = numberEdit(QStringLiteral("movementPrice"), page, true);
    m_priceBox = labelled(t(tr::opsUnitPriceOptionalField), m_price, page, QStringLiteral("₼"));
    column->addWidget(m_priceBox);

    // The date.
    m_dateButton =
            makeButton(ButtonRole::secondary, QStringLiteral("movementDate"), QString(), page);
    m_dateButton->setIcon(
            AppIcons::named(QStringLiteral("calendar_today")).icon(AppTheme::textSecondary()));
    connect(m_dateButton, &QPushButton::clicked, this, &StockMovementDialog::pickDate);
    column->addWidget(labelled(t(tr::opsMovementDateField), m_dateButton, page, {},
                               t(tr::opsMovementDateHelper)));

    // The reason and notes.
    m_reason =
            textEdit(QStringLiteral("movementReason"), QString(), InventoryStyle::kTextMax, page);
    auto *reasonBox = new QWidget(page);
    auto *reasonColumn = new QVBoxLayout(reasonBox);
    reasonColumn->setContentsMargins(0, 0, 0, 0);
    reasonColumn->setSpacing(4);
    m_reasonLabel = caption(QString(), 12, AppTheme::textSecondary(), reasonBox, true);
    reasonColumn->addWidget(m_reasonLabel);
    m_reason->setParent(reasonBox);
    reasonColumn->addWidget(m_reason);
    column->addWidget(reasonBox);
    m_notes = textEdit(QStringLiteral("movementNotes"), QString(), InventoryStyle::kTextMax, page);
    column->addWidget(labelled(t(tr::stockNotesField), m_notes, page, {}, t(tr::stockNotesHelper)));

    // The threshold.
    m_thresholdToggle = makeButton(ButtonRole::quiet, QStringLiteral("movementThresholdToggle"),
                                   t(tr::stockChangeThreshold), page);
    connect(m_thresholdToggle, &QPushButton::clicked, this,
            [this] { setThresholdOpen(!m_thresholdOpen); });
    column->addWidget(m_thresholdToggle, 0, Qt::AlignLeft);
    m_threshold = numberEdit(QStringLiteral("movementThreshold"), page);
    // A reorder point of zero leaves the field empty instead of showing a zero.
    if (m_item.reorderPoint > StockQuantity())
        m_threshold->setText(m_item.reorderPoint.display());
    m_thresholdBox = labelled(t(tr::stockThresholdField), m_threshold, page, m_item.unitText(),
                              t(tr::stockThresholdHelper));
    column->addWidget(m_thresholdBox);
    column->addStretch();
    // QScrollArea::setWidget switches on the page's autoFillBackground, so the call that switches
    // it off must come after this line.
    scroll->setWidget(page);
    // The card shows through, its edge with it.
    page->setAutoFillBackground(false);
    scaffold.body()->addWidget(scroll, 1);

    scaffold.actions()->setContentsMargins(20, 8, 20, 16);
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("movementCancel"),
                                         t(tr::stockCancel), std::nullopt, 1);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("movementSave"),
                                t(tr::stockSave), 2);
    m_save->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    connect(m_save, &QPushButton::clicked, this, &StockMovementDialog::submit);

    // These four calls fill the labels created blank above and set the first visibility. They
    // touch widgets from all sections, so they have to stay after the last one is built.
    showItem();
    showKind();
    setThresholdOpen(false);
    setMovementDate(m_date);
}

// Writes the stock figures of m_item into the header and the stock box. It runs at the start and
// again after rereadItem replaces the item, so anything that depends on the stock should be set
// here and not in the constructor.
void StockMovementDialog::showItem()
{
    m_headerStock->setText(t(tr::opsCurrentStockPrefix) + QLatin1Char(' ') + m_item.formatStock());
    m_stockNumber->setText(m_item.stockQuantity.display() + QLatin1Char(' ') + m_item.unitText());
    const StockQuantity zero;
    QColor colour = AppTheme::accent();
    QString level = t(tr::opsLevelNormal);
    // Out is tested before low, since a stock of zero is also at or below any reorder point that
    // is not negative. With a reorder point of 5, a stock of 0 is out, 5 is already low and 6 is
    // normal.
    if (m_item.stockQuantity <= zero) {
        colour = InventoryStyle::outColour();
        level = t(tr::opsLevelOut);
    } else if (m_item.stockQuantity <= m_item.reorderPoint) {
        colour = InventoryStyle::lowColour();
        level = t(tr::opsLevelLow);
    }
    m_levelBadge->setText(level);
    setTextColor(m_levelBadge, colour);
    // The fill is the surface with a slight share of the level's colour, while the border takes
    // that colour in full.
    m_stockBox->setColors(AppTheme::mix(AppTheme::surface(), colour, 0.08), colour);
    m_minimum->setText(t(tr::opsMinPrefix) + QLatin1Char(' ') + m_item.reorderPoint.display()
                       + QLatin1Char(' ') + m_item.unitText());
}

void StockMovementDialog::selectKind(StockMovementType kind)
{
    m_kind = kind;
    showKind();
}

// Brings the buttons, hint, labels and price box in line with m_kind. What the user has typed is
// left alone, so a price survives a switch to waste and back; submit reads it only for a purchase.
void StockMovementDialog::showKind()
{
    // setChecked does not emit clicked, so this loop cannot call selectKind again.
    for (qsizetype i = 0; i < m_kindButtons.size(); ++i)
        m_kindButtons.at(i)->setChecked(movementKinds().at(i).kind == m_kind);
    const bool adjustment = m_kind == StockMovementType::adjustment;
    m_hint->setText(m_kind == StockMovementType::purchase ? t(tr::stockHintPurchase)
                            : adjustment                  ? t(tr::stockHintAdjustment)
                                                          : t(tr::stockHintWaste));
    m_quantityLabel->setText(adjustment ? t(tr::opsExactQuantityField) : t(tr::opsQuantityField));
    m_priceBox->setVisible(m_kind == StockMovementType::purchase);
    m_reasonLabel->setText(m_kind == StockMovementType::purchase ? t(tr::opsSourceNoteOptionalField)
                                   : adjustment                  ? t(tr::opsNoteOptionalField)
                                                                 : t(tr::opsWasteReasonField));
}

// Closing the section hides the field but keeps its text. submit looks at the flag set here, so a
// typed threshold counts only while the section is open.
void StockMovementDialog::setThresholdOpen(bool open)
{
    m_thresholdOpen = open;
    m_thresholdBox->setVisible(open);
    m_thresholdToggle->setIcon(
            AppIcons::named(open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"))
                    .icon(AppTheme::textSecondary()));
}

// The one place that changes the date after construction, so that the button's text and the value
// sent cannot drift apart.
void StockMovementDialog::setMovementDate(const QDateTime &when)
{
    m_date = when;
    m_dateButton->setText(dateText(when));
}

void StockMovementDialog::pickDate()
{
    // The clock is read anew on each opening, because the dialog may have stood open past midnight
    // and the last selectable day is today. The same reading later supplies the time of day.
    const QDateTime now = m_sources.now ? m_sources.now() : QDateTime::currentDateTime();
    const QDate initial = m_date.date();
    openAppDialogOf<QDate>(
            [now, initial](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("movementDatePicker"));
                DialogScaffold scaffold(*content, dialog, {.titleSize = 16});
                scaffold.setTitle(t(tr::opsMovementDatePickerHelp));
                auto *calendar = new QCalendarWidget(content);
                calendar->setObjectName(QStringLiteral("movementCalendar"));
                calendar->setLocale(QLocale(QStringLiteral("az")));
                calendar->setMinimumDate(earliestDay(now.date()));
                calendar->setMaximumDate(now.date());
                calendar->setSelectedDate(initial);
                calendar->setMinimumSize(420, 300);
                scaffold.body()->addWidget(calendar);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("movementDateCancel"), t(tr::commonCancel),
                                          std::nullopt);
                QPushButton *choose =
                        scaffold.addAction(ButtonRole::primary,
                                           QStringLiteral("movementDateSelect"), t(tr::opsSelect));
                // The connection has content as its context and ends with it, so the captured
                // dialog and calendar are not used after the picker's content is gone.
                QObject::connect(choose, &QPushButton::clicked, content, [&dialog, calendar] {
                    dialog.closeWith(QVariant(calendar->selectedDate()));
                });
                return content;
            },
            this,
            [this, now](std::optional<QDate> day) {
                // Closing the picker without choosing gives no day, and the earlier date stays.
                if (!day)
                    return;
                // The picker yields a day only, so the hour and minute come from the moment it was
                // opened. Choosing 3 May at 14:37:52 gives 3 May 14:37:00; with the seconds
                // dropped, choosing today does not land after that moment.
                setMovementDate(QDateTime(*day, QTime(now.time().hour(), now.time().minute())));
            });
}

// Locks or frees both actions while a save is under way. Each failure branch in finished must call
// this with false, or the form could not be sent again; the success branch closes the dialog
// instead.
void StockMovementDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setText(saving ? t(tr::stockSaving) : t(tr::stockSave));
    setButtonBusy(m_save, saving, AppTheme::onControl());
}

void StockMovementDialog::submit()
{
    // Stops a second call of submit while a request is running, even one that does not come
    // through the disabled button.
    if (m_saving)
        return;
    StockMovementSave save;
    // Once a movement is recorded and only the threshold failed, a further save skips this whole
    // block. The quantity is then neither checked nor sent, so the stock is not moved twice.
    if (!m_movementRecorded) {
        const std::optional<StockQuantity> typed =
                StockQuantity::fromInput(m_quantity->text().trimmed());
        // Empty or unreadable text, zero and negative numbers all end here, before anything is
        // sent or a key is taken.
        if (!typed || *typed <= StockQuantity()) {
            errorToast(this, t(tr::stockQuantityInvalid));
            return;
        }
        StockMovementForm form{.productId = m_item.id,
                               .type = m_kind,
                               .quantity = *typed,
                               .reason = m_reason->text().trimmed(),
                               .occurredAt = m_date,
                               .notes = m_notes->text().trimmed()};
        // For an adjustment the user types the counted total, while the movement carries the
        // difference. With 10 in stock and 7 typed, quantity is -3, countedQuantity 7 and
        // expectedStockQuantity 10. The expected figure names the stock the difference was worked
        // out from.
        if (m_kind == StockMovementType::adjustment) {
            form.quantity = *typed - m_item.stockQuantity;
            form.countedQuantity = *typed;
            form.expectedStockQuantity = m_item.stockQuantity;
        }
        if (m_kind == StockMovementType::purchase && !m_price->text().isEmpty())
            form.unitCost = typedPrice(m_price->text());
        // One key while the same movement is sent again; a changed one is a new request.
        const QByteArray body = InventoryService::movementBody(form);
        // The serialised body decides whether this is the same movement. Resending 5 units after a
        // lost connection keeps the key, while changing 5 to 6, or picking another date, changes
        // the body and takes a new one. The body must be stored together with its key, or the next
        // comparison would be made against an older request.
        if (m_key.isEmpty() || body != m_keyBody) {
            m_key = m_sources.newIdempotencyKey ? m_sources.newIdempotencyKey() : QString();
            m_keyBody = body;
        }
        save.movement = form;
        save.idempotencyKey = m_key;
    }
    if (m_thresholdOpen) {
        QString text = m_threshold->text();
        const std::optional<StockQuantity> threshold = StockQuantity::fromInput(text);
        // A new threshold goes along only if it differs from the item's present one: with a
        // reorder point of 5, an untouched 5 adds nothing to the request.
        if (threshold && *threshold != m_item.reorderPoint)
            save.newReorderPoint = threshold;
    }
    if (!save.movement && !save.newReorderPoint) {
        // The movement is recorded and the threshold no longer differs.
        finished(StockMovementSaved{}, save);
        return;
    }
    // The form is locked before the request starts. The callback holds its own copy of save, so
    // finished judges the result by what was sent and not by what the fields hold by then. With
    // this as the context, the callback is not run once the widget is destroyed.
    setSaving(true);
    QCoro::connect(saveStockMovement(m_sources.service, save, m_item.id), this,
                   [this, save](StockMovementSaved saved) { finished(std::move(saved), save); });
}

// Handles the outcome of a save. save is the request the outcome belongs to; it tells whether a
// movement was part of this attempt and whether it relied on an expected stock.
void StockMovementDialog::finished(StockMovementSaved saved, StockMovementSave save)
{
    switch (saved.step) {
    case StockMovementSaved::Step::done: {
        // The window and the text are taken from the dialog's own state before it closes. The
        // toast is shown on the parent window, since this widget goes away with the dialog.
        QWidget *window = m_dialog.parentWidget();
        const QString text =
                t(tr::stockMovementRecorded).arg(StockMovementTypes::label(m_kind), m_item.name);
        m_dialog.closeWith(std::nullopt);
        if (window)
            successToast(window, text);
        return;
    }
    case StockMovementSaved::Step::movementFailed: {
        setSaving(false);
        const Failure failure = saved.failure.value_or(Failure{});
        errorToast(this, t(tr::stockErrorText).arg(failure.message));
        // A refusal is an answer to this key, so the next attempt must carry a new one even if the
        // body is unchanged. Other failures leave open whether the movement arrived, so the key is
        // kept for the repeat.
        if (failure.kind == FailureKind::refused) {
            m_key.clear();
            // Only an adjustment sets the expected stock. Its refusal may mean the stock has moved
            // on, so the item is read again.
            if (save.movement && save.movement->expectedStockQuantity)
                rereadItem();
        }
        return;
    }
    case StockMovementSaved::Step::thresholdFailed:
        // The flag must stay set once it is true: a second failed threshold attempt carries no
        // movement, and a plain assignment would clear it and let the movement be sent again.
        m_movementRecorded = m_movementRecorded || save.movement.has_value();
        setSaving(false);
        errorToast(this,
                   t(tr::opsThresholdNotSaved).arg(saved.failure.value_or(Failure{}).message));
        return;
    }
}

// Fetches the stock list and takes over the entry with the same id. The next adjustment is then
// worked out from the new stock: with 7 typed and the stock now 9 instead of 10, the difference
// becomes -2. The typed fields are not touched.
void StockMovementDialog::rereadItem()
{
    QCoro::connect(m_sources.service.listStock(), this, [this](Result<QList<StockItem>> listed) {
        // If the list cannot be read, or the item is no longer in it, the figures held so far stay
        // on screen and in use.
        if (!listed)
            return;
        for (const StockItem &item : listed.value()) {
            if (item.id == m_item.id) {
                m_item = item;
                showItem();
                return;
            }
        }
    });
}

} // namespace velmora::pos
