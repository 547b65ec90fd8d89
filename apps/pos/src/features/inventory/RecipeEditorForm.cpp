/*
 * Builds the recipe editor's widgets and keeps the costs in step with what is typed. buildForm has
 * to run first, as it creates the row layout, the count and the cost label that buildRows and
 * showCosts write to. buildRows throws the line cards away and makes them again from m_rows, then
 * calls showCosts. Typing a quantity or yield calls showCosts alone, which rewrites labels and
 * leaves the input fields, their focus and their cursor untouched.
 */
#include "RecipeEditorScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "core/i18n/TranslationsProvider.h"
#include "core/orders/Money.h"
#include "core/theme/AppIcons.h"
#include "i18n/keys/recipe.h"
#include "ui/kit/Buttons.h"
#include "ui/kit/DataLabel.h"
#include "ui/theme/WidgetLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// The editor's pages: the form with its lines and cost, and the failed stock load.

using namespace InventoryWidgets;

namespace {

// The form stops growing here and stays centred: in an area 1000 wide, 120 remain free on either
// side.
constexpr int kEditorColumnWidth = 760;

// Used for the amount of maya(); the line details put plain Money::format values into their own
// pattern.
QString editorMoney(double amount)
{
    return t(tr::recipeMoney).arg(Money::format(amount));
}

// A card on the page's surface, its content laid out in `line`.
RoundedPanel *editorCard(QWidget *parent)
{
    return new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent);
}

// The parent must not be null: its pixel ratio decides how finely the icon is drawn, and that is
// fixed when the label is built.
QLabel *editorIcon(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(AppIcons::named(name).pixmap(size, colour, parent->devicePixelRatioF()));
    return icon;
}

} // namespace

// The stretches above and below keep the content in the middle. The error label starts empty and
// is kept in m_errorText, so its text can be set without building the page again.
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
    // Retrying runs the stock load again; the page itself changes nothing.
    connect(retry, &QPushButton::clicked, this, &RecipeEditorScreen::loadStock);
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    return page;
}

// Returns the scroll area with the fixed parts of the form. The line cards are not made here;
// m_rowCards stays empty until buildRows fills it.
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
    // A new recipe starts with a yield of 1. The text is set before the connection below, because
    // showCosts writes to m_mayaText, which does not exist yet at this point.
    m_yield->setText(m_recipe ? m_recipe->yieldQuantity.display() : QStringLiteral("1"));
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
    // Adding the layout to the form also lets buildRows find the page through
    // m_rowCards->parentWidget().
    form->addLayout(m_rowCards);
    QPushButton *add = makeButton(ButtonRole::secondary, QStringLiteral("recipeEditorAddLine"),
                                  t(tr::recipeAddIngredient), page);
    add->setIcon(AppIcons::named(QStringLiteral("add")).icon(InventoryStyle::onOutlined()));
    // The lambda drops the checked flag of clicked, which could otherwise be taken for a line
    // number by pickIngredient.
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
    // A new recipe and one without notes both start with an empty field.
    m_notes->setText(m_recipe ? m_recipe->notes.value_or(QString()) : QString());
    form->addWidget(m_notes);
    form->addStretch();
    // Handed over last, when the layout is complete; the scroll area then owns the widget.
    scroll->setWidget(outer);
    return scroll;
}

// Makes the cards match m_rows again. Call it after a line is added, removed or exchanged, because
// the cards show copies of the names and units.
void RecipeEditorScreen::buildRows()
{
    // takeAt gives up the layout item but does not delete its widget, so both are deleted here.
    // The "no ingredients" label goes the same way.
    while (QLayoutItem *item = m_rowCards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These labels belonged to the deleted cards, and showCosts must not reach them.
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
        // Left empty here; the showCosts call at the end fills it.
        DataLabel *detail = caption(QString(), 12, AppTheme::textSecondary(), item);
        detail->setObjectName(QStringLiteral("recipeLineDetail_%1").arg(i));
        texts->addWidget(detail);
        // The labels lie on top of the button; letting the mouse through makes the whole area act
        // as one button. This has to follow the last label, as findChildren sees just those
        // already added.
        for (QWidget *child : item->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(item, &QPushButton::clicked, this, [this, i] { pickIngredient(i); });
        line->addWidget(item, 1);
        QLineEdit *quantity = numberEdit(QStringLiteral("recipeLineQuantity_%1").arg(i), card);
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setPlaceholderText(QStringLiteral("0"));
        quantity->setFixedWidth(110);
        // Set before the connection, so building a card does not write back into m_rows or work
        // out the costs.
        quantity->setText(row.quantity);
        // Keeps the text as typed and refreshes the costs. Calling buildRows here would delete the
        // field being typed in.
        connect(quantity, &QLineEdit::textChanged, this, [this, i](const QString &text) {
            m_rows[i].quantity = text;
            showCosts();
        });
        line->addWidget(quantity);
        DataLabel *unit = caption(ingredientUnit(row), 13, AppTheme::textSecondary(), card);
        unit->setFixedWidth(56);
        unit->setWordWrap(false);
        // The fixed width lines the quantity fields up from card to card; a longer unit is cut
        // with an ellipsis, measured in the label's own font.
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
        // Appended in line order, so m_rowDetails.at(i) belongs to m_rows.at(i), as showCosts
        // expects.
        m_rowDetails.append(detail);
    }
    m_count->setText(QString::number(m_rows.size()));
    showCosts();
}

// Runs over the labels, not the lines, so a line that has no card yet is passed over. m_rowDetails
// must not be longer than m_rows.
void RecipeEditorScreen::showCosts()
{
    for (int i = 0; i < int(m_rowDetails.size()); ++i) {
        const IngRow &row = m_rows.at(i);
        // One arg call fills the three places together, so a "%2" in a unit's name would stay as
        // it is.
        m_rowDetails.at(i)->setText(t(tr::recipeLineCost)
                                            .arg(ingredientUnit(row),
                                                 Money::format(ingredientCost(row)),
                                                 Money::format(lineAmount(row))));
    }
    // Written even when there are no lines, so the figure does not keep the cost of a removed one.
    m_mayaText->setText(editorMoney(maya()));
}
