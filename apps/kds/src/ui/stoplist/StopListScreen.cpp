/*
 * Runs the stop list: loads products by search, category and kitchen, shows them as rows and sends
 * limit changes to the service. Changes of filter end in reload(), whose answer rebuilds the rows
 * through showProducts() and picks the visible page through showArea(). A limit change runs from
 * the row's signal through onEdited() or the clear button to updateLimit(), which shows the new
 * limit first and takes it back if the service refuses. m_products and the row widgets hold the
 * same limits, and showLimit() keeps the two in step.
 */
#include "ui/stoplist/StopListScreen.h"

#include "platform/async/Detached.h"
#include "core/stoplist/StopListService.h"
#include "theme/AppIcons.h"
#include "uikit/Buttons.h"
#include "uikit/PageFrame.h"
#include "ui/stoplist/StopListParts.h"
#include "ui/theme/KdsTheme.h"
#include "ui/widgets/FloatingMessage.h"
#include "ui/widgets/Spinner.h"
#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/kds.h"

#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroTask>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::kds {

using stoplist::LimitInput;
using stoplist::StopProduct;

namespace {

// Fixes just the thickness at 1 pixel; the layout stretches the line along its length.
QFrame *thinLine(QWidget *parent, Qt::Orientation orientation)
{
    auto *line = new QFrame(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::line().name()));
    return line;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::label().name()));
    return label;
}

} // namespace

// Builds the widgets and leaves their behaviour to StopListScreen, which connects to them through
// the accessors. Those created without a parent here get one when they are added to a layout, the
// stack or the scroll area.
LeftPanel::LeftPanel(QWidget *parent)
    : QWidget(parent)
    , m_search(new QLineEdit(this))
    , m_categories(
              new DropdownChip(QStringLiteral("categoryFilter"), t(tr::kdsStopCategoryHint), this))
    , m_kitchens(new DropdownChip(QStringLiteral("kitchenFilter"), t(tr::kdsStopKitchenHint), this))
    , m_area(new QStackedWidget(this))
    , m_spinner(new Spinner(36, AppTheme::primary()))
    , m_message(new QLabel)
    , m_rowsPage(new QWidget)
    , m_rows(new QVBoxLayout(m_rowsPage))
{
    setObjectName(QStringLiteral("leftPanel"));
    m_search->setObjectName(QStringLiteral("stopListSearch"));
    m_search->setPlaceholderText(t(tr::kdsStopSearchHint));
    m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::label()),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(AppTheme::kMinTouchSize);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);
    column->addWidget(m_search);
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_categories, 1);
    filters->addWidget(m_kitchens, 1);
    column->addLayout(filters);
    auto *headings = new QHBoxLayout;
    // Side margins of 16 and 8 and the stretches 3 and 2 repeat those of ProductRow, so that the
    // headings stand above their columns. Change them together.
    headings->setContentsMargins(16, 0, 8, 0);
    headings->addWidget(heading(t(tr::kdsStopProductHeading), this), 3);
    headings->addWidget(heading(t(tr::kdsStopKitchenHeading), this), 2);
    QLabel *limit = heading(t(tr::kdsStopLimitHeading), this);
    // 90 is the width of the row's limit field, and the rest leaves room for the clear button
    // beside it.
    limit->setFixedWidth(90 + AppTheme::kMinTouchSize);
    headings->addWidget(limit);
    column->addLayout(headings);
    column->addWidget(thinLine(this, Qt::Horizontal));

    auto *spinnerPage = new QWidget;
    auto *centred = new QVBoxLayout(spinnerPage);
    centred->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("listMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(m_rowsPage);
    // The page shows through.
    scroll->viewport()->setAutoFillBackground(false);
    m_rowsPage->setAutoFillBackground(false);
    // The order of adding sets the page numbers showArea() uses: 0 the spinner, 1 the message, 2
    // the rows.
    m_area->addWidget(spinnerPage);
    m_area->addWidget(m_message);
    m_area->addWidget(scroll);
    column->addWidget(m_area, 1);
}

