/*
 * Lists the recipes under their products' names and opens the editor for a clicked row or a newly
 * picked product. The recipe holder and the observable products feed it, and a change in either
 * runs showState, which chooses one of four pages and refills the model. The refresh and retry
 * buttons, the pull gesture and an editor closed with a change all ask the holder to reload, and
 * the answer comes back through its changed signal. m_shown keeps the recipes in the order of the
 * model's rows, so a clicked row number leads to its recipe.
 */
#include "RecipeListScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"
#include "RecipePickers.h"
#include "RecipeRows.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/recipe.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// A big icon on a tinted square, above a page's message.
QLabel *recipeBadge(const QString &icon, const QColor &colour, int side, QWidget *parent)
{
    auto *badge = new QLabel(parent);
    badge->setFixedSize(side, side);
    badge->setAlignment(Qt::AlignCenter);
    // Icon and corners follow the side: a badge of 72 gets an icon of 36 and a radius of 18, one
    // of 96 an icon of 48 and a radius of 24.
    badge->setPixmap(AppIcons::named(icon).pixmap(side / 2, colour, parent->devicePixelRatioF()));
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                                 .arg(AppTheme::mix(AppTheme::surface(), colour, 0.14).name())
                                 .arg(side / 4));
    return badge;
}

// Shared by the button on the empty page and the one at the foot. The name is a parameter so that
// each has its own object name; the caller connects the click.
QPushButton *addRecipeButton(const QString &name, QWidget *parent)
{
    QPushButton *button = makeButton(ButtonRole::primary, name, t(tr::recipeAdd), parent);
    button->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    return button;
}

} // namespace

// Falls back to the unknown-product text when the id is not in the list. That also happens while
// the products have not loaded, as products() is empty then; their changed signal draws the rows
// again with the real names.
QString RecipeListScreen::productName(const Recipe &recipe, const QList<ProductEntity> &products)
{
    for (const ProductEntity &product : products)
        if (product.id() == recipe.productId)
            return product.name();
    return t(tr::recipeUnknownProduct);
}

// Keeps the order of the products. With products A, B and C and a recipe for B it gives A and C;
// with no recipes it gives all the products back. The ids are gathered in a set first, so the
// recipes are walked only once.
QList<ProductEntity> RecipeListScreen::withoutRecipe(const QList<ProductEntity> &products,
                                                     const QList<Recipe> &recipes)
{
    QSet<QString> taken;
    for (const Recipe &recipe : recipes)
        taken.insert(recipe.productId);
    QList<ProductEntity> free;
    for (const ProductEntity &product : products)
        if (!taken.contains(product.id()))
            free.append(product);
    return free;
}

