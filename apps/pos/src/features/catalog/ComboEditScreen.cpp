/*
 * Builds the full-window combo editor and carries its edits to the repository. The constructor
 * copies the stored combo into m_categoryId, m_selection and m_active, builds both halves, then
 * runs the refresh methods that put this state on screen. Name, price, description and picture
 * address live in their widgets until save() collects them with the other three into one form. The
 * category and product feeds signal changes, and each signal redraws its own area from the feed's
 * state. Two flags, m_saving and m_uploading, decide which buttons work, and repository results
 * come back as callbacks that close the dialog or show an error.
 */
#include "ComboEditScreen.h"

#include "CatalogEditorParts.h"
#include "ComboCategoryEditDialog.h"
#include "ComboChecklist.h"
#include "ComboTexts.h"
#include "PicturePicker.h"

#include "core/auth/AuthService.h"
#include "core/catalog/CatalogEditorInput.h"
#include "core/catalog/CatalogFeeds.h"
#include "core/catalog/CatalogRepository.h"
#include "core/catalog/ComboCategoriesFeed.h"
#include "core/catalog/ComboRepository.h"
#include "core/catalog/PictureFileUpload.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/BusyButton.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/DialogScaffold.h"
#include "uikit/NetworkImage.h"
#include "uikit/PageFrame.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The name of a label above a field.
QWidget *comboLabelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new DataLabel(label, holder);
    // The caption's name is derived from the field's, so the field needs its object name before it
    // comes here: "comboEditName" gives "comboEditNameLabel".
    caption->setObjectName(field->objectName() + QStringLiteral("Label"));
    setTextStyle(caption, 13, QFont::DemiBold);
    setTextColor(caption, AppTheme::textSecondary());
    column->addWidget(caption);
    // The field moves from its first parent into the holder, so callers place only the returned
    // holder in their layout.
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

// A card that flips the active flag wherever it is pressed.
class ActiveCard : public RoundedPanel
{
public:
    ActiveCard(std::function<void()> flip, QWidget *parent)
        : RoundedPanel(QColor(), QColor(), 12, parent)
        , m_flip(std::move(flip))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. The check lets a user cancel by dragging off the card before letting go.
        if (rect().contains(event->position().toPoint()))
            m_flip();
    }

private:
    // Called without a check, so it must hold a function; an empty std::function would throw on
    // the first press.
    std::function<void()> m_flip;
};

} // namespace

// Borrows rather than owns: the feeds, the repository and `auth` are held by reference and must
// outlive every page that uses the result. The tenant is read from the auth state at each call,
// not fixed when the page opens. The category callback keeps its own copy of `services` and passes
// nullopt, as there is no existing category to edit.
ComboEditorSources liveComboEditorSources(SellingScreenData &data,
                                          const CatalogEditorServices &services)
{
    return {liveCatalogEditorSources(data, services.catalog, services.pictures,
                                     services.pictureLoader),
            services.combos(),
            data.activeComboCategories(),
            data.allProducts(),
            [&auth = services.auth] { return auth.state().tenantId; },
            [&data, services](QWidget *context) {
                ComboCategoryEditDialog::show(context, data, services, std::nullopt);
            }};
}

