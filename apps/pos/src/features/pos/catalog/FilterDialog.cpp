/*
 * Lets the user set a price range and two switches for the catalog's product filter in a bottom
 * sheet. The constructor reads the stored filter once into the slider and the switches, which then
 * hold the pending choice. refresh() rewrites the texts on a slider move or a language change.
 * apply() writes the widgets' values to the notifier, reset() restores the notifier directly, and
 * both close the sheet with true; the cross closes it without writing.
 */
#include "FilterDialog.h"

#include "CatalogStyle.h"
#include "core/catalog/ProductFilter.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/RangeSlider.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using namespace CatalogStyle;

// A price as the sheet writes it: no decimals, the top end as "200+".
QString priceText(int value)
{
    // The slider's top end stands for "no upper bound", and the plus sign says so; a value below
    // it is written as the plain number.
    return value >= kPriceSliderMax ? QString::number(kPriceSliderMax) + QStringLiteral("+")
                                    : QString::number(value);
}

// The handle position of a stored upper bound: none is the top end.
int upperHandleOf(const std::optional<double> &maxPrice)
{
    // Together with apply() this maps the bound both ways: no bound becomes the top end, and the
    // top end is written back as no bound. A stored bound beyond the slider's range lands on the
    // top end as well. Other values are rounded to whole units, so 149.6 puts the handle at 150.
    if (!maxPrice)
        return kPriceSliderMax;
    return int(std::lround(std::min<double>(*maxPrice, kPriceSliderMax)));
}

// A title with its explanation under it and the switch at the end of the row.
ToggleSwitch *switchRow(QVBoxLayout *column, QLabel *&title, QLabel *&sub, const QString &name,
                        QWidget *parent)
{
    // Both labels start without text and are handed back through `title` and `sub`, because
    // refresh() fills them in the current language. The stretch of 1 on the texts pushes the
    // switch to the end of the row.
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title = new QLabel(parent);
    setTextStyle(title, 15, QFont::DemiBold);
    texts->addWidget(title);
    sub = new QLabel(parent);
    sub->setProperty("secondary", true);
    setTextStyle(sub, 13);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *toggle = new ToggleSwitch(parent);
    toggle->setObjectName(name);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
    title->setBuddy(toggle);
    return toggle;
}

} // namespace

// Creates the widgets in the order they stand on the sheet and fills them from the stored filter.
// The texts are left to the refresh() at the end.
FilterDialog::FilterDialog(AppDialog &dialog, SellingScreenData &data, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_data(data)
{
    setObjectName(QStringLiteral("filterDialog"));
    // A sheet spans the window up to the width a sheet keeps on wide screens.
    setMaximumWidth(640);
    setMinimumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 16, 16, 20);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(AppIcons::named(QStringLiteral("tune"))
                            .pixmap(22, AppTheme::controlText(), devicePixelRatioF()));
    header->addWidget(icon);
    m_title = new QLabel(this);
    setTextStyle(m_title, 20, QFont::Bold);
    header->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("filterClose"));
    m_close->setProperty("bare", true);
    m_close->setIcon(AppIcons::named(QStringLiteral("close")).icon(AppTheme::textMuted()));
    m_close->setText(QStringLiteral("✕"));
    m_close->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
    connect(m_close, &QToolButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    header->addWidget(m_close);
    column->addLayout(header);

    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("filterRangeLine"));
    setTextStyle(m_range, 15, QFont::DemiBold);
    column->addWidget(m_range);

    // A reference to the stored state, read for the slider and both switches. The constructor
    // writes nothing to the notifier, so the values stay those of one filter.
    const ProductFilter &filter = m_data.productFilter().state();
    m_slider = new RangeSlider(kPriceSliderMin, kPriceSliderMax, kPriceSliderStep, this);
    m_slider->setObjectName(QStringLiteral("filterPriceSlider"));
    m_slider->setValueText([](int value) { return priceText(value) + QStringLiteral(" ₼"); });
    m_slider->setValues(int(std::lround(filter.minPrice)), upperHandleOf(filter.maxPrice));
    // Connected after setValues(), so placing the handles cannot call refresh() while the switch
    // labels and the buttons are still null.
    connect(m_slider, &RangeSlider::valuesChanged, this, &FilterDialog::refresh);
    column->addWidget(m_slider);
    column->addSpacing(8);

    m_inStock =
            switchRow(column, m_inStockTitle, m_inStockSub, QStringLiteral("filterInStock"), this);
    m_inStock->setChecked(filter.inStockOnly);
    m_active = switchRow(column, m_activeTitle, m_activeSub, QStringLiteral("filterActive"), this);
    m_active->setChecked(filter.activeOnly);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("filterReset"));
    m_reset->setProperty("outlined", true);
    m_reset->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_reset, &QPushButton::clicked, this, &FilterDialog::reset);
    buttons->addWidget(m_reset, 1);
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("filterApply"));
    m_apply->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_apply, &QPushButton::clicked, this, &FilterDialog::apply);
    buttons->addWidget(m_apply, 1);
    column->addSpacing(8);
    column->addLayout(buttons);

    connect(&translationsProvider(), &TranslationsProvider::changed, this, &FilterDialog::refresh);
    // Has to come last: refresh() writes to each label and button without a null check.
    refresh();
}

