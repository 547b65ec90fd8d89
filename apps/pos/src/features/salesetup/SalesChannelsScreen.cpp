/*
 * Shows the list of sales channels and lets the user add, change or delete them. Row buttons and
 * the add button open dialogs; a dialog only hands back an answer, and the screen then calls the
 * service. A successful change goes through changed(), which loads the list again and refreshes
 * the chips, while a failed one puts its message in m_error. Drawing is done by showState(), which
 * reads m_loading, m_error, m_fromCache and m_channels, so code that alters these calls it
 * afterwards.
 */
#include "features/salesetup/SalesChannelsScreen.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/payments/SalesChannelService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/sch.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/DialogScaffold.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

constexpr int kChannelSmallPx = 12;
// Shared by the channel dialog and the delete question, so both have the same width.
constexpr int kChannelDialogWidth = 440;

// Small secondary text that wraps by default; the name counter below turns the wrapping off again.
DataLabel *channelHint(const QString &text, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, kChannelSmallPx);
    setTextColor(label, AppTheme::textSecondary());
    return label;
}

// A switch with its title and the line under it.
QHBoxLayout *switchRow(ToggleSwitch *toggle, const QString &title, DataLabel *hint, QWidget *parent)
{
    // The layout comes back without a parent, so the caller must add it to another layout. The
    // stretch of 1 gives spare width to the texts and keeps the switch at the far edge.
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *label = new DataLabel(title, parent);
    setTextStyle(label, 14, QFont::DemiBold);
    texts->addWidget(label);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// Starts the word just typed with a capital letter (the owner may still
// change it back: only the letter typed at a word's start is raised).
void capitaliseTypedWordStart(QLineEdit *edit)
{
    const QString text = edit->text();
    // The cursor stands after the letter just typed, so that letter is one place to the left. With
    // "box f" and the cursor at 5, `at` is 4, the character before it is a space, and the text
    // becomes "box F".
    const int at = edit->cursorPosition() - 1;
    // With the cursor at the very start `at` is -1 and there is no letter to look at. Digits,
    // signs and capitals aren't lower case and stay as typed.
    if (at < 0 || at >= text.size() || !text.at(at).isLower())
        return;
    if (at > 0 && !text.at(at - 1).isSpace())
        return;
    // Azerbaijani has a dotted and a dotless i: "i" must become "İ" and "ı" must become "I", which
    // the general upper-casing rules get wrong for the first. The locale is built once, at first
    // use.
    static const QLocale azerbaijani(QLocale::Azerbaijani);
    QString raised = text;
    raised.replace(at, 1, azerbaijani.toUpper(text.mid(at, 1)));
    // Some letters grow when raised, such as "ß" to "SS". The text is then left alone, because the
    // cursor position saved below would no longer fit and the length limit could be passed.
    if (raised.size() != text.size())
        return;
    // setText() moves the cursor to the end, so it is put back; otherwise typing in the middle of
    // a name would jump. setText() emits textChanged but not textEdited, so this function doesn't
    // trigger itself.
    const int cursor = edit->cursorPosition();
    edit->setText(raised);
    edit->setCursorPosition(cursor);
}

} // namespace