// The order matters here. The state taken from `combo` must be in place before buildLeft() and the
// refresh methods read it, and both halves must exist before the first refresh, because those
// methods use the widgets without null checks; only m_delete may be missing.
ComboEditScreen::ComboEditScreen(AppDialog &dialog, ComboEditorSources sources,
                                 std::optional<ComboEntity> combo,
                                 std::optional<QString> preselectedCategory, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(std::move(sources))
    , m_combo(std::move(combo))
{
    setObjectName(QStringLiteral("comboEdit"));
    if (m_combo) {
        // The combo's own group wins over the preselected one. With a stored group "g1" and a
        // preselected "g2" the page starts on "g1"; a combo without a group starts on "g2".
        m_categoryId = m_combo->categoryId() ? m_combo->categoryId() : preselectedCategory;
        m_selection = ComboSelection::fromItems(parseComboItems(m_combo->itemsJson()));
        m_active = m_combo->isActive();
    } else {
        m_categoryId = preselectedCategory;
    }
    // A plain child widget shows its parent's ground. Filling from the palette's Window colour
    // makes the page paint its own.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, AppTheme::pageBg());
    setPalette(ground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The title bar.
    const PageTopBar top = makePageTopBar(
            QStringLiteral("comboEdit"),
            m_combo ? t(tr::catComboEditScreen) : t(tr::catComboNewScreen),
            [this] { m_dialog.closeWith(std::nullopt); }, this, {.ground = AppTheme::surface()});
    QWidget *bar = top.bar;
    QHBoxLayout *barRow = top.line;
    // A new combo has nothing to delete, so m_delete stays null for it and refreshActions() has to
    // check the pointer.
    if (m_combo) {
        m_delete = makeBareIconButton(QStringLiteral("comboEditDelete"),
                                      AppIcons::named(QStringLiteral("delete_outline")),
                                      AppTheme::signalText(AppTheme::color(Semantic::danger)), 24,
                                      bar);
        m_delete->setToolTip(t(tr::commonDelete));
        connect(m_delete, &QToolButton::clicked, this, [this] {
            if (!m_saving)
                remove();
        });
        barRow->addWidget(m_delete);
    }
    column->addWidget(bar);

    auto *halves = new QHBoxLayout;
    halves->setContentsMargins(16, 16, 16, 16);
    halves->setSpacing(16);
    halves->addWidget(buildLeft(), 1);
    halves->addWidget(buildRight(), 1);
    column->addLayout(halves, 1);

    // Later changes in either feed redraw only their own area. The explicit calls below are still
    // needed, because data loaded before this page opened sends no new signal for it.
    connect(&m_sources.activeCategories, &Observable::changed, this,
            [this] { refreshCategories(); });
    connect(&m_sources.products, &Observable::changed, this, [this] { refreshProducts(); });
    refreshCategories();
    refreshProducts();
    refreshActive();
    refreshBadge();
    refreshActions();
}

// Builds the scrolling form and stores the widgets that other methods read or change. It shows no
// category page itself; refreshCategories() picks one of the four once the constructor is done
// building.
QWidget *ComboEditScreen::buildLeft()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("comboEditLeft"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *page = new QWidget(scroll);
    auto *fields = new QVBoxLayout(page);
    fields->setContentsMargins(0, 0, 8, 0);
    fields->setSpacing(10);
    const QColor accent = AppTheme::color(Semantic::combo);
    const QColor danger = AppTheme::color(Semantic::danger);

    // The combo category.
    auto *categoryHolder = new QWidget(page);
    // LoadStates needs its holder widget, which exists only now, hence the optional that is filled
    // here. Using m_categoryArea before this line would read an empty optional.
    m_categoryArea.emplace(categoryHolder);
    QWidget *categoryLoading = comboBusyMark(categoryHolder);
    m_categoryError = new DataLabel(categoryHolder);
    m_categoryError->setObjectName(QStringLiteral("comboEditCategoryError"));
    m_categoryError->setWordWrap(true);
    setTextColor(m_categoryError, AppTheme::signalText(danger));
    m_categoryNone = new RoundedPanel(AppTheme::mix(AppTheme::surface(), accent, 0.10), QColor(),
                                      10, categoryHolder);
    m_categoryNone->setObjectName(QStringLiteral("comboEditNoCategory"));
    auto *noneRow = new QHBoxLayout(m_categoryNone);
    noneRow->setContentsMargins(12, 8, 8, 8);
    auto *info = new QLabel(m_categoryNone);
    info->setPixmap(AppIcons::named(QStringLiteral("info_outline"))
                            .pixmap(20, AppTheme::signalText(accent), devicePixelRatioF()));
    noneRow->addWidget(info);
    auto *noneText = new QLabel(ComboText::noCategories(), m_categoryNone);
    noneText->setWordWrap(true);
    noneRow->addWidget(noneText, 1);
    QPushButton *create = makeButton(ButtonRole::text, QStringLiteral("comboEditCreateCategory"),
                                     ComboText::createCategory(), m_categoryNone);
    // The callback is optional, and without one the button does nothing. It hands no id back, so a
    // new category reaches the picker only when the feed signals a change, and m_categoryId stays
    // as it was until the user picks an entry.
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_sources.newCategory)
            m_sources.newCategory(this);
    });
    noneRow->addWidget(create);
    m_categoryPicker = new QWidget(categoryHolder);
    auto *pickerRow = new QHBoxLayout(m_categoryPicker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    m_category = new QComboBox(m_categoryPicker);
    m_category->setObjectName(QStringLiteral("comboEditCategory"));
    m_category->setMinimumHeight(AppTheme::kMinTouchSize);
    // QComboBox::activated fires only for a choice by the user. With currentIndexChanged, the
    // clear() and refill in refreshCategories() would also land here and could overwrite
    // m_categoryId with an entry nobody chose.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QString id = m_category->itemData(index).toString();
        if (!id.isEmpty())
            m_categoryId = id;
    });
    pickerRow->addWidget(comboLabelled(ComboText::categoryLabel(), m_category, m_categoryPicker),
                         1);
    QToolButton *plus = makeBareIconButton(QStringLiteral("comboEditNewCategory"),
                                           AppIcons::named(QStringLiteral("add")),
                                           AppTheme::signalText(accent), 24, m_categoryPicker);
    plus->setToolTip(ComboText::newCategoryTip());
    connect(plus, &QToolButton::clicked, this, [this] {
        if (m_sources.newCategory)
            m_sources.newCategory(this);
    });
    pickerRow->addWidget(plus, 0, Qt::AlignBottom);
    m_categoryArea->setPage(LoadStates::State::loading, categoryLoading);
    m_categoryArea->setPage(LoadStates::State::failed, m_categoryError);
    m_categoryArea->setPage(LoadStates::State::empty, m_categoryNone);
    m_categoryArea->setPage(LoadStates::State::content, m_categoryPicker);
    fields->addWidget(categoryHolder);

    // The picture.
    const QColor tileFill = AppTheme::mix(AppTheme::surface(), accent, 0.10);
    const QColor sign = AppTheme::withContrast(accent, AppTheme::textPrimary2(), {tileFill}, 4.5);
    // The tile doubles as the store for the picture address: uploads and removal change it, and
    // save() reads it back. Removing a picture therefore alters nothing stored until the user
    // saves.
    m_tile = new ImagePickerTile(QStringLiteral("comboEditImage"),
                                 {.height = 160, .fill = tileFill, .sign = sign, .broken = sign},
                                 m_sources.catalog.pictures, page);
    m_tile->setLabel(ComboText::addPicture());
    // A combo without a picture and a new combo both start with an empty address.
    m_tile->setAddress(m_combo ? m_combo->imageUrl().value_or(QString()) : QString());
    m_tile->setRemovable(true);
    connect(m_tile, &ImagePickerTile::clicked, this, [this] { pickPicture(); });
    connect(m_tile, &ImagePickerTile::removeRequested, this,
            [this] { m_tile->setAddress(QString()); });
    fields->addWidget(m_tile);

    m_name = new QLineEdit(m_combo ? m_combo->name() : QString(), page);
    m_name->setObjectName(QStringLiteral("comboEditName"));
    m_name->setMinimumHeight(AppTheme::kMinTouchSize);
    m_name->setPlaceholderText(t(tr::catHintComboName));
    fields->addWidget(comboLabelled(t(tr::catFieldNameRequired), m_name, page));

    m_price = new QLineEdit(m_combo ? priceFieldText(m_combo->price()) : QString(), page);
    m_price->setObjectName(QStringLiteral("comboEditPrice"));
    m_price->setMinimumHeight(AppTheme::kMinTouchSize);
    m_price->setPlaceholderText(t(tr::catHintComboPrice));
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields->addWidget(comboLabelled(t(tr::catFieldComboPriceRequired), m_price, page));

    m_description = new QPlainTextEdit(
            m_combo ? m_combo->description().value_or(QString()) : QString(), page);
    m_description->setObjectName(QStringLiteral("comboEditDescription"));
    // Room for two lines of text plus 24 pixels for frame and margins: with a line spacing of 17
    // the field is 2 * 17 + 24 = 58 pixels high. Longer text scrolls inside it.
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 24);
    fields->addWidget(comboLabelled(t(tr::catFieldDescription), m_description, page));

    // The card only toggles the switch; the switch's toggled signal then updates m_active and the
    // texts. Both ways of flipping the flag thus end in one handler. The card is made before its
    // switch, hence the null check.
    m_activeCard = new ActiveCard(
            [this] {
                if (m_activeSwitch)
                    m_activeSwitch->toggle();
            },
            page);
    m_activeCard->setObjectName(QStringLiteral("comboEditActiveCard"));
    auto *cardRow = new QHBoxLayout(m_activeCard);
    cardRow->setContentsMargins(12, 10, 12, 10);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m_activeTitle = new QLabel(m_activeCard);
    setTextStyle(m_activeTitle, 14, QFont::DemiBold);
    m_activeSubtitle = new QLabel(m_activeCard);
    m_activeSubtitle->setWordWrap(true);
    setTextStyle(m_activeSubtitle, 12);
    setTextColor(m_activeSubtitle, AppTheme::textSecondary());
    cardTexts->addWidget(m_activeTitle);
    cardTexts->addWidget(m_activeSubtitle);
    cardRow->addLayout(cardTexts, 1);
    m_activeSwitch = new ToggleSwitch(m_activeCard);
    m_activeSwitch->setObjectName(QStringLiteral("comboEditActive"));
    // Set before the signal is connected, so filling in the stored flag does not run the handler.
    // The constructor calls refreshActive() for the first drawing.
    m_activeSwitch->setChecked(m_active);
    connect(m_activeSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_active = on;
        refreshActive();
    });
    cardRow->addWidget(m_activeSwitch);
    fields->addWidget(m_activeCard);

    m_errorBox =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), danger, 0.10), QColor(), 10, page);
    m_errorBox->setObjectName(QStringLiteral("comboEditErrorBox"));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    auto *glyph = new QLabel(m_errorBox);
    glyph->setPixmap(AppIcons::named(QStringLiteral("error_outline"))
                             .pixmap(20, danger, devicePixelRatioF()));
    // Aligned to the top so the sign stays beside the first line when a long message wraps.
    errorRow->addWidget(glyph, 0, Qt::AlignTop);
    m_error = new DataLabel(m_errorBox);
    m_error->setObjectName(QStringLiteral("comboEditError"));
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::signalText(danger));
    errorRow->addWidget(m_error, 1);
    // Hidden until setError() receives a text; errorText() relies on this to tell an active
    // message from none.
    m_errorBox->hide();
    fields->addWidget(m_errorBox);

    auto *actions = new QHBoxLayout;
    m_cancel = makeButton(ButtonRole::secondary, QStringLiteral("comboEditCancel"),
                          t(tr::commonCancelShort), page);
    // An explicit false, unlike the back button's nullopt, so the caller can tell the two ways of
    // leaving apart.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(QVariant(false)); });
    m_save = makeButton(ButtonRole::primary, QStringLiteral("comboEditSave"), t(tr::commonSave),
                        page);
    m_save->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    // Checks both flags itself instead of relying only on the disabled look, so a second save
    // cannot start during a running one, nor a save during an upload.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_saving && !m_uploading)
            save();
    });
    // The stretch factors share the width 1 to 2: of 300 free pixels Cancel gets about 100 and
    // Save about 200.
    actions->addWidget(m_cancel, 1);
    actions->addWidget(m_save, 2);
    fields->addLayout(actions);
    fields->addStretch();
    scroll->setWidget(page);
    return scroll;
}

