/*
 * Edits a recipe as a plain list of rows, m_rows, and draws the form from it. The constructor
 * copies the stored lines into the rows, builds a loading, a failed and a form page, and starts
 * the stock load. Adding, replacing or removing a line rebuilds the row cards through buildRows,
 * while typing changes the row in place and refreshes only the costs. Names, units and costs are
 * looked up in m_stock at each draw, so saving waits for a loaded stock. Saving and deleting share
 * m_saving and both end in finished, which closes the dialog or hands the form back.
 */
#include "RecipeEditorScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"
#include "RecipePickers.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/RecipeService.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/recipe.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// Longest failure text shown whole, counted in QString's 16-bit units.
constexpr int kFriendlyMax = 120;

} // namespace

// The sources are copied into the builder, but the copy still holds RecipeService by reference, so
// the service has to outlive the editor. A dialog that closes with no result is reported to the
// caller as false, the same as no change.
AppDialog *RecipeEditorScreen::open(QWidget *context, const RecipeEditorSources &sources,
                                    const QString &productId, const QString &productName,
                                    std::optional<Recipe> recipe, std::function<void(bool)> closed)
{
    return openAppDialogOf<bool>(
            [sources, productId, productName, recipe](AppDialog &dialog) -> QWidget * {
                return new RecipeEditorScreen(dialog, sources, productId, productName, recipe);
            },
            context,
            [closed = std::move(closed)](std::optional<bool> changed) {
                // The caller may pass an empty function, and calling an empty std::function
                // throws.
                if (closed)
                    closed(changed.value_or(false));
            },
            false, AppDialog::Placement::fullWindow);
}

// Zero stands both for a typed 0 and for text that can't be read, so callers test for "above 0"
// and need no separate error path. Each comma is turned into a point: "0,25" is read as "0.25",
// and "1,500" is handed on as "1.500".
StockQuantity RecipeEditorScreen::parse(const QString &text)
{
    QString shaped = text.trimmed();
    shaped.replace(QLatin1Char(','), QLatin1Char('.'));
    return StockQuantity::fromServerText(shaped).value_or(StockQuantity());
}

// A conflict is recognised by HTTP status 409 or by the word "Unique" in the message, matched with
// its capital letter, and gets its own text. Other messages are cut to length: one of 120
// characters is shown whole, one of 121 becomes its first 120 and three dots.
QString RecipeEditorScreen::friendly(const Failure &failure)
{
    // Decided on what the server said: the message is already in the
    // terminal's language, so no shown word can tell a conflict.
    if (failure.status == 409 || failure.message.contains(QLatin1String("Unique")))
        return t(tr::recipeConflict);
    if (failure.message.size() <= kFriendlyMax)
        return failure.message;
    return failure.message.left(kFriendlyMax) + QStringLiteral("...");
}

