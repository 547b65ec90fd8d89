/*
 * Shows the stock categories as cards and lets them be added, edited and deleted. The screen draws
 * from the holder returned by m_sources.categories(), whose changed signal leads to showState(),
 * which picks a page and rebuilds the cards. Edits and deletes do not touch the cards themselves;
 * they end in a reload of the holder, and the new state comes back through that signal. The edit
 * dialog keeps the chosen icon and colour as its own state, collects them with the texts in
 * form(), and save() sends a create or an update. It closes on success and stays open with its
 * input on failure.
 */
#include "StockCategoriesScreen.h"

#include "InventoryStyle.h"
#include "InventoryWidgets.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockVocabulary.h"
#include "theme/AppIcons.h"
#include "platform/i18n/keys/stock.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/PullToReload.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPen>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

using namespace InventoryWidgets;

namespace {

// The box stands in only when no icon is stored at all; a stored text is returned as it is.
QString categoryIcon(const StockCategory &category)
{
    return category.iconEmoji.value_or(QStringLiteral("📦"));
}

// Gives a usable colour in any case: a stored text that parsedColour() cannot read becomes teal.
// The card's tinted square and its item count both take their colour from here.
QColor categoryColour(const StockCategory &category)
{
    return StockCategoriesScreen::parsedColour(category.color.value_or(QString()))
            .value_or(InventoryStyle::tealColour());
}

// A colour to choose: a disc of it in a ring that reads on the chip (`ring`),
// so the pale colours stand out as much as the deep ones.
QIcon swatch(const QColor &colour, const QColor &ring, int side, qreal ratio)
{
    // The pixmap is enlarged by the screen's ratio while drawing stays in logical units: side 28
    // at ratio 2 is 56 pixels wide, yet the coordinates below still run to 28.
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ring, 2.5));
    painter.setBrush(colour);
    // The inset of 2 leaves room for the ring, whose pen of 2.5 is centred on the edge and reaches
    // 1.25 outwards; without it the ring would be cut off at the sides.
    painter.drawEllipse(QRectF(2, 2, side - 4, side - 4));
    return QIcon(picture);
}

} // namespace

// The order matters to the edit dialog, which pairs its icon chips with these entries by index;
// the colours work the same way.
const QStringList &StockCategoriesScreen::iconChoices()
{
    return StockVocabulary::categoryIcons();
}

const QStringList &StockCategoriesScreen::colourChoices()
{
    return StockVocabulary::categoryColours();
}

// Gives nullopt for a text that StockVocabulary cannot read, leaving the fallback to the caller.
// fromRgb() drops any alpha, so the result is opaque.
std::optional<QColor> StockCategoriesScreen::parsedColour(const QString &stored)
{
    const std::optional<QRgb> rgb = StockVocabulary::colourOf(stored);
    return rgb ? std::optional<QColor>(QColor::fromRgb(*rgb)) : std::nullopt;
}

// The sentence about remaining items is added only for a category that has some: 3 items add it
// with the number 3, 0 items leave the question alone. Each sentence is filled in before they are
// joined, so a category name that contains "%1" is not replaced by the count.
QString StockCategoriesScreen::deleteQuestion(const StockCategory &category)
{
    QString text = t(tr::stockDeleteCategoryQuestion).arg(category.name);
    if (category.productCount > 0)
        text += t(tr::stockDeleteCategoryRemaining).arg(category.productCount);
    return text;
}