// Builds the component list. Clicks on a row and the model's own toggled signal both end in
// toggle(), which keeps m_selection, the badge and the rows in step.
QWidget *ComboEditScreen::buildRight()
{
    auto *panel = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, this);
    panel->setObjectName(QStringLiteral("comboEditContents"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    auto *icon = new QLabel(panel);
    icon->setPixmap(AppIcons::named(QStringLiteral("menu"))
                            .pixmap(20, AppTheme::textPrimary2(), devicePixelRatioF()));
    header->addWidget(icon);
    auto *title = new QLabel(t(tr::catComboContentsTitle), panel);
    setTextStyle(title, 16, QFont::Bold);
    header->addWidget(title, 1);
    m_badge = new QLabel(panel);
    m_badge->setObjectName(QStringLiteral("comboEditSelectedBadge"));
    setTextStyle(m_badge, 12, QFont::Bold);
    setTextColor(m_badge, AppTheme::signalText(AppTheme::color(Semantic::combo)));
    header->addWidget(m_badge);
    column->addLayout(header);

    auto *area = new QWidget(panel);
    m_productArea.emplace(area);
    QWidget *productLoading = comboBusyMark(area);
    m_productError = new DataLabel(area);
    m_productError->setObjectName(QStringLiteral("comboEditProductsError"));
    m_productError->setAlignment(Qt::AlignCenter);
    m_productError->setWordWrap(true);
    auto *none = new QLabel(ComboText::noProducts(), area);
    none->setObjectName(QStringLiteral("comboEditNoProducts"));
    none->setAlignment(Qt::AlignCenter);
    setTextColor(none, AppTheme::textSecondary());
    m_productNone = none;
    m_list = new QListView(area);
    m_list->setObjectName(QStringLiteral("comboEditProducts"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row and reuse the size for the rest, which is correct only while
    // the delegate gives every row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Ticks are kept in m_selection, not in the view's selection, so a click must not highlight
    // rows as well.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Neither setModel() nor setItemDelegate() takes ownership. The model is therefore a child of
    // this page and the delegate a child of the list.
    m_checklist = new ComboChecklistModel(this);
    m_list->setModel(m_checklist);
    m_list->setItemDelegate(new ComboChecklistDelegate(m_sources.catalog.pictures, m_list));
    // Asks for the opposite of the state now shown: a checked row passes false and is unticked, an
    // unchecked one passes true.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        toggle(index.data(ComboChecklistModel::ProductIdRole).toString(),
               index.data(Qt::CheckStateRole).toInt() != Qt::Checked);
    });
    connect(m_checklist, &ComboChecklistModel::toggled, this,
            [this](const QString &id, bool ticked) { toggle(id, ticked); });
    // Repaints the rows when a picture has loaded, since no model data changes at that moment. An
    // item view draws on its viewport, so that is the widget to update; qOverload picks the
    // update() without arguments.
    connect(&m_sources.catalog.pictures, &NetworkImageLoader::ready, m_list->viewport(),
            qOverload<>(&QWidget::update));
    m_productArea->setPage(LoadStates::State::loading, productLoading);
    m_productArea->setPage(LoadStates::State::failed, m_productError);
    m_productArea->setPage(LoadStates::State::empty, m_productNone);
    m_productArea->setPage(LoadStates::State::content, m_list);
    column->addWidget(area, 1);
    return panel;
}