StopListScreen::StopListScreen(Deps deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
    , m_searchTimer(m_deps.makeTimer ? m_deps.makeTimer() : std::make_unique<QtOneShotTimer>())
    , m_left(new LeftPanel(this))
    , m_divider(thinLine(this, Qt::Vertical))
    , m_right(new RightCategoriesPanel(this))
{
    setObjectName(QStringLiteral("StopListScreen"));
    const PageTopBar top = makePageTopBar(
            QStringLiteral("stopList"), t(tr::kdsStopList), [this] { m_deps.back(); }, this,
            AppTheme::pageTopBar());
    auto *refresh =
            new IconButton(QStringLiteral("stopListRefresh"),
                           AppIcons::named(QStringLiteral("refresh")), AppTheme::text(), top.bar);
    refresh->setGlyphSize(26);
    refresh->setFixedSize(AppTheme::kButtonHeight, AppTheme::kButtonHeight);
    m_back = top.back;
    m_refresh = refresh;
    top.line->addWidget(refresh);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(m_left, 3);
    body->addWidget(m_divider);
    body->addWidget(m_right, 2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top.bar);
    column->addWidget(thinLine(this, Qt::Horizontal));
    column->addLayout(body, 1);

    connect(refresh, &QToolButton::clicked, this, &StopListScreen::reload);
    // Each change of the text starts the pause anew, so a word typed quickly leads to one load
    // when the typing stops.
    connect(m_left->search(), &QLineEdit::textChanged, this,
            [this] { m_searchTimer->start(kSearchPause, [this] { reload(); }); });
    connect(m_left->categories(), &DropdownChip::chosen, this, &StopListScreen::chooseCategory);
    connect(m_right, &RightCategoriesPanel::chosen, this, &StopListScreen::chooseCategory);
    connect(m_left->kitchens(), &DropdownChip::chosen, this, [this](std::optional<QString> id) {
        m_kitchenId = std::move(id);
        reload();
    });

    // Comes after all widgets and connections are made, because reload() already reads the search
    // field and switches the page. The choices load separately, so the products need not wait for
    // them.
    layoutPanels();
    reload();
    loadChoices();
}

StopListScreen::~StopListScreen()
{
    // Edits still waiting for their pause go out now; the service outlives
    // the screen and keeps their order.
    for (ProductRow *row : std::as_const(m_rowWidgets)) {
        // The row is read rather than flushed: a flush would go through onEdited(), which updates
        // widgets and may show a message on a screen that is closing. The rows still exist here,
        // as child widgets are deleted after the destructor's body.
        const std::optional<QString> text = row->pendingEdit();
        if (!text)
            continue;
        // The same reading of the text as in onEdited(): a number sets the limit, too large a
        // number is dropped, and anything else clears the limit.
        const LimitInput input = LimitInput::parse(*text);
        if (input.kind == LimitInput::Kind::outOfRange)
            continue;
        const std::optional<qint64> limit = input.kind == LimitInput::Kind::value
                ? std::optional<qint64>(input.value)
                : std::nullopt;
        // Started detached because the screen will not be there to receive the answer.
        startDetached(m_deps.service.setLimit(row->product().id, limit), "stop limit on leaving");
    }
}

// Null when the product has no row, for example after a newer load left it out while its limit
// change was still under way.
ProductRow *StopListScreen::rowOf(const QString &productId) const
{
    for (ProductRow *row : m_rowWidgets)
        if (row->product().id == productId)
            return row;
    return nullptr;
}

// Loads with the filter as it stands now. A search pause still running is cancelled, since this
// load already takes in the typed text and a second one would repeat it. The old rows stay alive
// behind the spinner, so their waiting edits can still be handed on.
void StopListScreen::reload()
{
    m_searchTimer->cancel();
    m_loading = true;
    m_error.reset();
    showArea();
    StopListService::Filter filter{.search = m_left->search()->text(),
                                   .categoryId = m_categoryId,
                                   .kitchenId = m_kitchenId};
    QCoro::connect(m_deps.service.loadProducts(std::move(filter)), this,
                   [this](std::optional<Result<QList<StopProduct>>> answer) {
                       // m_loading stays true here, so the spinner remains until the newer load's
                       // own answer arrives.
                       if (!answer)
                           return; // a newer load answers
                       m_loading = false;
                       // A failure leaves m_products and the rows as they were, hidden behind the
                       // message; they are replaced when a later load succeeds.
                       if (answer->ok())
                           showProducts(answer->value());
                       else
                           m_error = answer->failure().message;
                       showArea();
                   });
}

// The two loads are independent, so either may arrive first or fail alone. Without an answer, the
// filter keeps just its "all" entry and the product list works on.
void StopListScreen::loadChoices()
{
    QCoro::connect(m_deps.service.loadCategories(), this,
                   [this](std::optional<QList<stoplist::Category>> categories) {
                       if (!categories)
                           return;
                       m_categories = *categories;
                       presentCategories();
                   });
    QCoro::connect(m_deps.service.loadKitchens(), this,
                   [this](std::optional<QList<stoplist::Kitchen>> kitchens) {
                       if (!kitchens)
                           return;
                       m_kitchens = *kitchens;
                       QList<QPair<QString, QString>> choices;
                       for (const stoplist::Kitchen &kitchen : m_kitchens)
                           choices.append({kitchen.id, kitchen.name});
                       // Passes the current choice along, because refilling the chip resets what
                       // it shows.
                       m_left->kitchens()->present(choices, m_kitchenId);
                   });
}

// Category can be picked in the drop-down or on the tiles, and both are refilled from m_categoryId
// so that they agree. Neither present() raises chosen, so this does not lead back into
// chooseCategory().
void StopListScreen::presentCategories()
{
    QList<QPair<QString, QString>> choices;
    for (const stoplist::Category &category : std::as_const(m_categories))
        choices.append({category.id, category.name});
    m_left->categories()->present(choices, m_categoryId);
    m_right->present(m_categories, m_categoryId);
}

void StopListScreen::chooseCategory(std::optional<QString> id)
{
    m_categoryId = std::move(id);
    presentCategories();
    reload();
}

void StopListScreen::showProducts(const QList<StopProduct> &products)
{
    // An edit typed into a row about to be replaced goes out first, and the
    // new row shows it (the answer may have been made before it arrived).
    QHash<QString, std::optional<qint64>> typed;
    // flush() runs onEdited() before it returns, so the row's product already holds the typed
    // limit when it is read on the next line. This must come before m_products is replaced,
    // because updateLimit() ignores a product that is not listed. An edit out of range has been
    // put back by then, so the old limit is what gets noted.
    for (ProductRow *row : std::as_const(m_rowWidgets))
        if (row->flush())
            typed.insert(row->product().id, row->product().stopLimit);
    qDeleteAll(m_rowWidgets);
    m_rowWidgets.clear();
    // With the rows deleted, the lines between them and the closing stretch are left. The stretch
    // has no widget, and deleting its null pointer does nothing.
    while (QLayoutItem *item = m_left->rows()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_products = products;
    // Tests for the key and not the value, because a cleared limit is noted as an empty optional.
    // If a row held 5, the user typed 3 and the answer still says 5, the new row shows 3.
    for (StopProduct &product : m_products)
        if (typed.contains(product.id))
            product = product.copyWith(typed.value(product.id));
    for (const StopProduct &product : std::as_const(m_products)) {
        // The line goes before each row but the first, so three products get two lines.
        if (!m_rowWidgets.isEmpty())
            m_left->rows()->addWidget(thinLine(m_left->rowsPage(), Qt::Horizontal));
        auto *row = new ProductRow(product, m_deps.makeTimer, m_left->rowsPage());
        connect(row, &ProductRow::edited, this, &StopListScreen::onEdited);
        connect(row, &ProductRow::clearPressed, this,
                [this](const QString &id) { updateLimit(id, std::nullopt); });
        m_left->rows()->addWidget(row);
        m_rowWidgets.append(row);
    }
    // Clearing the layout took the old stretch away; without a new one, a few rows would spread
    // over the whole height.
    m_left->rows()->addStretch();
}

// The order of the tests decides what wins: loading hides an older error or list, and an error
// hides the products kept from the last good load. The empty text appears once a load has
// succeeded with no products.
void StopListScreen::showArea()
{
    QStackedWidget *area = m_left->area();
    QLabel *message = m_left->message();
    if (m_loading) {
        area->setCurrentIndex(0);
    } else if (m_error) {
        message->setText(t(tr::kdsErrorPrefix) + *m_error);
        message->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::danger().name()));
        area->setCurrentIndex(1);
    } else if (m_products.isEmpty()) {
        message->setText(t(tr::kdsStopNothingFound));
        message->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::label().name()));
        area->setCurrentIndex(1);
    } else {
        area->setCurrentIndex(2);
    }
}