// Serves both the slider and the language change, so it rewrites the range line together with the
// fixed texts. It reads the slider but never moves it, and therefore cannot trigger itself.
void FilterDialog::refresh()
{
    m_title->setText(t(tr::catalogFilter));
    m_close->setToolTip(t(tr::commonClose));
    m_range->setText(t(tr::catalogPriceRange) + QStringLiteral(" (") + priceText(m_slider->lower())
                     + QStringLiteral(" ₼ — ") + priceText(m_slider->upper())
                     + QStringLiteral(" ₼)"));
    m_inStockTitle->setText(t(tr::catalogInStockOnly));
    // The switches carry no text of their own, so their accessible names are copied from the
    // titles and must be set again after each change of language.
    m_inStock->setAccessibleName(m_inStockTitle->text());
    m_inStockSub->setText(t(tr::catalogInStockOnlySub));
    m_activeTitle->setText(t(tr::catalogActiveOnly));
    m_active->setAccessibleName(m_activeTitle->text());
    m_activeSub->setText(t(tr::catalogActiveOnlySub));
    m_reset->setText(t(tr::commonReset));
    m_apply->setText(t(tr::commonApply));
}

// Writes the pending choice in three calls and then closes the sheet. Handles at 20 and 80 give
// the range 20 to 80.0; with the upper handle at the top end the second value is std::nullopt. The
// lower handle has no such special case and is passed as it stands.
void FilterDialog::apply()
{
    ProductFilterNotifier &filter = m_data.productFilter();
    // The slider's top end lifts the upper bound altogether: a dearer product
    // must stay sellable from the catalog.
    const int upper = m_slider->upper();
    filter.setRange(m_slider->lower(),
                    upper >= kPriceSliderMax ? std::nullopt : std::optional<double>(upper));
    filter.setInStockOnly(m_inStock->isChecked());
    filter.setActiveOnly(m_active->isChecked());
    m_dialog.closeWith(QVariant(true));
}

// Resets the notifier and not the widgets, which may keep their old positions because the sheet
// closes at once.
void FilterDialog::reset()
{
    m_data.productFilter().reset();
    m_dialog.closeWith(QVariant(true));
}

void openFilterDialog(QWidget *context, SellingScreenData &data)
{
    // The builder and the sheet's content keep a reference to `data`, not a copy, so it has to
    // outlive the sheet.
    AppDialog *sheet = openAppDialog(
            [&data](AppDialog &dialog) -> QWidget * { return new FilterDialog(dialog, data); },
            context, {}, true, AppDialog::Placement::bottomSheet);
    keepSellingData(*sheet, data);
}

} // namespace velmora::pos