// The page is made inside the factory, which holds copies of its arguments because the caller's
// may be gone by then. A missing `done` is replaced by an empty function so the dialog has
// something to call with the answer.
AppDialog *ComboEditScreen::show(QWidget *context, ComboEditorSources sources,
                                 std::optional<ComboEntity> combo,
                                 std::optional<QString> preselectedCategory,
                                 std::function<void(std::optional<bool>)> done)
{
    return openAppDialogOf<bool>(
            [sources, combo = std::move(combo),
             preselectedCategory = std::move(preselectedCategory)](AppDialog &dialog) -> QWidget * {
                return new ComboEditScreen(dialog, sources, combo, preselectedCategory);
            },
            context, done ? std::move(done) : [](std::optional<bool>) {}, false,
            AppDialog::Placement::fullWindow);
}

// Builds the live sources and passes on to the other overload. These sources refer into `data`, so
// `data` is tied to the dialog afterwards.
AppDialog *ComboEditScreen::show(QWidget *context, SellingScreenData &data,
                                 const CatalogEditorServices &services,
                                 std::optional<ComboEntity> combo,
                                 std::optional<QString> preselectedCategory,
                                 std::function<void(std::optional<bool>)> done)
{
    AppDialog *dialog = show(context, liveComboEditorSources(data, services), std::move(combo),
                             std::move(preselectedCategory), std::move(done));
    keepSellingData(*dialog, data);
    return dialog;
}

