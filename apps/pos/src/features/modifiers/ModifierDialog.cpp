/*
 * Shows the form for creating or editing a modifier and hands the checked result to the caller.
 * The constructor fills the fields from a start value and follows the category and product
 * sources, redrawing the chips and the product list whenever these change. What the user has
 * picked lives apart from those widgets, in m_categoryIds and in the product model, so a redraw
 * reads the choice instead of holding it. Save gathers everything through input(), has it checked,
 * and either shows the reason in the open dialog or closes it. The static show() keeps the
 * accepted values in shared storage and reports them only after the close.
 */
#include "ModifierDialog.h"

#include "ModifierProductsModel.h"
#include "ModifiersStyle.h"

#include "core/catalog/CatalogFeeds.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <memory>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The bold caption above a field; it shares its text size with the error line, so both follow
// kGroupPx.
DataLabel *modifierFieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    setTextStyle(label, ModifiersStyle::kGroupPx, QFont::DemiBold);
    return label;
}

DataLabel *modifierHint(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, pixelSize);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

// The minimum height keeps each field large enough to hit on a touch screen.
QLineEdit *modifierEdit(const QString &objectName, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    return edit;
}

} // namespace

ModifierDialog::ModifierDialog(AppDialog &dialog, ModifierChoiceSources sources,
                               ModifierDialogStart start,
                               std::function<void(ModifierInput, ModifierForm)> accepted,
                               QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_isNew(start.isNew)
    , m_categoryIds(start.input.categoryIds)
    , m_accepted(std::move(accepted))
{
    setObjectName(QStringLiteral("modifierDialog"));
    setFixedWidth(ModifiersStyle::kDialogWidth + 48);
    // Only the height is capped; the fields sit in a scroll area, so a long form scrolls instead
    // of growing past this limit.
    setMaximumHeight(ModifiersStyle::kDialogMaxHeight);
    DialogScaffold scaffold(*this, dialog, {.titleSize = ModifiersStyle::kTitlePx});
    scaffold.setTitle(m_isNew ? t(tr::catModifiersNew) : t(tr::catModifiersEditTitle),
                      QStringLiteral("modifierDialogTitle"));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("modifierDialogScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);

    m_error = new DataLabel(start.error, page);
    m_error->setObjectName(QStringLiteral("modifierDialogError"));
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    setTextStyle(m_error, ModifiersStyle::kGroupPx, QFont::DemiBold);
    // A start value can bring an error along, so the dialog can open with a message already
    // showing. When it is empty the label is hidden and takes no room in the column.
    m_error->setVisible(!start.error.isEmpty());
    column->addWidget(m_error);

    column->addWidget(modifierFieldLabel(t(tr::catModifiersNameLabel), page));
    m_name = modifierEdit(QStringLiteral("modifierName"), t(tr::catModifiersNameHint), page);
    m_name->setText(start.input.name);
    column->addWidget(m_name);

    column->addWidget(modifierFieldLabel(t(tr::catModifiersPriceLabel), page));
    m_price = modifierEdit(QStringLiteral("modifierPrice"), t(tr::catModifiersPriceHint), page);
    // This only filters typing: digits, dots and commas in any number and order, so "12,50" and
    // "1.2.3" both pass while a minus sign is refused. Whether the text is a usable price is
    // decided in submit() by checkModifierInput.
    m_price->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9.,]*")), m_price));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_price->setText(start.input.price);
    column->addWidget(m_price);
    column->addWidget(modifierHint(t(tr::catModifiersPriceHelp), ModifiersStyle::kSmallPx, page));

    column->addWidget(modifierFieldLabel(t(tr::catModifiersDescLabel), page));
    m_description =
            modifierEdit(QStringLiteral("modifierDescription"), t(tr::catModifiersDescHint), page);
    // Set before the text, so a starting description longer than the limit is cut to fit and Save
    // then hands on the shortened one.
    m_description->setMaxLength(ModifiersStyle::kDescriptionMax);
    m_description->setText(start.input.description);
    column->addWidget(m_description);
    m_descriptionCount = modifierHint(QString(), ModifiersStyle::kSmallPx, page);
    m_descriptionCount->setObjectName(QStringLiteral("modifierDescriptionCount"));
    m_descriptionCount->setAlignment(Qt::AlignRight);
    column->addWidget(m_descriptionCount);
    // Counts with size(), the same UTF-16 units that setMaxLength limits, so the counter reaches
    // its maximum exactly when the field stops taking input.
    auto showCount = [this] {
        m_descriptionCount->setText(QStringLiteral("%1/%2")
                                            .arg(m_description->text().size())
                                            .arg(ModifiersStyle::kDescriptionMax));
    };
    connect(m_description, &QLineEdit::textChanged, this, showCount);
    // The starting text was set before the connection existed, so the first count has to be shown
    // by hand.
    showCount();

    // Creates m_model, the chips' layout and the search field, so it must run before the choice is
    // set and the sources are shown further down.
    column->addWidget(buildTargets(page));

    column->addStretch();
    scroll->setWidget(page);
    scaffold.body()->addWidget(scroll, 1);

    // The switch stays in view under the scrolling fields.
    auto *activeRow = new QHBoxLayout;
    auto *activeTexts = new QVBoxLayout;
    activeTexts->setSpacing(2);
    activeTexts->addWidget(modifierFieldLabel(t(tr::catModifiersActive), this));
    activeTexts->addWidget(
            modifierHint(t(tr::catModifiersActiveHint), ModifiersStyle::kSmallPx, this));
    activeRow->addLayout(activeTexts, 1);
    m_active = new ToggleSwitch(this);
    m_active->setObjectName(QStringLiteral("modifierActive"));
    m_active->setChecked(start.input.isActive);
    activeRow->addWidget(m_active, 0, Qt::AlignVCenter);
    scaffold.body()->addLayout(activeRow);

    scaffold.actions()->addStretch();
    // Cancel closes without a value, which show() treats the same as false: nothing is reported to
    // the caller.
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("modifierCancel"),
                              t(tr::catModifiersCancel), std::nullopt);
    // Save is an ordinary action, not a closing one, because submit() may refuse the input and
    // must then keep the dialog open.
    QPushButton *save = scaffold.addAction(ButtonRole::primary, QStringLiteral("modifierSave"),
                                           t(tr::commonSave));
    connect(save, &QPushButton::clicked, this, &ModifierDialog::submit);

    // By now buildTargets has connected chosenChanged, so the counter can follow this first choice
    // as well as later taps.
    m_model->setChosen(start.input.productIds);
    connect(&m_sources.categories, &Observable::changed, this, &ModifierDialog::showCategories);
    connect(&m_sources.products, &Observable::changed, this, &ModifierDialog::showProducts);
    // The connections above report only later changes; these two calls draw whatever the sources
    // hold at this moment.
    showCategories();
    showProducts();
    m_name->setFocus();
}

