/*
 * Shows the modifiers as a list with create, edit, delete and refresh, and loads the list again
 * after each successful change. showState() draws the screen from m_loading, m_error and
 * m_records, so code that changes one of them calls it afterwards. A create or edit runs from
 * openEditor() through openDialog() to save(), and a failed save returns to openDialog() with its
 * input and key. Service calls are tied to the screen, so a result arriving after it is gone is
 * dropped.
 */
#include "ModifiersScreen.h"

#include "ModifiersStyle.h"

#include "core/catalog/ModifiersService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Renders the icon for the parent's pixel ratio so that it stays sharp on dense displays. The
// parent is read at once and must not be null.
QLabel *modifierGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    return label;
}

// One modifier: the icon of what it is linked to (red when to nothing), the
// name (struck through while off) with its price, the links and state, and
// the edit and delete buttons.
QWidget *modifierRow(const ModifierRecord &record, QWidget *parent)
{
    // Categories decide the picture and the total decides the colour: two categories and three
    // products show the category icon, no categories and three products the link icon, and none of
    // either the link icon in red.
    const int categories = static_cast<int>(record.categoryIds.size());
    const int links = categories + static_cast<int>(record.productIds.size());
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("modifierRow_") + record.id);
    row->setMinimumHeight(AppTheme::kMinTouchSize + 16);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(16, 8, 8, 8);
    line->setSpacing(14);
    QLabel *icon =
            modifierGlyph(categories > 0 ? QStringLiteral("category") : QStringLiteral("link"),
                          links == 0 ? AppTheme::color(Semantic::danger) : AppTheme::control(),
                          ModifiersStyle::kRowIcon, row);
    icon->setObjectName(links == 0               ? QStringLiteral("modifierUnlinkedIcon")
                                : categories > 0 ? QStringLiteral("modifierCategoryIcon")
                                                 : QStringLiteral("modifierLinkIcon"));
    line->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    auto *name = new DataLabel(record.name, row);
    name->setObjectName(QStringLiteral("modifierRowName"));
    setTextStyle(name, ModifiersStyle::kRowNamePx, QFont::Bold);
    if (record.isActive) {
        setTextColor(name, AppTheme::textPrimary2());
    } else {
        // Starts from the label's current font, so this has to come after the text style is set;
        // only the strike-out is added.
        QFont struck = name->font();
        struck.setStrikeOut(true);
        name->setFont(struck);
        setTextColor(name, AppTheme::textSecondary());
    }
    titleLine->addWidget(name);
    // A modifier without a surcharge gets no price label at all, rather than a plus and a zero.
    if (record.price > 0) {
        auto *price = new DataLabel(
                QStringLiteral("+") + modifierPriceText(record.price) + QStringLiteral(" ₼"), row);
        price->setObjectName(QStringLiteral("modifierRowPrice"));
        setTextStyle(price, ModifiersStyle::kRowPricePx, QFont::ExtraBold);
        setTextColor(price, AppTheme::controlText());
        titleLine->addWidget(price);
    }
    titleLine->addStretch();
    texts->addLayout(titleLine);
    auto *subtitle = new DataLabel(modifierRowSubtitle(record), row);
    subtitle->setObjectName(QStringLiteral("modifierRowSubtitle"));
    subtitle->setWordWrap(true);
    setTextStyle(subtitle, ModifiersStyle::kSubtitlePx);
    setTextColor(subtitle, AppTheme::textSecondary());
    texts->addWidget(subtitle);
    // The stretch gives the texts all spare width, which pushes the buttons that showRows()
    // appends to the right edge.
    line->addLayout(texts, 1);
    return row;
}

} // namespace