// The key is drawn here, once, and not in save, so that each press of save in this editor sends
// the same one. It is read from m_sources, which is declared before m_key and so is already
// initialised. A missing key function is tested first because calling it would throw.
RecipeEditorScreen::RecipeEditorScreen(AppDialog &dialog, const RecipeEditorSources &sources,
                                       QString productId, QString productName,
                                       std::optional<Recipe> recipe, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_productId(std::move(productId))
    , m_productName(std::move(productName))
    , m_recipe(std::move(recipe))
    , m_key(m_sources.newIdempotencyKey ? m_sources.newIdempotencyKey() : QString())
{
    setObjectName(QStringLiteral("recipeEditor"));
    setAutoFillBackground(true);
    // The widget can still exist after the dialog has reported its result. Callbacks that arrive
    // later test this flag, so they don't touch the pages or close the dialog a second time.
    connect(&dialog, &AppDialog::finishedWith, this, [this] { m_gone = true; });
    // The rows hold the quantity as editable text, not as a number, so a half-typed value survives
    // a rebuild of the cards. The stored unit comes along because staleUnit compares it with the
    // item's present one.
    if (m_recipe)
        for (const RecipeIngredient &line : m_recipe->ingredients)
            m_rows.append({line.productId, line.unit, line.quantity.inputText()});

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top = makePageTopBar(
            QStringLiteral("recipeEditor"), t(tr::recipeEditorTitle),
            [this] { m_dialog.closeWith(std::nullopt); }, this);
    // Only a stored recipe can be deleted. For a new one m_delete stays null, which setSaving has
    // to allow for.
    if (m_recipe) {
        m_delete = makeBareIconButton(QStringLiteral("recipeEditorDelete"),
                                      AppIcons::named(QStringLiteral("delete_outline")),
                                      InventoryStyle::outColour(), 24, top.bar);
        m_delete->setToolTip(t(tr::recipeDeleteTitle));
        connect(m_delete, &QToolButton::clicked, this, &RecipeEditorScreen::confirmDelete);
        top.line->addWidget(m_delete);
    }
    column->addWidget(top.bar);

    auto *body = new QWidget(this);
    // LoadStates needs the body widget, which exists only from here on; hence the optional that is
    // filled late.
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading, makeLoadingPage(QString(), body, QSize(200, 0)));
    m_errorPage = buildStockError();
    m_pages->setPage(LoadStates::State::failed, m_errorPage);
    m_formPage = buildForm();
    m_pages->setPage(LoadStates::State::content, m_formPage);
    column->addWidget(body, 1);

    m_bottom = new QWidget(this);
    auto *bottomLine = new QHBoxLayout(m_bottom);
    bottomLine->setContentsMargins(InventoryStyle::kPagePadding, 8, InventoryStyle::kPagePadding,
                                   16);
    m_save = makeButton(ButtonRole::primary, QStringLiteral("recipeEditorSave"), t(tr::recipeSave),
                        m_bottom);
    m_save->setIcon(AppIcons::named(QStringLiteral("save")).icon(AppTheme::onControl()));
    m_save->setMinimumHeight(52);
    connect(m_save, &QPushButton::clicked, this, &RecipeEditorScreen::save);
    bottomLine->addWidget(m_save);
    column->addWidget(m_bottom);

    // buildRows writes to the widgets made in buildForm, so it has to come after it. The stock is
    // still empty at this point, so stored lines carry the unknown-product name until loadStock
    // builds them again.
    buildRows();
    loadStock();
}

// Loading wins over an error, and the form shows only when neither holds. The save bar follows the
// form: it is hidden while there is no stock to check the lines against.
void RecipeEditorScreen::showPage()
{
    if (m_loading)
        m_pages->show(LoadStates::State::loading);
    else if (m_error)
        m_pages->show(LoadStates::State::failed);
    else
        m_pages->show(LoadStates::State::content);
    m_bottom->setVisible(!m_loading && !m_error);
}

// Runs at construction and again from the retry button. The old error is cleared first, otherwise
// the failed page would come back after a successful retry.
void RecipeEditorScreen::loadStock()
{
    m_loading = true;
    m_error.reset();
    showPage();
    // Passing this as the context ties the callback to the editor's life: QCoro drops it once the
    // editor is destroyed. m_gone covers the time between closing and destruction.
    QCoro::connect(m_sources.listStock(), this, [this](const Result<QList<StockItem>> &loaded) {
        if (m_gone)
            return;
        m_loading = false;
        if (loaded) {
            m_stock = loaded.value();
        } else {
            m_error = loaded.failure().message;
            m_errorText->setText(t(tr::recipeStockLoadFailed).arg(*m_error));
        }
        // Names, units and costs on the cards come from m_stock, so the cards are drawn again with
        // the new list. The typed quantities are kept, since they live in m_rows.
        buildRows();
        showPage();
    });
}

// Returns a pointer into m_stock, good only until loadStock replaces the list, so callers use it
// at once and don't store it. Null means that the item is not in the stock, or that the stock has
// not loaded yet.
const StockItem *RecipeEditorScreen::stockById(const QString &id) const
{
    for (const StockItem &item : m_stock)
        if (item.id == id)
            return &item;
    return nullptr;
}

