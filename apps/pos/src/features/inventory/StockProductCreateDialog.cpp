/*
 * Builds the form for a new stock-only product, checks that it has a name and sends it to the
 * inventory service. The constructor lays the fields out once, while the category picker is built
 * again whenever the categories holder reports a change. On a save, form() turns the widgets into
 * one StockProductForm, and the bytes the service makes of it decide whether the idempotency key
 * is kept or replaced. m_saving holds off a second request while one is under way. Success
 * refreshes the lists and closes the dialog with true; a failure leaves it open with the fields as
 * typed.
 */
#include "StockProductCreateDialog.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockVocabulary.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/BusyButton.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

std::optional<double> typedCost(const QString &text)
{
    QString normal = text;
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = normal.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

const QStringList &StockProductCreateDialog::units()
{
    // form() calls constFirst() on this list when the combo box has no text, so it must hold at
    // least one unit.
    return StockVocabulary::productUnits();
}

AppDialog *StockProductCreateDialog::show(QWidget *context, const InventorySources &sources,
                                          std::function<void(bool)> closed)
{
    // The sources are captured by value, so building the content does not depend on the caller's
    // reference.
    return openAppDialogOf<bool>(
            [sources](AppDialog &dialog) -> QWidget * {
                return new StockProductCreateDialog(dialog, sources);
            },
            context,
            [closed = std::move(closed)](std::optional<bool> created) {
                // The callback may be empty. A dialog dismissed without a value is reported as
                // false, so the caller need not tell "cancelled" from "not created".
                if (closed)
                    closed(created.value_or(false));
            });
}

// The sources are copied, but the dialog is kept by reference and must outlive this widget. The
// fields are made first and the categories come last, because showCategories() fills m_categoryBox
// through m_categoryLayout.
StockProductCreateDialog::StockProductCreateDialog(AppDialog &dialog,
                                                   const InventorySources &sources, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
{
    setObjectName(QStringLiteral("stockProductCreateDialog"));
    setFixedWidth(InventoryStyle::kProductDialogWidth);
    setMaximumHeight(InventoryStyle::kPickerHeight);
    DialogScaffold scaffold(*this, dialog,
                            {.titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .band = AppTheme::controlFill(),
                             .onBand = AppTheme::onControl()});
    scaffold.setIcon(AppIcons::named(QStringLiteral("add_box")), AppTheme::onControl());
    auto *titles = new QWidget(this);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->addWidget(
            caption(t(tr::opsNewStockProductTitle), 17, AppTheme::onControl(), titles, true));
    titleColumn->addWidget(
            caption(t(tr::opsNewStockProductSubHeader), 12, AppTheme::onControl(), titles));
    scaffold.header()->addWidget(titles, 1);
    scaffold.addCloseButton(QStringLiteral("stockProductClose"),
                            AppIcons::named(QStringLiteral("close")), AppTheme::onControl());

    QScrollArea *scroll = clearScrollArea(this);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);
    m_name = textEdit(QStringLiteral("stockProductName"), t(tr::opsProductNameHint),
                      InventoryStyle::kNameMax, page);
    column->addWidget(labelled(t(tr::opsProductNameField), m_name, page));
    // This box keeps the picker's place between the name and the unit, so its content can be
    // swapped later without touching the rest of the column.
    m_categoryBox = new QWidget(page);
    m_categoryLayout = new QVBoxLayout(m_categoryBox);
    m_categoryLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_categoryBox);
    m_unit = new QComboBox(page);
    m_unit->setObjectName(QStringLiteral("stockProductUnit"));
    // A combo box selects the first entry added to it, so the first unit in the list is the
    // default.
    m_unit->addItems(units());
    m_unit->setMinimumHeight(AppTheme::kMinTouchSize);
    column->addWidget(labelled(t(tr::opsUnitField), m_unit, page));
    auto *pair = new QHBoxLayout;
    m_initial = numberEdit(QStringLiteral("stockProductInitial"), page);
    // A placeholder is only a hint: text() stays empty until something is typed, and form() passes
    // that empty text on.
    m_initial->setPlaceholderText(QStringLiteral("0"));
    pair->addWidget(labelled(t(tr::opsInitialStockField), m_initial, page));
    m_threshold = numberEdit(QStringLiteral("stockProductThreshold"), page);
    m_threshold->setPlaceholderText(QStringLiteral("0"));
    pair->addWidget(labelled(t(tr::opsMinThresholdField), m_threshold, page));
    column->addLayout(pair);
    auto *second = new QHBoxLayout;
    m_cost = numberEdit(QStringLiteral("stockProductCost"), page, true);
    second->addWidget(labelled(t(tr::opsUnitCostField), m_cost, page, QStringLiteral("₼")));
    m_sku = textEdit(QStringLiteral("stockProductSku"), QString(), InventoryStyle::kTextMax, page);
    second->addWidget(labelled(t(tr::opsSkuOptionalField), m_sku, page));
    column->addLayout(second);
    auto *info = new RoundedPanel(AppTheme::mix(AppTheme::surface(), AppTheme::accent(), 0.1),
                                  QColor(), 10, page);
    auto *infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(12, 10, 12, 10);
    infoLine->addWidget(caption(t(tr::opsStockOnlyInfo), 12, AppTheme::textPrimary2(), info));
    column->addWidget(info);
    column->addStretch();
    scroll->setWidget(page);
    // The card shows through, its edge with it.
    page->setAutoFillBackground(false);
    scaffold.body()->addWidget(scroll, 1);

    scaffold.actions()->setContentsMargins(20, 8, 20, 16);
    m_cancel =
            scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("stockProductCancel"),
                                      t(tr::commonCancel), std::nullopt, 1);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("stockProductSave"),
                                t(tr::opsAddToInventory), 2);
    m_save->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    connect(m_save, &QPushButton::clicked, this, &StockProductCreateDialog::save);

    // The shared pointer keeps the holder alive as long as the dialog. The signal tells of later
    // changes only, so showCategories() is also called once directly for the state the holder
    // already has.
    m_categories = m_sources.categories();
    connect(m_categories.get(), &InventoryListHolderBase::changed, this,
            &StockProductCreateDialog::showCategories);
    showCategories();
    // Focus is asked for once control is back in the event loop, after construction is over. With
    // m_name as the context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_name, [this] { m_name->setFocus(); });
}

