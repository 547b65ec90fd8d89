/*
 * Connects the category feeds, the edit-mode flag and the signed-in user to a CategoryGridView. A
 * change in any of these runs the same refresh, which keeps the rows in m_categories and
 * m_comboCategories and hands the view the same lists, so an index the view signals back can be
 * looked up here. A tap then opens the category's editor or writes the selection into the shared
 * SellingScreenData. A drop works out the new order and passes it to the order saver; the cards
 * themselves move only when the categories feed reports that order.
 */
#include "CategoryCardGrid.h"

#include "features/catalog/CatalogEditors.h"
#include "CategoryCardStyle.h"
#include "CategoryGridView.h"

#include "core/auth/AuthService.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/database/AppDatabase.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/sync/CategoryOrderSaver.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/catalog.h"
#include "platform/i18n/keys/err.h"
#include "uikit/TopToast.h"

#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
// What was saved only here is announced in amber.
} // namespace

CategoryCardGrid::CategoryCardGrid(SellingScreenData &data, CatalogEditors &editors,
                                   Services services, QWidget *parent)
    : QWidget(parent)
    , m_data(data)
    , m_editors(editors)
    , m_services(std::move(services))
    , m_view(new CategoryGridView(m_services.pictures, this))
    , m_combos(std::make_unique<ComboCategoriesFeed>(m_services.database))
{
    // A check given by the caller wins. The default holds a reference to the auth service and asks
    // it at each call, so a change of user counts from the next call on.
    if (!m_services.isCatalogEditor)
        m_services.isCatalogEditor = [&auth = m_services.auth] {
            return auth.state().isCatalogEditor();
        };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    connect(m_view, &CategoryGridView::productCategoryTapped, this,
            &CategoryCardGrid::openProductCategory);
    connect(m_view, &CategoryGridView::comboCategoryTapped, this,
            &CategoryCardGrid::openComboCategory);
    connect(m_view, &CategoryGridView::productCategoryDropped, this, &CategoryCardGrid::reorder);

    // All sources share one slot that reads everything again, so the order in which they report
    // does not matter. The direct call at the end shows what the feeds already hold.
    connect(&m_data.categories(), &Observable::changed, this, &CategoryCardGrid::refresh);
    connect(m_combos.get(), &Observable::changed, this, &CategoryCardGrid::refresh);
    connect(&m_data.catalogEditMode(), &Observable::changed, this, &CategoryCardGrid::refresh);
    connect(&m_services.auth, &AuthService::changed, this, &CategoryCardGrid::refresh);
    refresh();
}

CategoryCardGrid::~CategoryCardGrid() = default;

bool CategoryCardGrid::editModeInEffect() const
{
    // Both parts are asked each time: the flag may stay set while a user without the right is
    // signed in.
    return m_data.catalogEditMode().state() && m_services.isCatalogEditor();
}

void CategoryCardGrid::refresh()
{
    const CategoriesFeed::State &categories = m_data.categories().state();
    const ComboCategoriesFeed::State &combos = m_combos->state();
    // Set before the early returns below, which would otherwise leave the view in the old mode
    // while the categories load or have failed.
    m_view->setEditMode(editModeInEffect());
    if (categories.isLoading()) {
        m_view->setPhase(CategoryGridView::Phase::loading);
        return;
    }
    if (categories.hasError()) {
        m_view->setPhase(CategoryGridView::Phase::failed, categories.error);
        return;
    }
    // A combo list still loading or failed counts as empty.
    m_categories = categories.value;
    m_comboCategories = combos.hasData() ? combos.value : QList<ComboCategoryEntity>{};
    // Content goes before the phase, so that a switch to the cards phase is laid out from the new
    // rows, not the old ones.
    m_view->setContent(m_comboCategories, m_categories);
    m_view->setPhase(m_categories.isEmpty() && m_comboCategories.isEmpty()
                             ? CategoryGridView::Phase::empty
                             : CategoryGridView::Phase::cards);
}

void CategoryCardGrid::openProductCategory(int index)
{
    if (index < 0 || index >= m_categories.size())
        return;
    // A copy, because refresh replaces m_categories and a reference into the list would not
    // outlive a refresh during the calls below.
    const CategoryEntity category = m_categories[index];
    if (editModeInEffect()) {
        m_editors.editCategory(this, category);
        return;
    }
    // The other kind is cleared first, so a listener that reacts between the two calls finds at
    // most one category selected.
    m_data.selectedComboCategory().set(std::nullopt);
    m_data.selectedCategory().set(category.id());
}

void CategoryCardGrid::openComboCategory(int index)
{
    if (index < 0 || index >= m_comboCategories.size())
        return;
    const ComboCategoryEntity category = m_comboCategories[index];
    if (editModeInEffect()) {
        m_editors.editComboCategory(this, category);
        return;
    }
    // Comes after the edit-mode branch: a category that is off cannot be opened for selling but
    // can still be edited.
    if (!category.isActive()) {
        TopToast::showSnack(
                this,
                SnackBar{
                        QStringLiteral("\"%1\" — %2").arg(category.name(), t(tr::catalogNotActive)),
                        AppTheme::textSecondary()});
        return;
    }
    m_data.selectedCategory().set(std::nullopt);
    m_data.selectedComboCategory().set(category.id());
}

void CategoryCardGrid::reorder(int from, int to)
{
    if (!editModeInEffect())
        return;
    // moveItem would return the list unchanged in these cases; leaving here also spares the saver
    // an order with nothing new in it.
    if (from == to || from < 0 || to < 0 || from >= m_categories.size()
        || to >= m_categories.size())
        return;
    // The card takes the target's index and those between shift by one: A, B, C, D with 0 moved to
    // 2 becomes B, C, A, D.
    saveNewOrder(CategoryCardStyle::moveItem(m_categories, from, to));
}

void CategoryCardGrid::saveNewOrder(QList<CategoryEntity> ordered)
{
    // The save goes on if the grid goes; only the toast needs the grid.
    QCoro::connect(m_services.orderSaver.save(std::move(ordered)), this,
                   [this](CategoryOrderSaved saved) {
                       if (saved == CategoryOrderSaved::keptLocally)
                           TopToast::showSnack(this,
                                               SnackBar{t(tr::catalogReorderSavedLocally),
                                                        AppTheme::color(Semantic::warning)});
                       else if (saved == CategoryOrderSaved::notSaved)
                           TopToast::showSnack(this,
                                               SnackBar{t(tr::errApiUnknown),
                                                        AppTheme::color(Semantic::danger)});
                   });
}

} // namespace velmora::pos