// `channel` only supplies the starting values: without one the name is blank, the address switch
// off and the active switch on. The dialog is kept by reference for submit(), so it must live as
// long as this widget.
ChannelDialog::ChannelDialog(AppDialog &dialog, const std::optional<SalesChannel> &channel,
                             QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("channelDialog"));
    setFixedWidth(kChannelDialogWidth);
    DialogScaffold scaffold(*this, dialog);
    scaffold.setTitle(channel ? t(tr::schEditTitle) : t(tr::schNewTitle),
                      QStringLiteral("channelDialogTitle"));

    m_error = new DataLabel(this);
    m_error->setObjectName(QStringLiteral("channelDialogError"));
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::signalText(AppTheme::color(Semantic::danger)));
    setTextStyle(m_error, 13, QFont::DemiBold);
    // Stays hidden until submit() meets a blank name.
    m_error->hide();
    scaffold.body()->addWidget(m_error);

    auto *nameLabel = new DataLabel(t(tr::schNameLabel), this);
    setTextStyle(nameLabel, 13, QFont::DemiBold);
    scaffold.body()->addWidget(nameLabel);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("channelName"));
    m_name->setPlaceholderText(t(tr::schNameHint));
    // The limit also applies to setText(), so a stored name longer than 40 characters is cut to 40
    // when it is filled in.
    m_name->setMaxLength(kNameMax);
    m_name->setMinimumHeight(AppTheme::kMinTouchSize);
    m_name->setText(channel ? channel->name : QString());
    scaffold.body()->addWidget(m_name);
    auto *under = new QHBoxLayout;
    under->addWidget(channelHint(t(tr::schNameHelp), this), 1);
    m_count = channelHint(QString(), this);
    m_count->setObjectName(QStringLiteral("channelNameCount"));
    // Keeps a count such as "12/40" on one line beside the wrapping help text.
    m_count->setWordWrap(false);
    under->addWidget(m_count);
    scaffold.body()->addLayout(under);
    auto showCount = [this] {
        m_count->setText(QStringLiteral("%1/%2").arg(m_name->text().size()).arg(kNameMax));
    };
    // textEdited fires only for the user's own edits, so a name filled in by code keeps its
    // letters. The counter listens to textChanged instead, which also covers the setText() done
    // while capitalising.
    connect(m_name, &QLineEdit::textEdited, this, [this] { capitaliseTypedWordStart(m_name); });
    connect(m_name, &QLineEdit::textChanged, this, showCount);
    // The name was filled in before the signal was connected, so the first count has to be written
    // by hand.
    showCount();

    m_requiresAddress = new ToggleSwitch(this);
    m_requiresAddress->setObjectName(QStringLiteral("channelRequiresAddress"));
    m_requiresAddress->setChecked(channel ? channel->requiresAddress : false);
    m_addressHint = channelHint(QString(), this);
    m_addressHint->setObjectName(QStringLiteral("channelAddressHint"));
    scaffold.body()->addLayout(
            switchRow(m_requiresAddress, t(tr::schAddressSwitch), m_addressHint, this));
    connect(m_requiresAddress, &ToggleSwitch::toggled, this, &ChannelDialog::showAddressHint);
    // setChecked() ran before the connection above, so the hint for the starting position is set
    // here.
    showAddressHint();

    m_active = new ToggleSwitch(this);
    m_active->setObjectName(QStringLiteral("channelActive"));
    m_active->setChecked(channel ? channel->isActive : true);
    scaffold.body()->addLayout(switchRow(m_active, t(tr::schActiveSwitch),
                                         channelHint(t(tr::schActiveSub), this), this));

    scaffold.actions()->addStretch();
    // Closes without a value, which open() turns into an empty draft.
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("channelCancel"),
                              t(tr::schCancel), std::nullopt);
    QPushButton *save =
            scaffold.addAction(ButtonRole::primary, QStringLiteral("channelSave"), t(tr::schSave));
    connect(save, &QPushButton::clicked, this, &ChannelDialog::submit);
    // Return in the name field takes the same path as the save button, including the check for a
    // blank name.
    connect(m_name, &QLineEdit::returnPressed, this, &ChannelDialog::submit);
    m_name->setFocus();
}

AppDialog *ChannelDialog::open(QWidget *context, const std::optional<SalesChannel> &channel,
                               std::function<void(std::optional<ChannelDraft>)> done)
{
    // The builder holds its own copy of `channel`, so it doesn't rely on the caller's reference.
    return openAppDialog(
            [channel](AppDialog &dialog) -> QWidget * {
                return new ChannelDialog(dialog, channel);
            },
            context,
            [done = std::move(done)](const std::optional<QVariant> &value) {
                // Only submit() closes the dialog with a map. A cancel or a dismissal brings no
                // value or another type, and `done` is still called, with nullopt, so the caller
                // hears of each outcome.
                if (!value || value->typeId() != QMetaType::QVariantMap) {
                    done(std::nullopt);
                    return;
                }
                const QVariantMap map = value->toMap();
                // These keys must match the ones written in submit(). A key that isn't in the map
                // gives an empty name or false without an error.
                done(ChannelDraft{map.value(QStringLiteral("name")).toString(),
                                  map.value(QStringLiteral("requiresAddress")).toBool(),
                                  map.value(QStringLiteral("isActive")).toBool()});
            });
}