// Picks the page from the feed's state: data comes first, then an error, then loading. An error
// reported while data is still held therefore does not hide the picker.
void ComboEditScreen::refreshCategories()
{
    const auto &state = m_sources.activeCategories.state();
    if (!state.hasData()) {
        if (state.hasError()) {
            m_categoryError->setText(ComboText::categoriesLoadFailedPrefix() + state.error);
            m_categoryArea->show(LoadStates::State::failed);
        } else {
            m_categoryArea->show(LoadStates::State::loading);
        }
        return;
    }
    if (state.value.isEmpty()) {
        m_categoryArea->show(LoadStates::State::empty);
        return;
    }
    m_category->clear();
    // Stays -1 unless the chosen id is in the list. For the ids a, b, c and a chosen b, the count
    // is 2 right after b is added, so the index is 1. Setting -1 explicitly matters too, because a
    // combo box selects the first item added to an empty one, which would show a category that is
    // not the stored one.
    int chosen = -1;
    for (const ComboCategoryEntity &category : state.value) {
        QPixmap square(10, 10);
        square.fill(comboCategoryColorOf(category.color()));
        m_category->addItem(QIcon(square), category.name(), category.id());
        if (m_categoryId && category.id() == *m_categoryId)
            chosen = m_category->count() - 1;
    }
    // A stored group that is inactive or gone shows no entry but is kept.
    m_category->setCurrentIndex(chosen);
    m_categoryArea->show(LoadStates::State::content);
}

