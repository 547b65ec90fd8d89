/*
 * Builds the form for one product, keeps its category box in step with the categories feed and
 * turns the input into a server write. The constructor fills the widgets from the product's
 * fields; save() reads them back, has productFormOf check them and passes the repository's call to
 * runWrite. The chosen category lives in m_categoryId and not in the box, so a feed change can
 * rebuild the box without losing the choice. Frame, header, error text and the delete question
 * come from the base class.
 */
#include "ProductEditDialog.h"

#include "CatalogEditorParts.h"

#include "core/catalog/CatalogEditorInput.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QUuid>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr QSize kProductDialogMax{540, 720};

// The stock switch's texts are fixed Azerbaijani, the same in every language.
const QString kStockTitle = QStringLiteral("Stokda izlə");
const QString kStockSubtitle =
        QStringLiteral("Söndürülsə: məhsul anbarda izlənmir və stok bitsə belə satıla bilər.");

ImagePickerTile::Look productTileLook()
{
    const QColor fill = AppTheme::lightBg();
    // The sign is asked to reach a contrast of 4.5 on the tile's own fill, so a change of the fill
    // carries over to the sign.
    const QColor sign =
            AppTheme::withContrast(AppTheme::primary(), AppTheme::textPrimary2(), {fill}, 4.5);
    return {.height = 130, .fill = fill, .sign = sign, .broken = AppTheme::borderColor()};
}

} // namespace