QString RecipeEditorScreen::ingredientName(const IngRow &row) const
{
    const StockItem *item = stockById(row.stockId);
    return item ? item->name : t(tr::recipeUnknownProduct);
}

// The item's present unit comes first, then the unit stored with the line, then the default. A
// line stored in "q" whose item is now kept in "kq" therefore shows "kq"; staleUnit finds that
// difference before a save.
QString RecipeEditorScreen::ingredientUnit(const IngRow &row) const
{
    const StockItem *item = stockById(row.stockId);
    if (item && item->unit && !item->unit->isEmpty())
        return *item->unit;
    if (row.unit && !row.unit->isEmpty())
        return *row.unit;
    return defaultStockUnit();
}

// An item missing from the stock costs 0, so its line adds nothing to the total, whatever quantity
// is typed.
double RecipeEditorScreen::ingredientCost(const IngRow &row) const
{
    const StockItem *item = stockById(row.stockId);
    return item ? item->cost : 0.0;
}

// A typed "0,5" of an item that costs 8 gives 4. An empty or unreadable quantity gives 0, so the
// total can be drawn while the user is still typing.
double RecipeEditorScreen::lineAmount(const IngRow &row) const
{
    return parse(row.quantity).toDouble() * ingredientCost(row);
}

// Gives a unit only when the item is in the stock, the line has a unit, and the two differ: a line
// in "q" for an item now in "kq" gives "q". With an unknown item or a line without a unit there is
// nothing to compare, and the line passes.
std::optional<QString> RecipeEditorScreen::staleUnit(const IngRow &row) const
{
    const StockItem *item = stockById(row.stockId);
    if (!item || !row.unit || row.unit->isEmpty() || *row.unit == item->unitText())
        return std::nullopt;
    return row.unit;
}

// Line amounts of 10 and 4 with a yield of 4 give 14 / 4 = 3.5. With an empty yield the result is
// 14, which matches save, where such a yield is sent as 1. The test also keeps the division away
// from zero.
double RecipeEditorScreen::maya() const
{
    double total = 0;
    for (const IngRow &row : m_rows)
        total += lineAmount(row);
    const StockQuantity yield = m_yield ? parse(m_yield->text()) : StockQuantity();
    return yield > StockQuantity() ? total / yield.toDouble() : total;
}

// Offers the stock without the items already used in other lines and without the product itself,
// so a recipe can't list an item twice or contain its own product.
void RecipeEditorScreen::pickIngredient(std::optional<int> replaceIndex)
{
    QSet<QString> taken;
    // The line being replaced doesn't count as taken, so its own item stays on offer. Picking it
    // again is how a line takes over its item's new unit. With no index the comparison is true for
    // each row, and all their items are left out.
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (i != replaceIndex)
            taken.insert(m_rows.at(i).stockId);
    QList<StockItem> offered;
    for (const StockItem &item : m_stock)
        if (!taken.contains(item.id) && item.id != m_productId)
            offered.append(item);
    QPointer<RecipeEditorScreen> alive(this);
    IngredientPicker::open(this, offered,
                           [this, alive, replaceIndex](std::optional<StockItem> item) {
                               // The picker can answer after the editor is destroyed, so alive has
                               // to be tested before m_gone, which is read through this.
                               if (!item || !alive || m_gone)
                                   return;
                               if (replaceIndex && *replaceIndex < m_rows.size()) {
                                   // The typed quantity stays and now counts in the picked item's
                                   // unit: "2" of the old item becomes "2" of the new one. Storing
                                   // the unit together with the id is what makes staleUnit accept
                                   // the line.
                                   m_rows[*replaceIndex].stockId = item->id;
                                   m_rows[*replaceIndex].unit = item->unit;
                               } else {
                                   m_rows.append({item->id, item->unit, QString()});
                               }
                               buildRows();
                           });
}