// Replaces the picker with what the holder's state allows: an error text, nothing, or a combo box
// with the earlier choice selected again.
void StockProductCreateDialog::showCategories()
{
    // The chosen id has to be read before the loop below deletes the old widgets.
    const QString chosen = m_category ? m_category->currentData().toString() : QString();
    // takeAt() hands the layout item to the caller, and the item does not own its widget, so both
    // are deleted.
    while (QLayoutItem *item = m_categoryLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // form() tests this pointer, so it must not keep pointing at the deleted combo box when one of
    // the early returns is taken.
    m_category = nullptr;
    const Loadable<QList<StockCategory>> &state = m_categories->state();
    // An error with a value still held falls through, and the list already known stays usable.
    if (state.hasError() && !state.hasValue) {
        DataLabel *failed =
                caption(t(tr::opsCategoriesLoadFailedPrefix) + QLatin1Char(' ') + state.error, 12,
                        InventoryStyle::outColour(), m_categoryBox);
        failed->setObjectName(QStringLiteral("stockProductCategoriesFailed"));
        m_categoryLayout->addWidget(failed);
        return;
    }
    if (!state.hasValue)
        return;
    m_category = new QComboBox(m_categoryBox);
    m_category->setObjectName(QStringLiteral("stockProductCategory"));
    m_category->setMinimumHeight(AppTheme::kMinTouchSize);
    // The empty id stands for "no category"; form() leaves categoryId unset when it finds it.
    m_category->addItem(t(tr::opsNoCategory), QString());
    for (const StockCategory &category : state.value)
        m_category->addItem(category.iconEmoji.value_or(QStringLiteral("📦")) + QLatin1Char(' ')
                                    + category.name,
                            category.id);
    // If the chosen category is not in the new list, findData() gives -1 and the selection falls
    // back to entry 0, no category.
    const int again = m_category->findData(chosen);
    m_category->setCurrentIndex(again < 0 ? 0 : again);
    m_categoryLayout->addWidget(
            labelled(t(tr::opsStockCategoryOptional), m_category, m_categoryBox));
}

StockProductForm StockProductCreateDialog::form() const
{
    StockProductForm form;
    form.name = m_name->text().trimmed();
    const QString category = m_category ? m_category->currentData().toString() : QString();
    if (!category.isEmpty())
        form.categoryId = category;
    form.unit = m_unit->currentText().isEmpty() ? units().constFirst() : m_unit->currentText();
    form.initialStock = StockQuantity::fromInput(m_initial->text());
    form.reorderPoint = StockQuantity::fromInput(m_threshold->text());
    form.cost = typedCost(m_cost->text());
    form.sku = m_sku->text().trimmed();
    return form;
}

// The flag, both buttons and the busy look change together here. The input fields stay editable,
// which does not alter a request under way because save() sends a snapshot.
void StockProductCreateDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setText(saving ? t(tr::opsSavingShort) : t(tr::opsAddToInventory));
    setButtonBusy(m_save, saving, AppTheme::onControl());
}

void StockProductCreateDialog::save()
{
    if (m_saving)
        return;
    // One snapshot serves the name check, the key comparison and the request, so all three concern
    // the same values.
    const StockProductForm sent = form();
    // form() has trimmed the name, so one made of spaces alone stops here too, before a key is
    // taken.
    if (sent.name.isEmpty()) {
        TopToast::showSnack(this, SnackBar{.content = t(tr::opsNameRequiredToast)});
        return;
    }
    const QByteArray body = InventoryService::stockProductBody(sent);
    // The key belongs to these exact bytes. Saving the same form again after a time-out sends the
    // old key; changing the unit in between gives other bytes and so a new key. An empty key means
    // a first save or one that follows a refusal.
    if (m_key.isEmpty() || body != m_keyBody) {
        m_key = m_sources.newIdempotencyKey ? m_sources.newIdempotencyKey() : QString();
        m_keyBody = body;
    }
    setSaving(true);
    // With `this` as the context, the handler does not run once the dialog has been destroyed.
    QCoro::connect(m_sources.service.createStockProduct(sent, m_key), this,
                   [this](Result<> created) {
                       if (!created) {
                           setSaving(false);
                           // A refusal is a definite answer, so the next save counts as a new
                           // attempt. After other failures the product may exist already, and the
                           // key must stay the same.
                           if (created.failure().kind == FailureKind::refused)
                               m_key.clear();
                           errorToast(this,
                                      t(tr::opsErrorPrefix) + QLatin1Char(' ')
                                              + created.failure().message);
                           return;
                       }
                       if (m_sources.invalidateStockList)
                           m_sources.invalidateStockList();
                       if (m_sources.invalidateCategories)
                           m_sources.invalidateCategories();
                       // The parent window is fetched while the dialog is still open, because the
                       // success toast has to appear on something that remains after closeWith().
                       QWidget *window = m_dialog.parentWidget();
                       m_dialog.closeWith(QVariant(true));
                       if (window)
                           successToast(window, t(tr::opsProductAddedToInventory));
                   });
}

} // namespace velmora::pos