// The base class is initialised before the members, so `!product` is read while the parameter is
// still whole. After the move only m_product may be used.
ProductEditDialog::ProductEditDialog(AppDialog &dialog, CatalogEditorSources sources,
                                     std::optional<ProductEntity> product, QWidget *parent)
    : CatalogEditorFrame(dialog, sources, !product, QStringLiteral("productEdit"),
                         kProductDialogMax, parent)
    , m_product(std::move(product))
{
    // The optional product goes in as it is, so a new and an existing product fill the form by the
    // same path.
    const ProductFields initial = productFieldsOf(m_product);
    // Has to be set before refreshCategories() runs below, which selects the box's entry by it.
    m_categoryId = initial.categoryId;
    setHeader(QStringLiteral("edit"),
              AppTheme::withContrast(AppTheme::primary(), AppTheme::textPrimary2(),
                                     {AppTheme::surface()}, 3.0),
              0.12, m_isNew ? t(tr::catProductNew) : t(tr::catProductEdit));

    m_tile = new ImagePickerTile(QStringLiteral("productImage"), productTileLook(),
                                 m_sources.pictures, page());
    m_tile->setLabel(t(tr::catImageUpload));
    // An empty address means no picture: here, after a removal and when save() reads the tile.
    m_tile->setAddress(initial.imageUrl.value_or(QString()));
    m_tile->setRemovable(true);
    connect(m_tile, &ImagePickerTile::clicked, this,
            [this] { pickPicture(m_tile, QStringLiteral("product.jpg")); });
    // Removing only clears the tile; the stored product keeps its picture until save() sends the
    // form without one.
    connect(m_tile, &ImagePickerTile::removeRequested, this,
            [this] { m_tile->setAddress(QString()); });
    fields()->addWidget(m_tile);

    m_name = lineEdit(QStringLiteral("productName"), initial.name);
    fields()->addWidget(labelled(t(tr::catFieldProductNameRequired), m_name));

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_price = lineEdit(QStringLiteral("productPrice"), initial.price, QStringLiteral("₼"));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pair->addWidget(labelled(t(tr::catFieldPriceRequired), m_price), 2);
    m_vat = lineEdit(QStringLiteral("productVat"), initial.vat, QStringLiteral("%"));
    m_vat->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pair->addWidget(labelled(t(tr::catFieldVat), m_vat), 1);
    fields()->addLayout(pair);

    // The box, the busy bar and the error text share one place in the form; refreshCategories()
    // decides which of them shows.
    auto *categoryHolder = new QWidget(page());
    categoryHolder->setObjectName(QStringLiteral("productCategory"));
    auto *categoryColumn = new QVBoxLayout(categoryHolder);
    categoryColumn->setContentsMargins(0, 0, 0, 0);
    m_categoryBox = new QComboBox(categoryHolder);
    m_categoryBox->setObjectName(QStringLiteral("productCategoryBox"));
    m_categoryBox->setMinimumHeight(AppTheme::kMinTouchSize);
    categoryColumn->addWidget(m_categoryBox);
    m_categoriesLoading = makeBusyBar(QSize(0, 4), categoryHolder);
    categoryColumn->addWidget(m_categoriesLoading);
    m_categoriesError = new DataLabel(categoryHolder);
    m_categoriesError->setObjectName(QStringLiteral("productCategoryError"));
    m_categoriesError->setWordWrap(true);
    setTextColor(m_categoriesError, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    categoryColumn->addWidget(m_categoriesError);
    fields()->addWidget(labelled(t(tr::catFieldCategory), categoryHolder));
    // A choice made here replaces the stored category; "Uncategorized" is none.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        // activated() comes only from the user's own choice and not from setCurrentIndex(), so a
        // rebuild of the box can't overwrite the id. "Uncategorized" is added without item data,
        // so its QVariant is invalid and gives none.
        const QVariant id = m_categoryBox->itemData(index);
        m_categoryId = id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt;
    });
    connect(&m_sources.categories, &Observable::changed, this,
            &ProductEditDialog::refreshCategories);
    // The connection reports later changes only; the state the feed already holds needs this first
    // call.
    refreshCategories();

    m_unit = lineEdit(QStringLiteral("productUnit"), initial.unit);
    fields()->addWidget(labelled(t(tr::catFieldUnit), m_unit));

    auto *stockRow = new QWidget(page());
    auto *stockLine = new QHBoxLayout(stockRow);
    stockLine->setContentsMargins(0, 4, 0, 4);
    stockLine->setSpacing(10);
    m_stockIcon = new QLabel(stockRow);
    stockLine->addWidget(m_stockIcon);
    auto *stockTexts = new QVBoxLayout;
    stockTexts->setSpacing(2);
    auto *stockTitle = new DataLabel(kStockTitle, stockRow);
    setTextStyle(stockTitle, 14, QFont::DemiBold);
    stockTexts->addWidget(stockTitle);
    m_stockSubtitle = new DataLabel(kStockSubtitle, stockRow);
    m_stockSubtitle->setWordWrap(true);
    setTextStyle(m_stockSubtitle, 12);
    setTextColor(m_stockSubtitle, AppTheme::textSecondary());
    stockTexts->addWidget(m_stockSubtitle);
    stockLine->addLayout(stockTexts, 1);
    m_trackStock = new ToggleSwitch(stockRow);
    m_trackStock->setObjectName(QStringLiteral("productTrackStock"));
    m_trackStock->setAccessibleName(kStockTitle);
    m_trackStock->setChecked(initial.trackStock);
    connect(m_trackStock, &QAbstractButton::toggled, this, &ProductEditDialog::refreshStockSwitch);
    stockLine->addWidget(m_trackStock);
    fields()->addWidget(stockRow);
    // The switch got its first state before it was connected, so the icon has to be set once by
    // hand.
    refreshStockSwitch();

    m_description = new QPlainTextEdit(initial.description, page());
    m_description->setObjectName(QStringLiteral("productDescription"));
    m_description->setPlaceholderText(t(tr::catHintIngredients));
    // Room for three lines of text plus 14 pixels for the edges: a line spacing of 17 gives 3 * 17
    // + 14 = 65.
    m_description->setFixedHeight(3 * m_description->fontMetrics().lineSpacing() + 14);
    fields()->addWidget(labelled(t(tr::catFieldDescriptionIngredients), m_description));

    finishLayout();
}

AppDialog *ProductEditDialog::show(QWidget *context, CatalogEditorSources sources,
                                   std::optional<ProductEntity> product,
                                   std::function<void(std::optional<bool>)> done)
{
    // The builder keeps its own copies of the sources and the product, as it can't rely on this
    // call's parameters. An empty `done` is replaced by a callback that does nothing, so the
    // dialog's opener gets one it can call.
    return openAppDialogOf<bool>(
            [sources, product = std::move(product)](AppDialog &dialog) -> QWidget * {
                return new ProductEditDialog(dialog, sources, product);
            },
            context, done ? std::move(done) : [](std::optional<bool>) {}, false);
}