// Checks the rows from the top and stops at the first one that fails, with a message and nothing
// sent. Only when all the lines have passed is the yield read and the request started.
void RecipeEditorScreen::save()
{
    if (m_saving || m_loading || m_error)
        return;
    QList<RecipeIngredient> ingredients;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const IngRow &row = m_rows.at(i);
        const StockQuantity quantity = parse(row.quantity);
        // Catches an empty field and unreadable text as well as 0 or less, because parse turns the
        // unreadable into 0.
        if (quantity <= StockQuantity()) {
            snack(t(tr::recipeQuantityRequired));
            return;
        }
        // The quantity was written in the unit the line was stored with; sent
        // under the item's new unit it would mean something else (18 q as 18 kq).
        if (const std::optional<QString> stale = staleUnit(row)) {
            snack(t(tr::recipeUnitChanged)
                          .arg(QString::number(i + 1), ingredientName(row), *stale,
                               ingredientUnit(row)));
            return;
        }
        // After the stale check this is the unit shown on the card, so the server gets the
        // quantity in the unit the user saw beside it.
        ingredients.append({row.stockId, quantity, ingredientUnit(row)});
    }
    if (ingredients.isEmpty()) {
        snack(t(tr::recipeIngredientRequired));
        return;
    }
    StockQuantity yield = parse(m_yield->text());
    // A yield left empty or at 0 is not an error: it is sent as 1, in line with the cost shown by
    // maya.
    if (yield <= StockQuantity())
        yield = StockQuantity::units(1);
    const QString notes = m_notes->text().trimmed();
    setSaving(true);
    // m_recipe decides between making and changing. Only a create carries the key, and only a
    // create turns empty notes into none; an update passes the text as it is, so clearing the
    // field reaches the server as an empty text.
    if (!m_recipe) {
        QCoro::connect(m_sources.recipes.create(m_productId, yield,
                                                notes.isEmpty() ? std::nullopt
                                                                : std::optional<QString>(notes),
                                                ingredients, m_key),
                       this, [this](const Result<std::optional<Recipe>> &made) {
                           // failure() is asked for only when the call failed; on success an empty
                           // Failure takes its place, and finished doesn't read it.
                           finished(made.ok(), t(tr::recipeSaved),
                                    made.ok() ? Failure{} : made.failure(),
                                    t(tr::recipeSaveFailed));
                       });
        return;
    }
    QCoro::connect(m_sources.recipes.update(m_recipe->id, yield, notes, ingredients), this,
                   [this](const Result<> &changed) {
                       finished(changed.ok(), t(tr::recipeSaved),
                                changed.ok() ? Failure{} : changed.failure(),
                                t(tr::recipeSaveFailed));
                   });
}

// Common end of create, update and delete. Success closes with true, which open passes to the
// caller's closed function. Failure keeps the editor open with all that was typed, so the user can
// correct it and try again.
void RecipeEditorScreen::finished(bool ok, const QString &doneText, const Failure &failure,
                                  const QString &failedPrefix)
{
    if (m_gone)
        return;
    if (ok) {
        // The saving flag stays: the editor is closing.
        snack(doneText, true);
        m_dialog.closeWith(QVariant(true));
        return;
    }
    setSaving(false);
    snack(failedPrefix.arg(friendly(failure)));
}

// Asks in a second dialog on top of the editor. Dismissing it without an answer counts as no,
// through value_or(false). The answer can come late, so the editor's life and m_gone are tested
// before remove runs.
void RecipeEditorScreen::confirmDelete()
{
    if (!m_recipe || m_saving)
        return;
    const QString question = t(tr::recipeDeleteQuestion).arg(m_productName);
    QPointer<RecipeEditorScreen> alive(this);
    openAppDialogOf<bool>(
            [question](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("recipeDeleteConfirm"));
                content->setMinimumWidth(440);
                content->setMaximumWidth(560);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::recipeDeleteTitle));
                auto *body = new DataLabel(question, content);
                body->setObjectName(QStringLiteral("recipeDeleteText"));
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("recipeDeleteNo"),
                                          t(tr::recipeCancel), QVariant(false));
                scaffold.addClosingAction(ButtonRole::destructive,
                                          QStringLiteral("recipeDeleteYes"), t(tr::recipeDelete),
                                          QVariant(true));
                return content;
            },
            this,
            [this, alive](std::optional<bool> yes) {
                if (yes.value_or(false) && alive && !m_gone)
                    remove();
            });
}