// Builds the four pages once; later only showState() switches between them and only the cards are
// made anew. The reload handlers read m_categories when they are triggered, which is why they can
// be connected before it is set near the end.
StockCategoriesScreen::StockCategoriesScreen(InventorySources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("stockCategoriesScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top = makePageTopBar(QStringLiteral("stockCategories"),
                                          t(tr::stockCategoriesTitle), m_sources.back, this);
    QPushButton *add = makeButton(ButtonRole::primary, QStringLiteral("stockCategoriesNew"),
                                  t(tr::stockNewCategory), top.bar);
    add->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    top.line->addWidget(add);
    column->addWidget(top.bar);

    auto *body = new QWidget(this);
    // LoadStates is created on `body`, so the body must exist before any page is registered.
    m_pages.emplace(body);
    m_pages->setPage(LoadStates::State::loading, makeLoadingPage(QString(), body, QSize(200, 0)));

    m_error = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(m_error);
    errorColumn->addStretch();
    m_errorText = caption(QString(), 14, AppTheme::textPrimary2(), m_error);
    m_errorText->setObjectName(QStringLiteral("stockCategoriesError"));
    m_errorText->setAlignment(Qt::AlignHCenter);
    errorColumn->addWidget(m_errorText);
    QPushButton *retry = makeButton(ButtonRole::primary, QStringLiteral("stockCategoriesRetry"),
                                    t(tr::stockRetry), m_error);
    connect(retry, &QPushButton::clicked, this, [this] { m_categories->reload(); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    m_pages->setPage(LoadStates::State::failed, m_error);

    m_empty = new QWidget(body);
    m_empty->setObjectName(QStringLiteral("stockCategoriesEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    DataLabel *emptyTitle =
            caption(t(tr::stockNoCategoriesTitle), 18, AppTheme::textPrimary2(), m_empty, true);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    DataLabel *emptyText =
            caption(t(tr::stockNoCategoriesText), 13, AppTheme::textSecondary(), m_empty);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText);
    QPushButton *first = makeButton(ButtonRole::primary, QStringLiteral("stockCategoriesFirst"),
                                    t(tr::stockFirstCategory), m_empty);
    connect(first, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    emptyColumn->addWidget(first, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_pages->setPage(LoadStates::State::empty, m_empty);

    auto *scroll = new QScrollArea(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    m_rows = new QVBoxLayout(page);
    m_rows->setContentsMargins(InventoryStyle::kPagePadding, 12, InventoryStyle::kPagePadding, 24);
    m_rows->setSpacing(10);
    scroll->setWidget(page);
    // The scroll area is the page, not the widget inside it, because the pull gesture below is
    // attached to the scroll area as well.
    m_listPage = scroll;
    m_pages->setPage(LoadStates::State::content, m_listPage);
    m_pull = new PullToReload(scroll);
    connect(m_pull, &PullToReload::reloadRequested, this, [this] { m_categories->reload(); });
    column->addWidget(body, 1);

    // Has to precede the connection and the first showState(), which both use the holder. The
    // member keeps a share in it for as long as the screen lives.
    m_categories = m_sources.categories();
    connect(m_categories.get(), &InventoryListHolderBase::changed, this, [this] {
        // Any change ends a running pull, whether the reload brought rows or an error.
        m_pull->finished();
        showState();
    });
    // The holder may already have a state that will not be announced again, so the first page is
    // chosen without waiting for a signal.
    showState();
}

// The order of the checks decides the page. An error wins even over a value that is present,
// loading is shown only while there is neither, and an empty list has its own page. Just the last
// case rebuilds the cards; the others return early and leave the old ones in place behind their
// page.
void StockCategoriesScreen::showState()
{
    const Loadable<QList<StockCategory>> &state = m_categories->state();
    if (state.hasError()) {
        m_errorText->setText(t(tr::stockLoadFailed).arg(state.error));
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
    // takeAt() hands over the layout item but not its widget, so both are deleted. The stretch at
    // the end has no widget, and deleting null does nothing. Deleting a frame takes the card and
    // its contents along.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *page = m_rows->parentWidget();
    for (const StockCategory &category : state.value) {
        const QColor colour = categoryColour(category);
        QPushButton *card = rowButton(QStringLiteral("stockCategoryRow_") + category.id, 72, page);
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(12, 10, 8, 10);
        auto *square = new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.18), QColor(),
                                        10, card);
        square->setFixedSize(44, 44);
        auto *squareLine = new QHBoxLayout(square);
        squareLine->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(square);
        icon->setObjectName(QStringLiteral("stockCategoryEmoji_") + category.id);
        icon->setPixmap(emojiPicture(categoryIcon(category), 20, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        squareLine->addWidget(icon);
        line->addWidget(square);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(caption(category.name, 15, AppTheme::textPrimary2(), card, true));
        // Both a missing and an empty description leave the line out, so the name and the count
        // move together.
        if (category.description && !category.description->isEmpty()) {
            DataLabel *description =
                    caption(*category.description, 12, AppTheme::textSecondary(), card);
            description->setWordWrap(false);
            texts->addWidget(description);
        }
        texts->addWidget(caption(t(tr::stockItemCount).arg(category.productCount), 12,
                                 AppTheme::signalText(colour), card, true));
        line->addLayout(texts, 1);
        // Makes the labels and the square let clicks through to the card. It must run before the
        // delete button is created: a button caught by this loop would no longer react, and a
        // press on it would open the editor.
        for (QWidget *child : card->findChildren<QWidget *>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        QToolButton *del = makeBareIconButton(QStringLiteral("stockCategoryDelete_") + category.id,
                                              AppIcons::named(QStringLiteral("delete_outline")),
                                              InventoryStyle::outColour(), 22, card);
        del->setToolTip(t(tr::stockDelete));
        // The category is captured by value, since the list it comes from can be replaced by a
        // reload while the card is still there.
        connect(del, &QToolButton::clicked, this, [this, category] { confirmDelete(category); });
        line->addWidget(del);
        connect(card, &QPushButton::clicked, this, [this, category] { openEditor(category); });
        // The frame draws the outline around the card, and its margin of 1 keeps the card from
        // covering that edge.
        auto *frame = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, page);
        auto *frameLine = new QHBoxLayout(frame);
        frameLine->setContentsMargins(1, 1, 1, 1);
        card->setParent(frame);
        frameLine->addWidget(card);
        m_rows->addWidget(frame);
    }
    // Keeps a short list at the top of the page. The clearing loop above removes it along with the
    // cards, so stretches do not pile up.
    m_rows->addStretch();
    m_pages->show(LoadStates::State::content);
}

// Without a category the dialog creates one, otherwise it edits the one given. The list is
// reloaded however the dialog was closed: saving and cancelling both close it with nullopt, so the
// callback cannot tell them apart.
void StockCategoriesScreen::openEditor(std::optional<StockCategory> category)
{
    openAppDialog(
            [this, category](AppDialog &dialog) -> QWidget * {
                return new StockCategoryEditDialog(dialog, m_sources, category);
            },
            this, [this](std::optional<QVariant>) { m_categories->reload(); });
}

// Asks first and deletes only on an explicit yes. Dismissing the dialog gives no value, which
// counts as a no.
void StockCategoriesScreen::confirmDelete(const StockCategory &category)
{
    // Worded here and captured as text, so the dialog's content does not depend on the category.
    const QString question = deleteQuestion(category);
    openAppDialogOf<bool>(
            [question](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("stockCategoryDeleteConfirm"));
                content->setMinimumWidth(420);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::stockDeleteCategoryTitle));
                auto *body = new DataLabel(question, content);
                body->setObjectName(QStringLiteral("stockCategoryDeleteText"));
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("stockCategoryDeleteNo"),
                                          t(tr::stockCancel), QVariant(false));
                scaffold.addClosingAction(ButtonRole::destructive,
                                          QStringLiteral("stockCategoryDeleteYes"),
                                          t(tr::stockDelete), QVariant(true));
                return content;
            },
            this,
            [this, category](std::optional<bool> yes) {
                if (yes.value_or(false))
                    remove(category);
            });
}

// The card stays until the reload after a successful delete; a failure only shows its message and
// leaves the list untouched. With this screen as the context, the callback is not run if the
// screen is gone by the time the reply arrives.
void StockCategoriesScreen::remove(const StockCategory &category)
{
    QCoro::connect(m_sources.service.deleteStockCategory(category.id), this,
                   [this](Result<> removed) {
                       if (!removed) {
                           errorToast(this, t(tr::stockErrorText).arg(removed.failure().message));
                           return;
                       }
                       m_categories->reload();
                       // This callback is optional, so it is checked before the call.
                       if (m_sources.invalidateStockList)
                           m_sources.invalidateStockList();
                       successToast(this, t(tr::stockDeleted));
                   });
}

// The starting icon and colour are read from m_category, as the parameter has been moved from by
// then, so m_category must be declared before both in the class. A new category starts with the
// first choice of each. An existing one without an icon starts with the box, and that is what gets
// sent unless another icon is chosen.
StockCategoryEditDialog::StockCategoryEditDialog(AppDialog &dialog, const InventorySources &sources,
                                                 std::optional<StockCategory> category,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_category(std::move(category))
    , m_icon(m_category ? categoryIcon(*m_category)
                        : StockCategoriesScreen::iconChoices().constFirst())
    , m_colour(m_category && m_category->color
                       ? *m_category->color
                       : StockCategoriesScreen::colourChoices().constFirst())
{
    setObjectName(QStringLiteral("stockCategoryEditDialog"));
    setMaximumWidth(InventoryStyle::kCategoryDialogWidth);
    DialogScaffold scaffold(*this, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setTitle(m_category ? t(tr::stockEditCategoryTitle) : t(tr::stockNewCategoryTitle));
    m_name = textEdit(QStringLiteral("stockCategoryName"), t(tr::stockNameHint),
                      InventoryStyle::kNameMax, this);
    m_description = textEdit(QStringLiteral("stockCategoryDescription"), QString(),
                             InventoryStyle::kTextMax, this);
    if (m_category) {
        m_name->setText(m_category->name);
        m_description->setText(m_category->description.value_or(QString()));
    }
    scaffold.body()->addWidget(labelled(t(tr::stockNameField), m_name, this));
    scaffold.body()->addWidget(labelled(t(tr::stockDescriptionField), m_description, this));
    scaffold.body()->addWidget(caption(t(tr::stockIcon), 13, AppTheme::textPrimary2(), this, true));
    auto *icons = new QGridLayout;
    icons->setSpacing(6);
    // Buttons are appended in the order of iconChoices(), and showChoices() relies on equal
    // indexes in the two lists.
    for (int i = 0; i < int(StockCategoriesScreen::iconChoices().size()); ++i) {
        const QString icon = StockCategoriesScreen::iconChoices().at(i);
        QPushButton *button =
                makeChip(QStringLiteral("stockCategoryIcon_%1").arg(i), QString(), this);
        button->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        // The chip has no text of its own, so the emoji is given as its accessible name.
        button->setAccessibleName(icon);
        auto *picture = new QLabel(button);
        picture->setPixmap(emojiPicture(icon, 20, devicePixelRatioF()));
        picture->setAlignment(Qt::AlignCenter);
        // The label covers the chip, so it has to let clicks through to the button.
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *pictureLine = new QHBoxLayout(button);
        pictureLine->setContentsMargins(0, 0, 0, 0);
        pictureLine->addWidget(picture);
        connect(button, &QPushButton::clicked, this, [this, icon] { chooseIcon(icon); });
        // Eight chips to a row: index 9 lands in row 1, column 1, counted from 0.
        icons->addWidget(button, i / 8, i % 8);
        m_iconButtons.append(button);
    }
    scaffold.body()->addLayout(icons);
    scaffold.body()->addWidget(
            caption(t(tr::stockColour), 13, AppTheme::textPrimary2(), this, true));
    auto *colours = new QHBoxLayout;
    for (int i = 0; i < int(StockCategoriesScreen::colourChoices().size()); ++i) {
        const QString colour = StockCategoriesScreen::colourChoices().at(i);
        QPushButton *button =
                makeChip(QStringLiteral("stockCategoryColour_%1").arg(i), QString(), this);
        button->setFixedSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        button->setIconSize(QSize(28, 28));
        connect(button, &QPushButton::clicked, this, [this, colour] { chooseColour(colour); });
        colours->addWidget(button);
        m_colourButtons.append(button);
    }
    colours->addStretch();
    scaffold.body()->addLayout(colours);
    scaffold.actions()->addStretch();
    m_cancel =
            scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("stockCategoryCancel"),
                                      t(tr::stockCancel), std::nullopt);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("stockCategorySave"),
                                t(tr::stockSaveShort));
    connect(m_save, &QPushButton::clicked, this, &StockCategoryEditDialog::save);
    // Needs both sets of chips to exist. It also draws the colour swatches, so without this first
    // call the colour chips would be blank.
    showChoices();
    // Waits for the event loop, as the dialog is not yet on screen while it is being built.
    QTimer::singleShot(0, m_name, [this] { m_name->setFocus(); });
}

void StockCategoryEditDialog::chooseIcon(const QString &icon)
{
    m_icon = icon;
    showChoices();
}

void StockCategoryEditDialog::chooseColour(const QString &colour)
{
    m_colour = colour;
    showChoices();
}

// Redraws all chips from m_icon and m_colour, so the previous choice is cleared without being
// remembered. The match is on the exact text: a stored icon or colour that is not among the
// choices marks no chip, but stays in its member and is sent back unchanged on save.
void StockCategoryEditDialog::showChoices()
{
    for (int i = 0; i < int(m_iconButtons.size()); ++i)
        setChipChosen(m_iconButtons.at(i), StockCategoriesScreen::iconChoices().at(i) == m_icon);
    for (int i = 0; i < int(m_colourButtons.size()); ++i) {
        const QString colour = StockCategoriesScreen::colourChoices().at(i);
        const bool chosen = colour == m_colour;
        setChipChosen(m_colourButtons.at(i), chosen);
        // A chosen chip is filled: its ring takes the colour that reads on the fill.
        m_colourButtons.at(i)->setIcon(swatch(
                StockCategoriesScreen::parsedColour(colour).value_or(InventoryStyle::tealColour()),
                chosen ? AppTheme::onControl() : InventoryStyle::onOutlined(), 28,
                devicePixelRatioF()));
    }
}

// Names and descriptions lose blanks at both ends, so a name made only of blanks comes out empty
// and save() turns it down.
StockCategoryForm StockCategoryEditDialog::form() const
{
    return StockCategoryForm{m_name->text().trimmed(), m_description->text().trimmed(), m_icon,
                             m_colour};
}

// Checks the name, locks the buttons, then sends an update or a create depending on whether the
// dialog was opened with a category. On success m_saving stays set, so nothing more is sent while
// the dialog closes.
void StockCategoryEditDialog::save()
{
    if (m_saving)
        return;
    // Read once, so the check, the key and the request all work on the same input even if the
    // fields change while it is being sent.
    const StockCategoryForm sent = form();
    if (sent.name.isEmpty()) {
        TopToast::showSnack(this, SnackBar{.content = t(tr::stockNameRequired)});
        return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    m_cancel->setEnabled(false);
    m_save->setText(t(tr::stockSavingShort));
    // Shared by both requests: it unlocks the dialog with the input kept, so the user can try
    // again. It is captured by value in the callbacks, as they run after save() has returned.
    const auto failed = [this](const Failure &failure) {
        m_saving = false;
        m_save->setEnabled(true);
        m_cancel->setEnabled(true);
        m_save->setText(t(tr::stockSaveShort));
        // A refused request is finished, so the next attempt gets a new key even with the same
        // input. After any other failure the key is kept, because the request may have been
        // carried out without the reply arriving.
        if (failure.kind == FailureKind::refused)
            m_key.clear();
        TopToast::showSnack(this, SnackBar{.content = t(tr::stockErrorText).arg(failure.message)});
    };
    if (m_category) {
        QCoro::connect(m_sources.service.updateStockCategory(m_category->id, sent), this,
                       [this, failed](Result<> done) {
                           if (done)
                               m_dialog.closeWith(std::nullopt);
                           else
                               failed(done.failure());
                       });
        return;
    }
    // The body serves as the fingerprint of the input: two attempts count as the same request only
    // if their bodies are equal.
    const QByteArray body = InventoryService::categoryCreateBody(sent);
    // Repeating an unchanged create reuses its key, which lets the receiver recognise it as the
    // same request. If saving "Drinks" fails for lack of a reply and is pressed again, the same
    // key goes out; after a change to "Cold drinks" the body differs and a new key is made. Key
    // and body are always set together.
    if (m_key.isEmpty() || body != m_keyBody) {
        // Without a key source the key stays empty, and the create is sent with that.
        m_key = m_sources.newIdempotencyKey ? m_sources.newIdempotencyKey() : QString();
        m_keyBody = body;
    }
    // The created category in the result is not used; the screen reloads its list when the dialog
    // closes.
    QCoro::connect(m_sources.service.createStockCategory(sent, m_key), this,
                   [this, failed](Result<StockCategory> done) {
                       if (done)
                           m_dialog.closeWith(std::nullopt);
                       else
                           failed(done.failure());
                   });
}

} // namespace velmora::pos