void ChannelDialog::submit()
{
    // A name of spaces alone becomes empty here and is refused; " Box " is handed on as "Box".
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_error->setText(t(tr::schNameEmpty));
        m_error->show();
        // The error line that has just appeared makes the content taller, so the dialog is fitted
        // to it again.
        m_dialog.fitContent();
        return;
    }
    // The values travel as a QVariantMap, the type open() checks for before it builds the draft.
    m_dialog.closeWith(
            QVariantMap{{QStringLiteral("name"), name},
                        {QStringLiteral("requiresAddress"), m_requiresAddress->isChecked()},
                        {QStringLiteral("isActive"), m_active->isChecked()}});
}

void ChannelDialog::showAddressHint()
{
    m_addressHint->setText(m_requiresAddress->isChecked() ? t(tr::schAddressOnSub)
                                                          : t(tr::schAddressOffSub));
}

// Builds the whole widget tree once; later changes only alter texts, visibility and the rows. The
// top bar and the add button lie outside `body`, so they stay in place while the loading and
// content pages swap.
SalesChannelsScreen::SalesChannelsScreen(SalesChannelsSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("salesChannelsScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const PageTopBar top =
            makePageTopBar(QStringLiteral("salesChannels"), t(tr::schTitle), m_sources.back, this);
    QToolButton *refresh = makeBareIconButton(QStringLiteral("salesChannelsRefresh"),
                                              AppIcons::named(QStringLiteral("refresh")),
                                              AppTheme::textPrimary2(), 24, top.bar);
    refresh->setToolTip(t(tr::schRefresh));
    connect(refresh, &QToolButton::clicked, this, &SalesChannelsScreen::load);
    top.line->addWidget(refresh);
    column->addWidget(top.bar);

    auto *body = new QWidget(this);
    // LoadStates needs `body` to be constructed, which is why the member is an optional filled
    // here. It must be set before the first showState().
    m_states.emplace(body);
    m_states->setPage(LoadState::loading,
                      makeLoadingPage(QStringLiteral("salesChannelsLoading"), body));

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("salesChannelsBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(16, 12, 16, 16);
    pageColumn->setSpacing(12);

    const QColor red = AppTheme::color(Semantic::danger);
    m_errorBand = new DataLabel(page);
    m_errorBand->setObjectName(QStringLiteral("salesChannelsError"));
    m_errorBand->setWordWrap(true);
    m_errorBand->setContentsMargins(14, 10, 14, 10);
    // A label doesn't paint its Window colour by itself; without this the tint set in the palette
    // below wouldn't show.
    m_errorBand->setAutoFillBackground(true);
    QPalette bandPalette = m_errorBand->palette();
    bandPalette.setColor(QPalette::Window, AppTheme::mix(AppTheme::surface(), red, 0.12));
    m_errorBand->setPalette(bandPalette);
    setTextColor(m_errorBand, AppTheme::signalText(red));
    setTextStyle(m_errorBand, 13, QFont::DemiBold);
    pageColumn->addWidget(m_errorBand);

    const QColor amber = AppTheme::color(Semantic::warning);
    m_cachedLine = new DataLabel(t(tr::schCachedLine), page);
    m_cachedLine->setObjectName(QStringLiteral("salesChannelsCached"));
    m_cachedLine->setWordWrap(true);
    setTextColor(m_cachedLine, AppTheme::signalText(amber));
    setTextStyle(m_cachedLine, 13, QFont::DemiBold);
    pageColumn->addWidget(m_cachedLine);

    auto *explain = new RoundedPanel(AppTheme::lightBg(), AppTheme::borderColor(), 10, page);
    auto *explainLine = new QVBoxLayout(explain);
    explainLine->setContentsMargins(14, 10, 14, 10);
    auto *explainText = channelHint(t(tr::schExplain), explain);
    explainText->setObjectName(QStringLiteral("salesChannelsExplain"));
    explainLine->addWidget(explainText);
    pageColumn->addWidget(explain);

    auto *empty = new QWidget(page);
    // Points at the container and not at one label, so both lines of the empty text are shown and
    // hidden together.
    m_emptyText = empty;
    empty->setObjectName(QStringLiteral("salesChannelsEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 40, 0, 0);
    auto *emptyFirst = new DataLabel(t(tr::schEmptyLine1), empty);
    // The second line quotes the caption of the add button, taken from the same key, so the two
    // can't drift apart.
    auto *emptySecond = new DataLabel(t(tr::schEmptyLine2).arg(t(tr::schNew)), empty);
    for (DataLabel *line : {emptyFirst, emptySecond}) {
        line->setAlignment(Qt::AlignCenter);
        setTextColor(line, AppTheme::textSecondary());
        setTextStyle(line, 15);
        emptyColumn->addWidget(line);
    }
    pageColumn->addWidget(empty);

    m_rows = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, page);
    m_rows->setObjectName(QStringLiteral("salesChannelsRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    pageColumn->addWidget(m_rows);
    // Takes up the spare height, so a short list stays at the top and its rows aren't stretched.
    pageColumn->addStretch();
    scroll->setWidget(page);
    m_states->setPage(LoadState::content, scroll);
    column->addWidget(body, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 16);
    bottom->addStretch();
    QPushButton *add = makeButton(ButtonRole::primary, QStringLiteral("salesChannelsNew"),
                                  t(tr::schNew), this);
    add->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::onControl()));
    add->setMinimumHeight(AppTheme::kMinTouchSize);
    connect(add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    bottom->addWidget(add);
    column->addLayout(bottom);

    // Must come after all the widgets above exist, since showState() uses them. m_loading starts
    // as true, so the first thing shown is the loading page.
    showState();
    load();
}

// Makes one row from a snapshot of the channel. Rows aren't updated in place: showState() throws
// them away and calls this again for each channel.
QWidget *SalesChannelsScreen::channelRow(const SalesChannel &channel, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("salesChannelRow_") + channel.id);
    row->setMinimumHeight(AppTheme::kMinTouchSize + 12);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 6, 6, 6);
    line->setSpacing(12);
    auto *icon = new QLabel(row);
    // The pixmap is drawn for the screen's pixel ratio, so the 24 px icon stays sharp on scaled
    // displays.
    icon->setPixmap(AppIcons::named(QStringLiteral("delivery_dining"))
                            .pixmap(24,
                                    channel.isActive ? AppTheme::primary() : AppTheme::textMuted(),
                                    devicePixelRatioF()));
    line->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new DataLabel(channel.name, row);
    name->setObjectName(QStringLiteral("salesChannelName"));
    setTextStyle(name, 15, QFont::Bold);
    if (!channel.isActive) {
        QFont struck = name->font();
        struck.setStrikeOut(true);
        name->setFont(struck);
        setTextColor(name, AppTheme::textMuted());
    }
    texts->addWidget(name);
    // The address text is there in both cases; an inactive channel gets " · " and the off text
    // after it, so its state can be read in words as well as from the strike-through.
    QString detail = channel.requiresAddress ? t(tr::schNeedsAddress) : t(tr::schNoAddress);
    if (!channel.isActive)
        detail += QStringLiteral(" · ") + t(tr::schOff);
    auto *detailLabel = channelHint(detail, row);
    detailLabel->setObjectName(QStringLiteral("salesChannelDetail"));
    texts->addWidget(detailLabel);
    line->addLayout(texts, 1);

    QToolButton *pencil = makeBareIconButton(QStringLiteral("salesChannelEdit"),
                                             AppIcons::named(QStringLiteral("edit")),
                                             AppTheme::textSecondary(), 22, row);
    // The lambda keeps its own copy of the channel. A reference into m_channels would dangle once
    // a later load replaces the list.
    connect(pencil, &QToolButton::clicked, this, [this, channel] { edit(channel); });
    line->addWidget(pencil);
    QToolButton *bin = makeBareIconButton(
            QStringLiteral("salesChannelDelete"), AppIcons::named(QStringLiteral("delete")),
            AppTheme::signalText(AppTheme::color(Semantic::danger)), 22, row);
    connect(bin, &QToolButton::clicked, this, [this, channel] { remove(channel); });
    line->addWidget(bin);
    return row;
}

// Can be called again while an earlier load is still running, for example by the refresh button.
// It also clears the last error, so the message of a failed save or delete stays only until the
// next load starts.
void SalesChannelsScreen::load()
{
    m_loading = true;
    m_error.clear();
    showState();
    // Each load takes a number and its answer counts only while that number is the newest. If load
    // 1 is slow and refresh starts load 2, the answer to 1 finds m_loadRun at 2 and is dropped;
    // the loading page stays until 2 answers.
    const int run = ++m_loadRun;
    // With `this` as the context, the callback isn't run once the screen has been destroyed. The
    // same holds for the save and delete calls below.
    QCoro::connect(m_sources.service.list(true), this,
                   [this, run](SalesChannelService::Listing listing) {
                       if (run != m_loadRun)
                           return;
                       m_channels = std::move(listing.channels);
                       m_fromCache = listing.fromCache;
                       m_loading = false;
                       showState();
                   });
}

void SalesChannelsScreen::edit(const std::optional<SalesChannel> &channel)
{
    // The callback keeps a copy of `channel`, because save() needs to know later whether a channel
    // was being changed and which one. Without a draft nothing is sent.
    ChannelDialog::open(this, channel, [this, channel](std::optional<ChannelDraft> draft) {
        if (draft)
            save(channel, *draft);
    });
}

void SalesChannelsScreen::save(std::optional<SalesChannel> channel, ChannelDraft draft)
{
    // A given channel means an update by its id, and none means a new one. Both calls give the
    // same kind of result, so one handler below serves both.
    auto sent = channel
            ? m_sources.service.update(
                    channel->id,
                    SalesChannelService::Changes{.name = draft.name,
                                                 .requiresAddress = draft.requiresAddress,
                                                 .isActive = draft.isActive})
            : m_sources.service.create(draft.name, draft.requiresAddress, draft.isActive);
    QCoro::connect(std::move(sent), this, [this](Result<SalesChannel> result) {
        if (!result) {
            // The dialog is closed by now, so the failure goes to the band on the page. If a load
            // is running, showState() keeps the loading page and the message appears when that
            // load ends, as m_error is cleared only at a load's start.
            m_error = t(tr::schSaveFailed) + result.failure().message;
            showState();
            return;
        }
        changed();
        TopToast::showSnack(this, SnackBar{.content = t(tr::schSaved)});
    });
}

void SalesChannelsScreen::remove(const SalesChannel &channel)
{
    // Name and id are copied out for the lambdas, so neither depends on the caller's reference
    // once this method has returned.
    const QString name = channel.name;
    openAppDialogOf<bool>(
            [name](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("salesChannelDeleteConfirm"));
                content->setFixedWidth(kChannelDialogWidth);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::schDeleteTitle).arg(name));
                auto *body =
                        new DataLabel(t(tr::schDeleteBody).arg(t(tr::schActiveSwitch)), content);
                body->setWordWrap(true);
                scaffold.body()->addWidget(body);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("salesChannelDeleteNo"), t(tr::schCancel),
                                          QVariant(false));
                scaffold.addClosingAction(ButtonRole::destructive,
                                          QStringLiteral("salesChannelDeleteYes"), t(tr::schDelete),
                                          QVariant(true));
                return content;
            },
            this,
            [this, id = channel.id](std::optional<bool> yes) {
                // Dismissing the question gives no value, which counts as a no; only the delete
                // button brings true.
                if (!yes.value_or(false))
                    return;
                QCoro::connect(m_sources.service.remove(id), this, [this](Result<> result) {
                    if (!result) {
                        // The channel stays in the list, since m_channels is replaced only by a
                        // load and a failed delete doesn't start one.
                        m_error = t(tr::schDeleteFailed) + result.failure().message;
                        showState();
                        return;
                    }
                    changed();
                });
            });
}