// Reads m_recipe without a test of its own: its one caller, confirmDelete, has already turned away
// an editor without a recipe. m_saving is tested again because time has passed since the question
// was opened.
void RecipeEditorScreen::remove()
{
    if (m_saving)
        return;
    setSaving(true);
    QCoro::connect(m_sources.recipes.remove(m_recipe->id), this, [this](const Result<> &removed) {
        finished(removed.ok(), t(tr::recipeDeleted), removed.ok() ? Failure{} : removed.failure(),
                 t(tr::recipeDeleteFailed));
    });
}

// Locks save and delete together, so neither can start while the other runs. m_saving is set as
// well because save, confirmDelete and remove test the flag themselves and don't rely on a
// disabled button.
void RecipeEditorScreen::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? t(tr::recipeSaving) : t(tr::recipeSave));
    if (m_delete)
        m_delete->setEnabled(!saving);
}

void RecipeEditorScreen::snack(const QString &text, bool success)
{
    // After a save the editor closes: the toast goes to the window under it.
    QWidget *target = success && m_dialog.parentWidget() ? m_dialog.parentWidget() : this;
    if (success)
        successToast(target, text);
    else
        errorToast(target, text);
}

// The editor's pages: the form with its lines and cost, and the failed stock load.

namespace {

// Widest the form column grows, in pixels; on a narrower window it follows the window.
constexpr int kEditorColumnWidth = 760;

QString editorMoney(double amount)
{
    return t(tr::recipeMoney).arg(Money::format(amount));
}

// A card on the page's surface, its content laid out in `line`.
RoundedPanel *editorCard(QWidget *parent)
{
    return new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent);
}

// The pixmap is drawn for the parent's device pixel ratio, so the icon stays sharp on a scaled
// display.
QLabel *editorIcon(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(AppIcons::named(name).pixmap(size, colour, parent->devicePixelRatioF()));
    return icon;
}

} // namespace

// The message label starts empty, and loadStock fills it before the page is shown. Its retry
// button calls loadStock, which goes back to the loading page first.
QWidget *RecipeEditorScreen::buildStockError()
{
    auto *page = new QWidget(this);
    auto *errorColumn = new QVBoxLayout(page);
    errorColumn->addStretch();
    errorColumn->addWidget(
            editorIcon(QStringLiteral("cloud_off"), InventoryStyle::outColour(), 56, page), 0,
            Qt::AlignHCenter);
    m_errorText = caption(QString(), 14, AppTheme::textPrimary2(), page);
    m_errorText->setObjectName(QStringLiteral("recipeEditorStockError"));
    m_errorText->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("recipeEditorRetry"),
                                    t(tr::recipeRetry), page);
    retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::onControl()));
    connect(retry, &QPushButton::clicked, this, &RecipeEditorScreen::loadStock);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    return page;
}