// The list page has to be built before the first showState(), which writes to the banner, rows and
// empty text that buildListPage() creates. The first load starts here, so whoever opens the screen
// need not ask for one.
ModifiersScreen::ModifiersScreen(ModifiersSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("modifiersScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    auto *body = new QWidget(this);
    m_pages.emplace(body);

    m_pages->setPage(LoadStates::State::loading,
                     makeLoadingPage(QStringLiteral("modifiersLoading"), body, QSize(200, 0)));
    m_pages->setPage(LoadStates::State::content, buildListPage());
    column->addWidget(body, 1);

    // Shown at all times, also while loading.
    m_fab = makeButton(ButtonRole::primary, QStringLiteral("modifiersFab"), t(tr::catModifiersNew),
                       this);
    m_fab->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    m_fab->setMinimumHeight(AppTheme::kMinTouchSize + 8);
    // No record means a new modifier.
    connect(m_fab, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    // The button is a child of the screen but in no layout, so it floats over the body. Raising it
    // keeps it above the pages, and placeFab() gives it its position.
    m_fab->raise();

    showState();
    reload();
}

QWidget *ModifiersScreen::buildTopBar()
{
    const PageTopBar top = makePageTopBar(QStringLiteral("modifiers"), t(tr::catModifiersTitle),
                                          m_sources.back, this);
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    QToolButton *refresh = makeBareIconButton(QStringLiteral("modifiersRefresh"),
                                              AppIcons::named(QStringLiteral("refresh")),
                                              AppTheme::textPrimary2(), 24, bar);
    refresh->setToolTip(t(tr::catModifiersRefresh));
    // A tap while a load is still running is fine: it starts another, and reload() ignores the
    // older result.
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    line->addWidget(refresh);
    return bar;
}

// Builds the page once and keeps pointers to the parts that change later. The rows panel and the
// empty text are both made here, and showRows() shows one of them at a time.
QWidget *ModifiersScreen::buildListPage()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("modifiersListPage"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(scroll);
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(ModifiersStyle::kPagePadding, 12, ModifiersStyle::kPagePadding, 0);
    auto *page = new QWidget(outer);
    // On a wide window the page stops growing at this width and the layout centres it in the space
    // left.
    page->setMaximumWidth(ModifiersStyle::kListMaxWidth);
    centring->addWidget(page, 1);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const QColor danger = AppTheme::color(Semantic::danger);
    auto *errorPanel =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), danger, 0.1), QColor(), 10, page);
    errorPanel->setObjectName(QStringLiteral("modifiersErrorBanner"));
    auto *errorLine = new QHBoxLayout(errorPanel);
    errorLine->setContentsMargins(14, 10, 14, 10);
    m_errorBanner = new DataLabel(errorPanel);
    m_errorBanner->setObjectName(QStringLiteral("modifiersErrorText"));
    m_errorBanner->setWordWrap(true);
    setTextColor(m_errorBanner, AppTheme::signalText(danger));
    setTextStyle(m_errorBanner, 13, QFont::DemiBold);
    errorLine->addWidget(m_errorBanner);
    // The panel is kept as well as its label, because hiding only the text would leave an empty
    // coloured box.
    m_errorPanel = errorPanel;
    column->addWidget(errorPanel);

    auto *info = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 10, page);
    auto *infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(14, 10, 14, 10);
    auto *infoText = new DataLabel(t(tr::catModifiersInfo), info);
    infoText->setObjectName(QStringLiteral("modifiersInfo"));
    infoText->setWordWrap(true);
    setTextStyle(infoText, ModifiersStyle::kSmallPx);
    setTextColor(infoText, AppTheme::textSecondary());
    infoLine->addWidget(infoText);
    column->addWidget(info);

    m_rows = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, page);
    m_rows->setObjectName(QStringLiteral("modifiersRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rows);

    m_empty = new QWidget(page);
    m_empty->setObjectName(QStringLiteral("modifiersEmpty"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(0, 40, 0, 40);
    auto *emptyTitle = new DataLabel(t(tr::catModifiersEmpty), m_empty);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    setTextStyle(emptyTitle, 15, QFont::DemiBold);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyHint = new DataLabel(t(tr::catModifiersEmptyHint), m_empty);
    emptyHint->setAlignment(Qt::AlignHCenter);
    emptyHint->setWordWrap(true);
    setTextColor(emptyHint, AppTheme::textSecondary());
    emptyColumn->addWidget(emptyHint);
    column->addWidget(m_empty);

    // Spare room after the last row, so it can be scrolled clear of the floating button.
    column->addSpacing(ModifiersStyle::kFabClearance);
    column->addStretch();
    scroll->setWidget(outer);
    return scroll;
}

// Loads the list anew and then runs `then`, if given. `then` runs whether the load succeeded,
// failed or was overtaken by a newer one, so it must not assume that m_records is fresh.
void ModifiersScreen::reload(std::function<void()> then)
{
    // Each load takes the next number. If load 1 answers after load 2 has started, 1 no longer
    // equals m_loadSerial, so its result is ignored and the loading page stays until load 2
    // answers.
    const quint64 serial = ++m_loadSerial;
    m_loading = true;
    // An old error goes away as soon as a new attempt starts. If that attempt fails, m_records is
    // left alone and the earlier rows come back under the new message.
    m_error.clear();
    showState();
    QCoro::connect(m_sources.service.load(), this,
                   [this, serial, then = std::move(then)](Result<QList<ModifierRecord>> result) {
                       // Only the last load started may set the list.
                       if (serial == m_loadSerial) {
                           m_loading = false;
                           if (result)
                               m_records = result.value();
                           else
                               m_error = t(tr::catModifiersLoadFailedPrefix)
                                       + result.failure().message;
                           showState();
                       }
                       if (then)
                           then();
                   });
}

// Opens the dialog filled from the record, or empty for a new modifier. The record is taken by
// value, as the list may be replaced while the dialog is open.
void ModifiersScreen::openEditor(std::optional<ModifierRecord> record)
{
    ModifierDialogStart start;
    start.isNew = !record;
    if (record)
        start.input = modifierInputOf(*record);
    // One key is made per opening of the create dialog, not per tap on Save, so that a repeated
    // save can be recognised as the same create. An edit carries an empty key.
    const QString key =
            record || !m_sources.newIdempotencyKey ? QString() : m_sources.newIdempotencyKey();
    openDialog(std::move(record), std::move(start), key);
}

void ModifiersScreen::openDialog(std::optional<ModifierRecord> record, ModifierDialogStart start,
                                 QString idempotencyKey)
{
    // The record and key travel in the callback, so save() knows what the dialog was opened for
    // without the screen keeping a current record. Cancelling runs nothing.
    ModifierDialog::show(this, m_sources.choices, std::move(start),
                         [this, record, idempotencyKey](ModifierInput input, ModifierForm form) {
                             save(record, std::move(input), std::move(form), idempotencyKey);
                         });
}

// Sends an update when there is a record, otherwise a create. Say form A fails under key 1: saving
// A again reuses key 1, while saving a changed form B gets key 2. If B fails too, the dialog
// reopens with key 2, and an unchanged retry keeps that one.
void ModifiersScreen::save(std::optional<ModifierRecord> record, ModifierInput input,
                           ModifierForm form, QString idempotencyKey)
{
    // A retry of the same create keeps its key; a form changed since is
    // another create, which the server would refuse under the old key.
    if (!record && m_lastCreate && m_lastCreate->first == idempotencyKey
        && !(m_lastCreate->second == form) && m_sources.newIdempotencyKey)
        idempotencyKey = m_sources.newIdempotencyKey();
    // Remembered before the call, because the form is moved into the service just below and the
    // comparison on the next save needs a copy. Updates leave the last create untouched.
    if (!record)
        m_lastCreate = std::pair(idempotencyKey, form);
    auto task = record ? m_sources.service.update(record->id, std::move(form))
                       : m_sources.service.create(std::move(form), idempotencyKey);
    QCoro::connect(std::move(task), this,
                   [this, record, input = std::move(input), idempotencyKey](Result<> result) {
                       // The callback owns copies of the record, input and key, since the dialog
                       // they came from has closed by the time the answer arrives.
                       if (!result) {
                           // The dialog opens again with what was entered, the
                           // same create key, and why the save failed.
                           openDialog(
                                   record,
                                   ModifierDialogStart{.isNew = !record,
                                                       .input = input,
                                                       .error = t(tr::catModifiersSaveFailedPrefix)
                                                               + result.failure().message},
                                   idempotencyKey);
                           // Nothing was stored, so the list is not loaded again.
                           return;
                       }
                       // The message waits for the reload to finish, so it appears over the list
                       // and not over the loading page. It reports the save, which has succeeded
                       // by now, whatever the reload brought.
                       reload([this] {
                           TopToast::showSnack(this, SnackBar{.content = t(tr::catModifiersSaved)});
                       });
                   });
}

// Asks before deleting. The name and the record are copied into the callbacks, because the row
// that was tapped can be rebuilt while the question is open.
void ModifiersScreen::confirmDelete(const ModifierRecord &record)
{
    const QString name = record.name;
    openAppDialogOf<bool>(
            [name](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("modifierDeleteConfirm"));
                content->setMinimumWidth(420);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(QLatin1Char('"') + name + QLatin1Char('"')
                                  + t(tr::catModifiersDeleteTitleSuffix));
                auto *body = new DataLabel(t(tr::catModifiersDeleteText), content);
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("modifierDeleteNo"),
                                          t(tr::catModifiersCancel), QVariant(false));
                scaffold.addClosingAction(ButtonRole::destructive,
                                          QStringLiteral("modifierDeleteYes"), t(tr::commonDelete),
                                          QVariant(true));
                return content;
            },
            this,
            [this, record](std::optional<bool> yes) {
                // Closing the dialog without an answer gives an empty value, which counts as no.
                if (yes.value_or(false))
                    remove(record);
            });
}

// The row is not taken out locally: after a success the list is read again from the service. After
// a failure the rows stay and the banner gives the reason.
void ModifiersScreen::remove(const ModifierRecord &record)
{
    QCoro::connect(m_sources.service.remove(record.id), this, [this](Result<> result) {
        if (result)
            reload();
        else
            showError(t(tr::catModifiersDeleteFailedPrefix) + result.failure().message);
    });
}

// The text stays in the banner until the next reload() clears it or another error replaces it.
void ModifiersScreen::showError(const QString &text)
{
    m_error = text;
    showState();
}

// Brings the banner, the rows and the visible page in line with the current state. It can be
// called at any time after the constructor has built the pages, and calling it twice does no harm
// beyond rebuilding the rows.
void ModifiersScreen::showState()
{
    m_errorBanner->setText(m_error);
    m_errorPanel->setVisible(!m_error.isEmpty());
    // The rows are left as they are while loading, since the loading page covers them. The banner
    // is part of the list page, so an error set now is seen once loading ends.
    if (m_loading) {
        m_pages->show(LoadStates::State::loading);
        return;
    }
    showRows();
    m_pages->show(LoadStates::State::content);
}

// Rebuilds all rows from m_records instead of comparing old and new, so row widgets must not be
// kept by other code across a call.
void ModifiersScreen::showRows()
{
    // A layout does not own the widgets it places, so the widget and its layout item are deleted
    // separately. Deleting a row also deletes its labels and buttons, and the dividers go the same
    // way.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // An empty panel would still show its border, so it is hidden and the empty text takes its
    // place.
    m_rows->setVisible(!m_records.isEmpty());
    m_empty->setVisible(m_records.isEmpty());
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const ModifierRecord &record = m_records.at(i);
        // Dividers go between rows only: three records give two dividers and five layout items.
        if (i > 0) {
            auto *divider = new RoundedPanel(AppTheme::borderColor(), QColor(), 0, m_rows);
            divider->setFixedHeight(1);
            m_rowsLayout->addWidget(divider);
        }
        QWidget *row = modifierRow(record, m_rows);
        // The cast holds because modifierRow() gives each row a QHBoxLayout as its top layout;
        // changing that layout means changing this line too.
        auto *line = static_cast<QHBoxLayout *>(row->layout());
        QToolButton *edit =
                makeBareIconButton(QStringLiteral("modifierEdit_") + record.id,
                                   AppIcons::named(QStringLiteral("edit")),
                                   AppTheme::textSecondary(), ModifiersStyle::kRowButtonIcon, row);
        // The lambda takes its own copy of the record, although `record` is a reference into
        // m_records, which a later load replaces.
        connect(edit, &QToolButton::clicked, this, [this, record] { openEditor(record); });
        line->addWidget(edit);
        QToolButton *del = makeBareIconButton(QStringLiteral("modifierDelete_") + record.id,
                                              AppIcons::named(QStringLiteral("delete_outline")),
                                              AppTheme::color(Semantic::danger),
                                              ModifiersStyle::kRowButtonIcon, row);
        connect(del, &QToolButton::clicked, this, [this, record] { confirmDelete(record); });
        line->addWidget(del);
        m_rowsLayout->addWidget(row);
    }
}

void ModifiersScreen::resizeEvent(QResizeEvent *event)
{
    // The base class handles the event first, then the button follows the new size, as no layout
    // moves it.
    QWidget::resizeEvent(event);
    placeFab();
}

void ModifiersScreen::placeFab()
{
    if (!m_fab)
        return;
    // At least 160 wide, but wider when the translated text needs it. The button keeps 24 pixels
    // from the right and bottom edges: on a screen 800 wide, a 160 wide button starts at 616.
    const QSize size = m_fab->sizeHint().expandedTo(QSize(160, AppTheme::kMinTouchSize + 8));
    m_fab->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(),
                       size.height());
    m_fab->raise();
}

} // namespace velmora::pos
