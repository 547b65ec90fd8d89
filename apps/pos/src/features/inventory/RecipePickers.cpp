/*
 * Lets a product or a stock item be picked from a searchable sheet. The two pickers turn their
 * offers into rows and hand them to RecipePickerDialog, which knows nothing of products or stock
 * and answers with a row number. That number travels in a shared answer, written by the sheet when
 * a row is picked and read once the sheet has closed. The pickers then use it as an index into the
 * list they were given, so rows and offers must stay in the same order.
 */
#include "RecipePickers.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/recipe.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"

#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// Share of the height of the window behind the sheet: a window 1000 high gives a sheet of 700.
constexpr double kSheetShare = 0.7;

} // namespace

// The result handed over by the dialog is ignored; what counts is `answer`, which is still empty
// if the sheet was dismissed, so `done` then receives nullopt.
void RecipePickerDialog::open(QWidget *context, Look look, QList<IconRow> rows,
                              std::function<void(std::optional<int>)> done)
{
    // Shared between the sheet and the closing callback, so the value can be read without reaching
    // into the sheet's widget.
    auto answer = std::make_shared<std::optional<int>>();
    openAppDialog(
            [look = std::move(look), rows = std::move(rows), answer](AppDialog &dialog) {
                return new RecipePickerDialog(dialog, look, rows, answer);
            },
            context,
            [answer, done = std::move(done)](std::optional<QVariant>) {
                if (done)
                    done(*answer);
            },
            true, AppDialog::Placement::bottomSheet);
}