// Builds the part that says where the modifier applies: category chips, then a searchable product
// list with a counter. It only creates and connects the widgets; showCategories and showProducts
// fill them afterwards.
QWidget *ModifierDialog::buildTargets(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *where = new DataLabel(t(tr::catModifiersWhereTitle), box);
    setTextStyle(where, ModifiersStyle::kSectionPx, QFont::ExtraBold);
    column->addWidget(where);
    column->addWidget(modifierHint(t(tr::catModifiersWhereHint), ModifiersStyle::kSmallPx, box));

    column->addWidget(modifierFieldLabel(t(tr::catModifiersCategoriesTitle), box));
    m_noCategories = new DataLabel(t(tr::catModifiersNoCategories), box);
    m_noCategories->setObjectName(QStringLiteral("modifierNoCategories"));
    setTextStyle(m_noCategories, ModifiersStyle::kSmallPx);
    column->addWidget(m_noCategories);
    m_chips = new QWidget(box);
    m_chips->setObjectName(QStringLiteral("modifierCategoryChips"));
    m_chipsLayout = new FlowLayout(m_chips, 8);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);

    auto *productsLine = new QHBoxLayout;
    productsLine->addWidget(modifierFieldLabel(t(tr::catModifiersProductsTitle), box), 1);
    m_chosenCount = new DataLabel(box);
    m_chosenCount->setObjectName(QStringLiteral("modifierChosenCount"));
    setTextStyle(m_chosenCount, ModifiersStyle::kSmallPx, QFont::Bold);
    setTextColor(m_chosenCount, AppTheme::controlText());
    productsLine->addWidget(m_chosenCount);
    column->addLayout(productsLine);

    m_search = modifierEdit(QStringLiteral("modifierSearch"), t(tr::catModifiersSearchHint), box);
    m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::textMuted()),
                        QLineEdit::LeadingPosition);
    m_clearSearch = makeBareIconButton(
            QStringLiteral("modifierSearchClear"), AppIcons::named(QStringLiteral("close")),
            AppTheme::textSecondary(), ModifiersStyle::kRowButtonIcon, box);
    m_clearSearch->hide();
    auto *searchLine = new QHBoxLayout;
    searchLine->addWidget(m_search, 1);
    searchLine->addWidget(m_clearSearch);
    column->addLayout(searchLine);
    // Clearing the field emits textChanged, and that handler resets the model's search and hides
    // this button, so nothing more is needed here.
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);

    auto *listBox = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 8, box);
    listBox->setObjectName(QStringLiteral("modifierProductBox"));
    // Equal maximum and minimum fix the height, so the form doesn't jump when a search switches
    // between the list and the "no products" text.
    listBox->setMaximumHeight(ModifiersStyle::kProductListMaxHeight);
    listBox->setMinimumHeight(ModifiersStyle::kProductListMaxHeight);
    auto *stack = new QStackedLayout(listBox);
    stack->setContentsMargins(1, 1, 1, 1);
    m_model = new ModifierProductsModel(this);
    m_productList = new QListView(listBox);
    m_productList->setObjectName(QStringLiteral("modifierProducts"));
    m_productList->setModel(m_model);
    m_productList->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse its size for the rest, which keeps long product
    // lists quick; it holds only while all rows are equally high.
    m_productList->setUniformItemSizes(true);
    m_productList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The choice is carried by the check state alone; a selection highlight beside it would look
    // like a second kind of choice.
    m_productList->setSelectionMode(QAbstractItemView::NoSelection);
    stack->addWidget(m_productList);
    m_noProducts = new DataLabel(t(tr::catModifiersNoProducts), listBox);
    m_noProducts->setObjectName(QStringLiteral("modifierNoProducts"));
    m_noProducts->setAlignment(Qt::AlignCenter);
    setTextStyle(m_noProducts, ModifiersStyle::kSmallPx);
    stack->addWidget(m_noProducts);
    column->addWidget(listBox);
    // A tap anywhere on a row toggles it, not only on its box.
    connect(m_productList, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The present state is read from the model at the moment of the tap. Any state other than
        // Checked, a partial one included, asks for Checked.
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        m_model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    });
    auto showList = [this, stack] {
        // The cast gives both branches one common pointer type, which the conditional operator
        // needs.
        stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_productList)
                                                        : m_noProducts);
    };
    // The page is chosen only on modelReset, so a change in the number of rows must arrive as a
    // reset; plain row insertions or removals would leave the wrong page in front.
    connect(m_model, &QAbstractItemModel::modelReset, this, showList);
    connect(m_model, &ModifierProductsModel::chosenChanged, this, &ModifierDialog::showChosenCount);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Blanks alone don't bring up the clear button, though the model still receives the text
        // exactly as typed.
        m_clearSearch->setVisible(!text.trimmed().isEmpty());
        m_model->setSearch(text);
    });
    return box;
}