// Builds the fixed part of the form once; the ingredient cards, their count and the cost are left
// empty here and are filled by buildRows and showCosts.
QWidget *RecipeEditorScreen::buildForm()
{
    QScrollArea *scroll = clearScrollArea(this);
    auto *outer = new QWidget(scroll);
    outer->setAutoFillBackground(false);
    auto *centre = new QHBoxLayout(outer);
    centre->setContentsMargins(InventoryStyle::kPagePadding, 8, InventoryStyle::kPagePadding, 24);
    auto *page = new QWidget(outer);
    page->setMaximumWidth(kEditorColumnWidth);
    centre->addWidget(page);
    auto *form = new QVBoxLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);

    RoundedPanel *header = editorCard(page);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 12, 16, 12);
    headerLine->addWidget(
            editorIcon(QStringLiteral("restaurant_menu"), AppTheme::control(), 28, header));
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(2);
    headerTexts->addWidget(
            caption(t(tr::recipeProductCaption), 12, AppTheme::textSecondary(), header));
    DataLabel *name = caption(m_productName, 17, AppTheme::textPrimary2(), header, true);
    name->setObjectName(QStringLiteral("recipeEditorProduct"));
    headerTexts->addWidget(name);
    headerLine->addLayout(headerTexts, 1);
    form->addWidget(header);

    auto *yieldLine = new QHBoxLayout;
    yieldLine->addWidget(
            caption(t(tr::recipeYieldQuestion), 14, AppTheme::textPrimary2(), page, true), 1);
    m_yield = numberEdit(QStringLiteral("recipeEditorYield"), page);
    m_yield->setAlignment(Qt::AlignCenter);
    m_yield->setFixedWidth(96);
    m_yield->setText(m_recipe ? m_recipe->yieldQuantity.display() : QStringLiteral("1"));
    // Connected after the first text is set. Otherwise setting it would run showCosts at once,
    // which writes to m_mayaText, and that label is made only further down.
    connect(m_yield, &QLineEdit::textChanged, this, &RecipeEditorScreen::showCosts);
    yieldLine->addWidget(m_yield);
    form->addLayout(yieldLine);
    form->addWidget(caption(t(tr::recipeYieldHint), 12, AppTheme::textSecondary(), page));

    auto *headingLine = new QHBoxLayout;
    headingLine->addWidget(
            caption(t(tr::recipeIngredients), 16, AppTheme::textPrimary2(), page, true), 1);
    m_count = caption(QString(), 14, AppTheme::textSecondary(), page, true);
    m_count->setObjectName(QStringLiteral("recipeEditorCount"));
    headingLine->addWidget(m_count);
    form->addLayout(headingLine);
    form->addWidget(caption(t(tr::recipeIngredientsHint), 12, AppTheme::textSecondary(), page));
    m_rowCards = new QVBoxLayout;
    m_rowCards->setSpacing(8);
    // Adding the layout to the form also gives it a parent widget, which buildRows asks for when
    // it makes the cards.
    form->addLayout(m_rowCards);
    QPushButton *add = makeButton(ButtonRole::secondary, QStringLiteral("recipeEditorAddLine"),
                                  t(tr::recipeAddIngredient), page);
    add->setIcon(AppIcons::named(QStringLiteral("add")).icon(InventoryStyle::onOutlined()));
    connect(add, &QPushButton::clicked, this, [this] { pickIngredient(); });
    form->addWidget(add);

    RoundedPanel *cost = editorCard(page);
    auto *costLine = new QHBoxLayout(cost);
    costLine->setContentsMargins(16, 14, 16, 14);
    costLine->addWidget(editorIcon(QStringLiteral("calculate"), AppTheme::accent(), 26, cost));
    costLine->addWidget(caption(t(tr::recipeCostLabel), 15, AppTheme::textPrimary2(), cost, true),
                        1);
    m_mayaText = caption(QString(), 20, AppTheme::textPrimary2(), cost, true);
    m_mayaText->setObjectName(QStringLiteral("recipeEditorMaya"));
    costLine->addWidget(m_mayaText);
    form->addWidget(cost);
    form->addWidget(caption(t(tr::recipeCostHint), 12, AppTheme::textSecondary(), page));

    form->addWidget(caption(t(tr::recipeNotesLabel), 14, AppTheme::textPrimary2(), page, true));
    m_notes = textEdit(QStringLiteral("recipeEditorNotes"), t(tr::recipeNotesHint),
                       InventoryStyle::kTextMax, page);
    m_notes->setText(m_recipe ? m_recipe->notes.value_or(QString()) : QString());
    form->addWidget(m_notes);
    form->addStretch();
    scroll->setWidget(outer);
    return scroll;
}