RecipePickerDialog::RecipePickerDialog(AppDialog &dialog, const Look &look, QList<IconRow> rows,
                                       Answer answer, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_answer(std::move(answer))
    , m_nothingOffered(look.nothingOffered)
{
    setObjectName(look.name);
    setMinimumWidth(InventoryStyle::kPickerWidth);
    // Without a parent window there is nothing to measure, and the height is left to the layout.
    if (QWidget *window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr)
        setFixedHeight(int(window->height() * kSheetShare));
    DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setIcon(AppIcons::named(look.headingIcon), AppTheme::control());
    scaffold.setTitle(look.heading);
    m_searchEdit = textEdit(look.name + QStringLiteral("_search"), look.searchHint,
                            InventoryStyle::kNameMax, this);
    m_searchEdit->addAction(
            AppIcons::named(QStringLiteral("search")).icon(AppTheme::textSecondary()),
            QLineEdit::LeadingPosition);
    scaffold.body()->addWidget(m_searchEdit);

    m_model = new IconRowsModel(this);
    m_model->setRows(std::move(rows));
    m_search = new TitleSearchModel(this);
    m_search->setSourceModel(m_model);
    m_view = new QListView(this);
    m_view->setObjectName(look.name + QStringLiteral("_list"));
    m_view->setModel(m_search);
    // No chevron: a click here picks the row and closes the sheet, it opens nothing further.
    m_view->setItemDelegate(new IconRowDelegate(look.rowIcon, false, m_view));
    m_view->setFrameShape(QFrame::NoFrame);
    // Holds because the delegate gives each row the same fixed height; a delegate with varying
    // heights would need this off.
    m_view->setUniformItemSizes(true);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    scaffold.body()->addWidget(m_view, 1);
    m_note = caption(QString(), 14, AppTheme::textSecondary(), this);
    m_note->setObjectName(look.name + QStringLiteral("_note"));
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    // List and note have the same stretch and showNote() shows one of them at a time, so the note
    // fills the space the list leaves.
    scaffold.body()->addWidget(m_note, 1);
    connect(m_searchEdit, &QLineEdit::textChanged, this, &RecipePickerDialog::setSearch);
    // The view sits on the search model, so this row counts the filtered rows, which is what
    // pickShown() expects.
    connect(m_view, &QListView::clicked, this,
            [this](const QModelIndex &index) { pickShown(index.row()); });
    showNote();
    // Put off until the event loop runs again, as the sheet is still being built here.
    QTimer::singleShot(0, m_searchEdit, [this] { m_searchEdit->setFocus(); });
}

// Serves both typing and direct calls. In a direct call setText() comes back here through
// textChanged; that inner call finds the field already equal and goes no further round.
void RecipePickerDialog::setSearch(const QString &text)
{
    if (m_searchEdit->text() != text)
        m_searchEdit->setText(text);
    m_search->setSearch(text);
    showNote();
}

// Must run after each change of the filter. An empty list has two causes with different texts: no
// row was offered at all, or rows were offered and the search matches none of them.
void RecipePickerDialog::showNote()
{
    const bool empty = m_search->rowCount() == 0;
    m_note->setText(!empty                              ? QString()
                            : m_model->rows().isEmpty() ? m_nothingOffered
                                                        : t(tr::recipeNotFound));
    m_note->setVisible(empty);
    m_view->setVisible(!empty);
}

QStringList RecipePickerDialog::shownTitles() const
{
    QStringList titles;
    for (int row = 0; row < m_search->rowCount(); ++row)
        titles << m_search->index(row, 0).data().toString();
    return titles;
}

QString RecipePickerDialog::note() const
{
    // isVisibleTo() tells whether the note would show along with the dialog, so the answer is
    // right even before the sheet is on screen. It takes a non-const pointer, hence the cast.
    return m_note->isVisibleTo(const_cast<RecipePickerDialog *>(this)) ? m_note->text() : QString();
}

// Rows outside the shown range are ignored, and so is a second pick while the sheet is closing.
// The shown row is mapped back to the offered one: with Tea, Coffee and Cola offered and "co"
// searched, shown row 1 is Cola and the answer is 2. The answer must be set before closeWith(),
// since the closing callback reads it.
void RecipePickerDialog::pickShown(int shownRow)
{
    if (shownRow < 0 || shownRow >= m_search->rowCount() || m_answer->has_value())
        return;
    *m_answer = m_search->mapToSource(m_search->index(shownRow, 0)).row();
    m_dialog.closeWith(QVariant(true));
}

void ProductPicker::open(QWidget *context, QList<ProductEntity> offered,
                         std::function<void(std::optional<ProductEntity>)> done)
{
    // Built before `offered` is moved into the callback below, one row per product in the same
    // order.
    QList<IconRow> rows;
    for (const ProductEntity &product : offered)
        rows.append({product.name(), QString()});
    RecipePickerDialog::open(
            context,
            {.name = QStringLiteral("recipeProductPicker"),
             .heading = t(tr::recipePickProduct),
             .headingIcon = QStringLiteral("restaurant_menu"),
             .rowIcon = QStringLiteral("restaurant_menu"),
             .searchHint = t(tr::recipeSearchProduct),
             .nothingOffered = t(tr::recipeNotFound)},
            std::move(rows),
            [offered = std::move(offered), done = std::move(done)](std::optional<int> picked) {
                // The index needs no range check, as it counts rows made one for one from
                // `offered`. `done` is called unchecked, so callers must pass a function.
                done(picked ? std::optional<ProductEntity>(offered.at(*picked)) : std::nullopt);
            });
}

void IngredientPicker::open(QWidget *context, QList<StockItem> offered,
                            std::function<void(std::optional<StockItem>)> done)
{
    QList<IconRow> rows;
    // The stock is the subtitle, which is shown but not searched.
    for (const StockItem &item : offered)
        rows.append({item.name, t(tr::recipeInStock).arg(item.formatStock())});
    RecipePickerDialog::open(
            context,
            {.name = QStringLiteral("recipeIngredientPicker"),
             .heading = t(tr::recipePickIngredient),
             .headingIcon = QStringLiteral("science"),
             .rowIcon = QStringLiteral("inventory_2"),
             .searchHint = t(tr::recipeSearchStock),
             .nothingOffered = t(tr::recipeNoTrackedStock)},
            std::move(rows),
            [offered = std::move(offered), done = std::move(done)](std::optional<int> picked) {
                // As in the product picker, the row number indexes `offered` directly, so no item
                // may be skipped when the rows are built.
                done(picked ? std::optional<StockItem>(offered.at(*picked)) : std::nullopt);
            });
}

} // namespace velmora::pos