// Rebuilds all chips from the current categories, on opening and after each change of the source.
// Chosen ids that no longer match a category get no chip but stay in m_categoryIds, and are
// therefore still part of what Save hands on.
void ModifierDialog::showCategories()
{
    // takeAt gives up ownership of the layout item, and deleting the item does not delete its
    // widget, so both are deleted here. The widget goes first because it is reached through the
    // item.
    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto &state = m_sources.categories.state();
    // Without a value the list counts as empty, so the "no categories" line also shows while the
    // source has nothing to offer yet.
    const QList<CategoryEntity> categories = state.hasValue ? state.value : QList<CategoryEntity>();
    m_noCategories->setVisible(categories.isEmpty());
    m_chips->setVisible(!categories.isEmpty());
    for (const CategoryEntity &category : categories) {
        QPushButton *chip = makeChip(QStringLiteral("modifierCategory_") + category.id(),
                                     category.name(), m_chips);
        setChipChosen(chip, m_categoryIds.contains(category.id()));
        // The handler may keep the bare chip pointer because the connection ends when the chip is
        // deleted. The id is copied, since the loop's category is gone by the time of a tap.
        // removeAll also clears duplicates: with a, b, a chosen, a tap on a leaves only b.
        connect(chip, &QPushButton::clicked, this, [this, chip, id = category.id()] {
            if (m_categoryIds.contains(id))
                m_categoryIds.removeAll(id);
            else
                m_categoryIds << id;
            setChipChosen(chip, m_categoryIds.contains(id));
        });
        m_chipsLayout->addWidget(chip);
    }
}