// After a change went through: the list again, and the selling screen's chips.
void SalesChannelsScreen::changed()
{
    // The list is fetched anew and not patched locally, so the rows show what the service returns
    // after the change.
    load();
    // The callback is optional; calling an empty std::function would throw.
    if (m_sources.refreshChips)
        m_sources.refreshChips();
}

// Brings the page in line with the members and can be called at any time after construction. While
// loading it returns early, leaving the old rows untouched behind the loading page.
void SalesChannelsScreen::showState()
{
    if (m_loading) {
        m_states->show(LoadState::loading);
        return;
    }
    m_errorBand->setText(m_error);
    m_errorBand->setVisible(!m_error.isEmpty());
    m_cachedLine->setVisible(m_fromCache);
    // takeAt() hands over the item, and deleting an item doesn't delete its widget, so both are
    // deleted; the loop ends at the null item of an empty layout. The widgets go at once, so this
    // must not run inside a row button's own click signal.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        // Lines go between rows only: three channels give three rows and two lines.
        if (i > 0)
            m_rowsLayout->addWidget(hairline(m_rows));
        m_rowsLayout->addWidget(channelRow(m_channels.at(i), m_rows));
    }
    // The panel and the empty text exclude each other; a panel without rows would still draw its
    // border and margins.
    m_rows->setVisible(!m_channels.isEmpty());
    m_emptyText->setVisible(m_channels.isEmpty());
    m_states->show(LoadState::content);
}

} // namespace velmora::pos