// Follows the same order as refreshCategories(): data, then error, then loading. Ticks made by the
// user survive a feed change because m_selection lives in the page and is handed to the model
// again here.
void ComboEditScreen::refreshProducts()
{
    const auto &state = m_sources.products.state();
    if (!state.hasData()) {
        if (state.hasError()) {
            m_productError->setText(ComboText::productsLoadFailedPrefix() + state.error);
            m_productArea->show(LoadStates::State::failed);
        } else {
            m_productArea->show(LoadStates::State::loading);
        }
        return;
    }
    m_checklist->setSelection(m_selection);
    m_checklist->setProducts(state.value);
    // Asks the model for its rows instead of testing the feed's list, because ticked components no
    // longer on sale are rows too and must stay reachable for unticking even if no product is
    // active.
    m_productArea->show(m_checklist->rowCount() == 0 ? LoadStates::State::empty
                                                     : LoadStates::State::content);
}

// The one place where m_selection changes after construction. An empty id, as an index without a
// product would give, is ignored. The model is given the selection again after each change, or the
// rows would keep showing the old ticks.
void ComboEditScreen::toggle(const QString &productId, bool ticked)
{
    if (productId.isEmpty())
        return;
    if (ticked)
        m_selection.tick(productId);
    else
        m_selection.untick(productId);
    m_checklist->setSelection(m_selection);
    refreshBadge();
}

// Counts the whole selection, including ticked components that are no longer on sale, so the
// number can exceed the ticked products found in the feed.
void ComboEditScreen::refreshBadge()
{
    m_badge->setText(QString::number(m_selection.size()) + t(tr::catSelectedCountSuffix));
}

// Redraws the card from m_active and never changes the flag or the switch, so the switch's handler
// can call it without starting a loop.
void ComboEditScreen::refreshActive()
{
    const QColor tint = m_active ? AppTheme::success() : AppTheme::textSecondary();
    m_activeCard->setColors(AppTheme::mix(AppTheme::surface(), tint, 0.10), QColor());
    m_activeTitle->setText(m_active ? ComboText::activeTitle() : ComboText::inactiveTitle());
    m_activeSubtitle->setText(m_active ? ComboText::activeSubtitle()
                                       : ComboText::inactiveSubtitle());
}

// Derives the buttons from the two flags and must run after either one changes. Saving turns off
// Delete, Cancel and Save; an upload turns off only Save, so the user can still cancel while a
// picture is on its way.
void ComboEditScreen::refreshActions()
{
    if (m_delete)
        m_delete->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving && !m_uploading);
    m_tile->setUploading(m_uploading);
}

// isVisibleTo() asks whether the box would show if this page were shown. isVisible() would be
// false for a page not yet on screen, and the message would be lost.
QString ComboEditScreen::errorText() const
{
    return m_errorBox->isVisibleTo(const_cast<ComboEditScreen *>(this)) ? m_error->text()
                                                                        : QString();
}

// An empty text hides the box, so setError({}) is how a former message is cleared.
void ComboEditScreen::setError(const QString &text)
{
    m_error->setText(text);
    m_errorBox->setVisible(!text.isEmpty());
}

// Used for saving and deleting alike. refreshActions() comes last so that Save ends up enabled
// only if no upload is running either, whatever the busy mark did to the button.
void ComboEditScreen::setSaving(bool saving)
{
    m_saving = saving;
    setButtonBusy(m_save, saving, AppTheme::onControl());
    refreshActions();
}