RecipeListScreen::RecipeListScreen(RecipeListSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("recipeListScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top = makePageTopBar(QStringLiteral("recipeList"), t(tr::recipeListTitle),
                                          m_sources.back, this);
    QToolButton *refresh =
            refreshButton(QStringLiteral("recipeListRefresh"), t(tr::recipeRefresh), top.bar);
    // m_recipes is assigned only at the end of the constructor. The lambda reads it at the time of
    // the click, so it can be connected here already.
    connect(refresh, &QToolButton::clicked, this, [this] { m_recipes->reload(); });
    top.line->addWidget(refresh);
    column->addWidget(top.bar);

    auto *body = new QWidget(this);
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading, makeLoadingPage(QString(), body, QSize(200, 0)));

    m_error = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch();
    errorColumn->addWidget(
            recipeBadge(QStringLiteral("cloud_off"), InventoryStyle::outColour(), 72, m_error), 0,
            Qt::AlignHCenter);
    // Left empty here; showState writes the holder's error into it before showing the page.
    m_errorText = caption(QString(), 14, AppTheme::textPrimary2(), m_error);
    m_errorText->setObjectName(QStringLiteral("recipeListError"));
    m_errorText->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("recipeListRetry"),
                                    t(tr::recipeRetry), m_error);
    retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::onControl()));
    connect(retry, &QPushButton::clicked, this, [this] { m_recipes->reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_pages->setPage(LoadStates::State::failed, m_error);

    m_empty = new QWidget(body);
    m_empty->setObjectName(QStringLiteral("recipeListEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(14);
    emptyColumn->addStretch();
    emptyColumn->addWidget(
            recipeBadge(QStringLiteral("menu_book"), AppTheme::control(), 96, m_empty), 0,
            Qt::AlignHCenter);
    DataLabel *emptyTitle =
            caption(t(tr::recipeEmptyTitle), 18, AppTheme::textPrimary2(), m_empty, true);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    DataLabel *emptyText = caption(t(tr::recipeEmptyText), 13, AppTheme::textSecondary(), m_empty);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyText->setMaximumWidth(520);
    // Centred by stretches, not by an alignment flag: an aligned item gets the height of one
    // line at the column's width, which cuts off the rest of a wrapped paragraph.
    auto *emptyTextRow = new QHBoxLayout;
    emptyTextRow->addStretch();
    emptyTextRow->addWidget(emptyText);
    emptyTextRow->addStretch();
    emptyColumn->addLayout(emptyTextRow);
    QPushButton *first = addRecipeButton(QStringLiteral("recipeListFirst"), m_empty);
    connect(first, &QPushButton::clicked, this, &RecipeListScreen::addRecipe);
    emptyColumn->addWidget(first, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_pages->setPage(LoadStates::State::empty, m_empty);

    m_model = new IconRowsModel(this);
    m_view = new QListView(body);
    m_view->setObjectName(QStringLiteral("recipeListView"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new IconRowDelegate(QStringLiteral("restaurant_menu"), true, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and use its height for all, which holds only as long as the
    // delegate draws all rows equally high.
    m_view->setUniformItemSizes(true);
    // Without tracking, the view gets mouse moves only while a button is held down.
    m_view->setMouseTracking(true);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        // Guards the lookup below against a row number beyond the recipes last shown.
        if (index.row() >= m_shown.size())
            return;
        // Copied, because a reload can replace m_shown while the editor is open.
        const Recipe recipe = m_shown.at(index.row());
        openEditor(recipe, recipe.productId, productName(recipe, products()));
    });
    m_pages->setPage(LoadStates::State::content, m_view);
    m_pull = new PullToReload(m_view);
    connect(m_pull, &PullToReload::reloadRequested, this, [this] { m_recipes->reload(); });
    column->addWidget(body, 1);

    // The add button stays under every state of the list.
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(InventoryStyle::kPagePadding, 8, InventoryStyle::kPagePadding, 16);
    foot->addStretch();
    QPushButton *add = addRecipeButton(QStringLiteral("recipeListAdd"), this);
    add->setMinimumWidth(240);
    connect(add, &QPushButton::clicked, this, &RecipeListScreen::addRecipe);
    foot->addWidget(add);
    column->addLayout(foot);

    // Made after the pages, the model and the pull helper, since the handlers connected below use
    // all of them.
    m_recipes = m_sources.recipes();
    connect(m_recipes.get(), &InventoryListHolderBase::changed, this, [this] {
        // Ends the pull on each change of the holder, before the state is looked at, so a reload
        // that failed releases it too.
        m_pull->finished();
        showState();
    });
    // Product names are written into the rows when these are built, so a renamed or newly loaded
    // product shows only after the rows are made again.
    connect(&m_sources.products, &Observable::changed, this, &RecipeListScreen::showState);
    // Draws the state the holder has now, without waiting for its first change.
    showState();
}

// Gives an empty list while the products are not loaded and also when they have an error, even if
// an older value is still there. Callers can't tell these cases from a menu without products.
QList<ProductEntity> RecipeListScreen::products() const
{
    const auto &state = m_sources.products.state();
    return state.hasValue && !state.hasError() ? state.value : QList<ProductEntity>();
}

// The order of the tests matters. An error comes first, so it hides a list loaded earlier; then a
// missing value means loading; only a value that is present can be empty. The first three cases
// return early and leave m_shown and the model as they were.
void RecipeListScreen::showState()
{
    const Loadable<QList<Recipe>> &state = m_recipes->state();
    if (state.hasError()) {
        m_errorText->setText(t(tr::recipeLoadFailed).arg(state.error));
        m_pages->show(LoadStates::State::failed);
        return;
    }
    if (!state.hasValue) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    if (state.value.isEmpty()) {
        m_pages->show(LoadStates::State::empty);
        return;
    }
    const QList<ProductEntity> known = products();
    QList<IconRow> rows;
    for (const Recipe &recipe : state.value)
        rows.append({productName(recipe, known),
                     t(tr::recipeIngredientCount).arg(recipe.ingredients.size())});
    // Set together with the model's rows and from the same list, so that index n means the same
    // recipe in both. Changing only one of them would open the wrong recipe on a click.
    m_shown = state.value;
    m_model->setRows(std::move(rows));
    m_pages->show(LoadStates::State::content);
}

void RecipeListScreen::addRecipe()
{
    // While the recipes load, reload or failed, every product is offered: the
    // server refuses a second recipe for a product all the same.
    const Loadable<QList<Recipe>> &state = m_recipes->state();
    // A list under reload may be out of date: after a recipe is deleted, the old list would still
    // keep its product out of the picker until the reload ends.
    const bool current = state.hasData() && !m_recipes->isLoading();
    const QList<ProductEntity> known = products();
    const QList<ProductEntity> offered =
            withoutRecipe(known, current ? state.value : QList<Recipe>());
    // "Every product has a recipe" only where there are products: a new
    // terminal's menu arrives with its first sync after sign-in, and until
    // then the picker opens saying nothing is found.
    if (offered.isEmpty() && !known.isEmpty()) {
        TopToast::showSnack(this, SnackBar{.content = t(tr::recipeAllHaveRecipes)});
        return;
    }
    QPointer<RecipeListScreen> alive(this);
    ProductPicker::open(this, offered, [this, alive](std::optional<ProductEntity> product) {
        // No product means that the picker was left without a choice. alive is tested before
        // openEditor, which would otherwise run on a destroyed screen.
        if (product && alive)
            openEditor(std::nullopt, product->id(), product->name());
    });
}

// Without a recipe the editor makes a new one for the given product; with one it changes that
// recipe. The list is fetched again only after a save or a delete, so leaving by the back arrow
// costs no request.
void RecipeListScreen::openEditor(std::optional<Recipe> recipe, const QString &productId,
                                  const QString &productName)
{
    RecipeEditorScreen::open(this, m_sources.editor, productId, productName, std::move(recipe),
                             [this](bool changed) {
                                 if (changed)
                                     m_recipes->reload();
                             });
}

} // namespace velmora::pos