// Throws away all the cards and makes them anew from m_rows. The handlers on a card hold its
// index, so a change in the number or order of rows has to be followed by a rebuild, or a card
// would act on the wrong row.
void RecipeEditorScreen::buildRows()
{
    // takeAt only detaches the entry and leaves both the layout item and its widget to the caller,
    // so each is deleted here.
    while (QLayoutItem *item = m_rowCards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These labels were children of the cards just deleted, so the pointers have to go before
    // showCosts can walk the list.
    m_rowDetails.clear();
    QWidget *page = m_rowCards->parentWidget();
    if (m_rows.isEmpty()) {
        DataLabel *none = caption(t(tr::recipeNoIngredients), 13, AppTheme::textSecondary(), page);
        none->setObjectName(QStringLiteral("recipeEditorNoLines"));
        none->setAlignment(Qt::AlignCenter);
        m_rowCards->addWidget(none);
    }
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const IngRow &row = m_rows.at(i);
        RoundedPanel *card = editorCard(page);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(4, 4, 8, 4);
        QPushButton *item = rowButton(QStringLiteral("recipeLineItem_%1").arg(i), 52, card);
        auto *texts = new QVBoxLayout(item);
        texts->setContentsMargins(12, 6, 8, 6);
        texts->setSpacing(2);
        texts->addWidget(caption(ingredientName(row), 15, AppTheme::textPrimary2(), item, true));
        DataLabel *detail = caption(QString(), 12, AppTheme::textSecondary(), item);
        detail->setObjectName(QStringLiteral("recipeLineDetail_%1").arg(i));
        texts->addWidget(detail);
        // The labels lie over the button and would take the clicks meant for it. This has to run
        // after they have been added, since findChildren sees only what is there.
        for (QWidget *child : item->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(item, &QPushButton::clicked, this, [this, i] { pickIngredient(i); });
        line->addWidget(item, 1);
        QLineEdit *quantity = numberEdit(QStringLiteral("recipeLineQuantity_%1").arg(i), card);
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setPlaceholderText(QStringLiteral("0"));
        quantity->setFixedWidth(110);
        quantity->setText(row.quantity);
        // Typing updates the row and the cost texts without rebuilding the cards, so the field
        // keeps its focus and cursor. It is connected after setText, so filling in the stored
        // quantity doesn't count as typing.
        connect(quantity, &QLineEdit::textChanged, this, [this, i](const QString &text) {
            m_rows[i].quantity = text;
            showCosts();
        });
        line->addWidget(quantity);
        DataLabel *unit = caption(ingredientUnit(row), 13, AppTheme::textSecondary(), card);
        unit->setFixedWidth(56);
        unit->setWordWrap(false);
        // A unit too long for the column is cut with an ellipsis at the label's own width of 56
        // pixels.
        unit->setText(unit->fontMetrics().elidedText(ingredientUnit(row), Qt::ElideRight, 56));
        line->addWidget(unit);
        QToolButton *remove = makeBareIconButton(QStringLiteral("recipeLineRemove_%1").arg(i),
                                                 AppIcons::named(QStringLiteral("close")),
                                                 InventoryStyle::outColour(), 22, card);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            m_rows.removeAt(i);
            buildRows();
        });
        line->addWidget(remove);
        m_rowCards->addWidget(card);
        // Appended in row order, so the label at index i belongs to m_rows at i; showCosts relies
        // on this.
        m_rowDetails.append(detail);
    }
    m_count->setText(QString::number(m_rows.size()));
    showCosts();
}

// Rewrites each card's detail text and the total from the current rows. For a typed "0,5" and an
// item cost of 8, the detail gets the unit, 8 and 4. It runs on each keystroke in a quantity or
// the yield, and at the end of buildRows.
void RecipeEditorScreen::showCosts()
{
    for (int i = 0; i < int(m_rowDetails.size()); ++i) {
        const IngRow &row = m_rows.at(i);
        m_rowDetails.at(i)->setText(t(tr::recipeLineCost)
                                            .arg(ingredientUnit(row),
                                                 Money::format(ingredientCost(row)),
                                                 Money::format(lineAmount(row))));
    }
    m_mayaText->setText(editorMoney(maya()));
}

} // namespace velmora::pos