// One upload at a time. The picker answers later, when the page may already be closed, so its
// callback holds a QPointer and checks it; a cancelled pick arrives as no path and changes
// nothing.
void ComboEditScreen::pickPicture()
{
    if (m_uploading)
        return;
    QPointer<ComboEditScreen> self(this);
    m_sources.catalog.picker.pick(this, [self](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->m_uploading = true;
        self->refreshActions();
        // The page is the context of this connection, so the inner callback is dropped if the page
        // is destroyed first and needs no check of its own. The tile gets a new address only on
        // success; after a failure it keeps the former picture.
        QCoro::connect(uploadPictureFile(self->m_sources.catalog.repository, *path,
                                         QStringLiteral("combo.jpg")),
                       self.data(), [self](const Result<QString> &uploaded) {
                           self->m_uploading = false;
                           self->refreshActions();
                           if (uploaded) {
                               self->m_tile->setAddress(uploaded.value());
                               return;
                           }
                           self->setError(t(tr::catImageUploadFailedPrefix) + QStringLiteral(": ")
                                          + uploaded.failure().message);
                       });
    });
}

// Gathers the fields, has comboFormOf() turn them into a form or a refusal text, and writes only a
// form. The category comes from m_categoryId, not from the combo box, so a stored group missing
// from the list is not lost by saving.
void ComboEditScreen::save()
{
    ComboFields fields{.categoryId = m_categoryId,
                       .name = m_name->text(),
                       .price = m_price->text(),
                       .description = m_description->toPlainText(),
                       .imageUrl = m_tile->address(),
                       .isActive = m_active,
                       .selection = m_selection};
    // For a new combo an empty address means there is no picture. For an existing one the empty
    // string is passed on as it is, which keeps a removed picture distinct from an absent value.
    if (!m_combo && fields.imageUrl->isEmpty())
        fields.imageUrl = std::nullopt;
    auto form = comboFormOf(fields, m_sources.tenantId ? m_sources.tenantId() : std::nullopt);
    // A refusal is shown before m_saving is set, so the page stays usable and the user can correct
    // the field at once.
    if (const QString *refusal = std::get_if<QString>(&form)) {
        setError(*refusal);
        return;
    }
    setSaving(true);
    setError({});
    const ComboForm &combo = std::get<ComboForm>(form);
    // Shared end of create and update. On success m_saving stays true, which keeps the buttons off
    // while the dialog closes; on failure the page becomes usable again with the input untouched.
    const auto finished = [this](const std::optional<Failure> &failure) {
        if (!failure) {
            m_dialog.closeWith(QVariant(true));
            return;
        }
        setSaving(false);
        setError(failure->message);
    };
    // The results differ in type, as create also returns a QString, so each callback reduces its
    // own to an optional failure. `finished` is captured by value because save() returns long
    // before the answer may come.
    if (m_combo) {
        QCoro::connect(m_sources.combos.update(m_combo->id(), combo), this,
                       [finished](const Result<> &done) { finished(done.failureIfAny()); });
    } else {
        QCoro::connect(m_sources.combos.create(combo, *m_sources.tenantId()), this,
                       [finished](const Result<QString> &done) { finished(done.failureIfAny()); });
    }
}

// Opens the confirmation and returns; the deletion starts in the answer callback.
void ComboEditScreen::remove()
{
    if (!m_combo)
        return;
    const QString body =
            QLatin1Char('"') + m_combo->name() + QLatin1Char('"') + t(tr::catDeleteComboBody);
    openAppDialogOf<bool>(
            [body](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("comboEditDeleteConfirm"));
                content->setMaximumWidth(440);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::catDeleteComboTitle));
                auto *text = new DataLabel(body, content);
                text->setWordWrap(true);
                scaffold.body()->addWidget(text);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("comboEditDeleteNo"),
                                          t(tr::commonCancelShort), false);
                scaffold.addClosingAction(ButtonRole::destructive,
                                          QStringLiteral("comboEditDeleteYes"), t(tr::commonDelete),
                                          true);
                return content;
            },
            this,
            [this](std::optional<bool> yes) {
                // Both the Cancel button's false and a dialog closed without an answer leave the
                // combo alone.
                if (!yes.value_or(false))
                    return;
                setSaving(true);
                setError({});
                QCoro::connect(m_sources.combos.hardDelete(m_combo->id()), this,
                               [this](const Result<> &done) {
                                   // A delete answers true just as a save does, so the caller
                                   // learns that something changed but not which of the two it
                                   // was. A failure restores the buttons and leaves the page open
                                   // with the message.
                                   if (done) {
                                       m_dialog.closeWith(QVariant(true));
                                       return;
                                   }
                                   setSaving(false);
                                   setError(done.failure().message);
                               });
            });
}

} // namespace velmora::pos