// Receives the text as typed, after the row's pause or a flush. Text that is neither a value nor
// out of range counts as no limit, so emptying the field is handled like the clear button.
void StopListScreen::onEdited(const QString &productId, const QString &text)
{
    const LimitInput input = LimitInput::parse(text);
    if (input.kind == LimitInput::Kind::outOfRange) {
        // Too large for any limit: refused here, the old value back.
        for (const StopProduct &product : std::as_const(m_products))
            if (product.id == productId)
                showLimit(productId, product.stopLimit);
        FloatingMessage::show(this, t(tr::kdsStopLimitNotSaved), AppTheme::danger());
        return;
    }
    updateLimit(productId,
                input.kind == LimitInput::Kind::value ? std::optional<qint64>(input.value)
                                                      : std::nullopt);
}

// The row changes at once, without waiting for the service. If 5 is changed to 3 and refused, the
// row shows 3 until the answer comes and then the limit named in answer.kept, along with the
// service's message.
void StopListScreen::updateLimit(const QString &productId, std::optional<qint64> limit)
{
    const bool listed =
            std::any_of(m_products.cbegin(), m_products.cend(),
                        [&productId](const StopProduct &p) { return p.id == productId; });
    // A row may report an edit for a product the current list does not hold; there would be
    // nothing to show or to put back.
    if (!listed)
        return;
    showLimit(productId, limit);
    QCoro::connect(m_deps.service.setLimit(productId, limit), this,
                   [this, productId](StopListService::LimitAnswer answer) {
                       if (answer.result.ok())
                           return;
                       // Uses the limit the service reports as kept rather than one remembered
                       // here, since other changes to the same product may have been sent in the
                       // meantime.
                       showLimit(productId, answer.kept);
                       FloatingMessage::show(this, answer.result.failure().message,
                                             AppTheme::danger());
                   });
}

// Updates the record and the row together. onEdited() puts back the limit found in m_products
// after a refused text, so a record left behind would bring an outdated number back.
void StopListScreen::showLimit(const QString &productId, std::optional<qint64> limit)
{
    for (StopProduct &product : m_products)
        if (product.id == productId)
            product = product.copyWith(limit);
    if (ProductRow *row = rowOf(productId))
        row->setProduct(row->product().copyWith(limit));
}

void StopListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
}

// Below kTilesFromWidth the tiles and the divider are hidden and the left panel gets the full
// width. The category can still be picked in the drop-down, and the hidden tiles go on being
// refilled, so they are right when the window widens again.
void StopListScreen::layoutPanels()
{
    const bool tiles = width() >= kTilesFromWidth;
    m_right->setVisible(tiles);
    m_divider->setVisible(tiles);
}

} // namespace velmora::kds