// Shows the feed's state: the bar while it loads, the text when it failed, the box when neither
// holds. The box is refilled in each case, also while hidden. Runs once from the constructor and
// again on each change of the feed.
void ProductEditDialog::refreshCategories()
{
    const CategoriesFeed::State &state = m_sources.categories.state();
    m_categoriesLoading->setVisible(state.isLoading());
    m_categoriesError->setVisible(state.hasError());
    if (state.hasError())
        m_categoriesError->setText(t(tr::catCategoryErrorPrefix) + QStringLiteral(": ")
                                   + state.error);
    m_categoryBox->setVisible(!state.isLoading() && !state.hasError());
    // Clearing and refilling move the current index several times; the blocker keeps those steps
    // from anyone listening to the box.
    QSignalBlocker quiet(m_categoryBox);
    m_categoryBox->clear();
    m_categoryBox->addItem(t(tr::catUncategorized));
    // Entry 0 is "Uncategorized" and stays selected when the id isn't in the list. m_categoryId is
    // left alone then, so a save still sends it and a later change of the feed can select it
    // again. With categories A, B, C and the id of B, the count is 3 once B is added, so entry 2
    // is selected.
    int selected = 0;
    for (const CategoryEntity &category : state.value) {
        m_categoryBox->addItem(category.name(), category.id());
        if (m_categoryId && category.id() == *m_categoryId)
            selected = m_categoryBox->count() - 1;
    }
    m_categoryBox->setCurrentIndex(selected);
}

void ProductEditDialog::refreshStockSwitch()
{
    const bool on = m_trackStock->isChecked();
    // Drawn at the widget's device pixel ratio to stay sharp on scaled displays.
    m_stockIcon->setPixmap(
            AppIcons::named(on ? QStringLiteral("inventory_2") : QStringLiteral("all_inclusive"))
                    .pixmap(22, AppTheme::textSecondary(), devicePixelRatioF()));
}

void ProductEditDialog::save()
{
    // The texts are collected just as typed; judging them is left to productFormOf.
    ProductFields typed;
    typed.name = m_name->text();
    typed.price = m_price->text();
    typed.vat = m_vat->text();
    typed.unit = m_unit->text();
    typed.description = m_description->toPlainText();
    // Taken from the member and not from the box, which may be hidden or show "Uncategorized" for
    // a category missing from the list.
    typed.categoryId = m_categoryId;
    const QString address = m_tile->address();
    typed.imageUrl = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
    typed.trackStock = m_trackStock->isChecked();
    // The result holds either a refusal to show or a form to send. On a refusal the method ends
    // before a write starts and before a create key is made.
    auto form = productFormOf(typed, m_product);
    if (const QString *refusal = std::get_if<QString>(&form)) {
        setError(*refusal);
        return;
    }
    CatalogRepository &repository = m_sources.repository;
    if (m_product) {
        runWrite(repository.updateProduct(m_product->id(), std::get<ProductForm>(form)));
    } else {
        const ProductForm &create = std::get<ProductForm>(form);
        // The key lasts as long as the form equals the one it was made for. A save at price 5
        // makes a first key and an unchanged retry sends it again; a save at 6 makes a second.
        // Going back to 5 then makes a third, because only the last form is remembered.
        if (m_createKey.isEmpty() || m_createKeyForm != create) {
            m_createKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_createKeyForm = create;
        }
        runWrite(repository.createProduct(create, m_createKey));
    }
}

void ProductEditDialog::remove()
{
    // A product that was never saved has nothing to delete.
    if (!m_product)
        return;
    // Names the product by its stored name, not by what may have been typed into the name field
    // since.
    const QString body =
            QLatin1Char('"') + m_product->name() + QLatin1Char('"') + t(tr::catDeleteProductBody);
    // The delete starts only from the callback, once the question is confirmed.
    confirmDelete(t(tr::catDeleteProductTitle), body,
                  [this] { runWrite(m_sources.repository.deleteProduct(m_product->id())); });
}

} // namespace velmora::pos