// Passes only id and name on to the model. A source without a value yields an empty list, so
// products shown earlier are replaced by none.
void ModifierDialog::showProducts()
{
    const auto &state = m_sources.products.state();
    QList<OfferedProduct> products;
    if (state.hasValue) {
        products.reserve(state.value.size());
        for (const ProductEntity &product : state.value)
            products << OfferedProduct{product.id(), product.name()};
    }
    m_model->setProducts(products);
}

void ModifierDialog::showChosenCount()
{
    const qsizetype chosen = m_model->chosen().size();
    // The number comes from the model's chosen ids, not from the visible rows. Three chosen gives
    // "3" directly followed by the translated suffix, so any space between them must be in the
    // translation; none chosen gives an empty text.
    m_chosenCount->setText(chosen > 0 ? QString::number(chosen) + t(tr::catModifiersSelectedSuffix)
                                      : QString());
}

// Takes the fields exactly as typed, untrimmed and with the price still as text; checking is left
// to submit(). The initialisers must stay in the order in which ModifierInput declares its
// members.
ModifierInput ModifierDialog::input() const
{
    return ModifierInput{.name = m_name->text(),
                         .price = m_price->text(),
                         .description = m_description->text(),
                         .isActive = m_active->isChecked(),
                         .categoryIds = m_categoryIds,
                         .productIds = m_model->chosen()};
}

void ModifierDialog::submit()
{
    const ModifierInput entered = input();
    std::variant<ModifierForm, QString> checked = checkModifierInput(entered);
    // A string in the variant is the reason for refusal. It is shown in the error line and the
    // dialog stays open with all entries intact, so the user can correct them and save again.
    if (const QString *reason = std::get_if<QString>(&checked)) {
        m_error->setText(*reason);
        m_error->show();
        return;
    }
    // Must come before closeWith: the callback stores the values that the closing handler in
    // show() reads.
    if (m_accepted)
        m_accepted(entered, std::get<ModifierForm>(checked));
    m_dialog.closeWith(QVariant(true));
}

AppDialog *ModifierDialog::show(QWidget *context, ModifierChoiceSources sources,
                                ModifierDialogStart start,
                                std::function<void(ModifierInput, ModifierForm)> saved)
{
    // What Save accepted, handed on once the dialog has closed.
    auto accepted = std::make_shared<std::optional<std::pair<ModifierInput, ModifierForm>>>();
    // The builder and the closing handler share ownership of the storage, so the accepted values
    // outlive the dialog widget. The bool type matches the QVariant(true) that submit() closes
    // with.
    return openAppDialogOf<bool>(
            [sources, start = std::move(start), accepted](AppDialog &dialog) -> QWidget * {
                return new ModifierDialog(
                        dialog, sources, start, [accepted](ModifierInput input, ModifierForm form) {
                            *accepted = std::make_pair(std::move(input), std::move(form));
                        });
            },
            context,
            [accepted, saved = std::move(saved)](std::optional<bool> done) {
                // Reports only if the dialog closed with true, values were stored and the caller
                // gave a callback. Both forms are passed on: the checked one to work with, and the
                // raw entries, whose fields are the ones a new dialog can start from.
                if (done.value_or(false) && *accepted && saved)
                    saved((*accepted)->first, (*accepted)->second);
            });
}

} // namespace velmora::pos
