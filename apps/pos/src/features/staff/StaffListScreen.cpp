/*
 * Draws the staff list and keeps it in step with a shared list holder. A change of that holder
 * runs showState, which picks the loading, failed or list page and fills the summary and the rows.
 * Search text, role filter, fold state and card links are kept as members, and a change to one of
 * them ends in showRows, which rebuilds the rows from the holder's current list. Edits go out
 * through the dialog, and a reported change comes back as a reload. The floating button lies
 * outside the layouts and is placed by hand on each resize.
 */
#include "StaffListScreen.h"

#include "StaffListRules.h"
#include "StaffStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/staff/StaffCardLinks.h"
#include "core/staff/StaffListNotifier.h"
#include "core/staff/StaffRole.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/mod.h"
#include "platform/i18n/keys/qrd.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using LoadState = LoadStates::State;

QLabel *glyphLabel(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is requested at the parent's device pixel ratio, so the glyph is rendered for the
    // display's scaling and not stretched to it.
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    return label;
}

// A small rounded label in a colour on a tint of it (the role pills and chips).
DataLabel *pill(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new DataLabel(text, parent);
    // The colours are written into the style sheet as fixed hex values, so a pill keeps the colour
    // it was made with; another colour needs a new pill.
    label->setStyleSheet(
            QStringLiteral("background: %1; color: %2; border-radius: 10px;"
                           " padding: 3px 10px;")
                    .arg(AppTheme::mix(AppTheme::surface(), colour, 0.1).name(), colour.name()));
    setTextStyle(label, 12, QFont::DemiBold);
    return label;
}

// A card the rows and the summary stand on.
class StaffCardButton : public QAbstractButton
{
public:
    explicit StaffCardButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // The size comes from the layout set on the button. Without a layout the result is an invalid
    // QSize, which tells a parent layout that there is no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(AppTheme::borderColor(), 1));
        painter.setBrush(isDown() ? AppTheme::mix(AppTheme::surface(), AppTheme::control(), 0.06)
                                  : AppTheme::surface());
        // The half-pixel inset centres the 1 px border on whole pixels; on the bare rectangle half
        // of it would be clipped and the rest blurred. A button 100 px wide is outlined from 0.5
        // to 99.5.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// One member: initials on a square in the role's colour, name and e-mail, the
// card badge when a card is linked here, the role pill and an arrow.
StaffCardButton *staffRow(const StaffMember &member, const std::optional<QString> &card)
{
    const QColor colour = StaffRole::colourOf(member.role);
    // The row starts without a parent; showRows hands it to the rows layout, which gives it one
    // and with that an owner.
    auto *row = new StaffCardButton;
    row->setObjectName(QStringLiteral("staffRow_") + member.id);
    row->setMinimumHeight(AppTheme::kMinTouchSize + 20);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    auto *square =
            new RoundedPanel(AppTheme::mix(AppTheme::surface(), colour, 0.14), QColor(), 10, row);
    square->setFixedSize(StaffStyle::kInitialsSquare, StaffStyle::kInitialsSquare);
    auto *squareLayout = new QVBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    auto *initials = new DataLabel(staffInitials(member.fullName), square);
    initials->setObjectName(QStringLiteral("staffInitials"));
    setTextStyle(initials, 16, QFont::Bold);
    setTextColor(initials, colour);
    squareLayout->addWidget(initials, 0, Qt::AlignCenter);
    line->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An empty name still gets a visible dash, so the row keeps its name line, while the square
    // beside it shows the "?" of staffInitials.
    auto *name =
            new DataLabel(member.fullName.isEmpty() ? QStringLiteral("—") : member.fullName, row);
    name->setObjectName(QStringLiteral("staffRowName"));
    setTextStyle(name, StaffStyle::kRowNamePx, QFont::Bold);
    setTextColor(name, AppTheme::textPrimary2());
    texts->addWidget(name);
    auto *email = new DataLabel(member.email, row);
    email->setObjectName(QStringLiteral("staffRowEmail"));
    setTextStyle(email, StaffStyle::kSmallPx);
    setTextColor(email, AppTheme::textSecondary());
    texts->addWidget(email);
    // The stretch of 1 gives the texts all the spare width, which pushes the badge, the role pill
    // and the arrow to the right edge.
    line->addLayout(texts, 1);
    if (card) {
        QLabel *badge = glyphLabel(QStringLiteral("nfc"), AppTheme::success(), 20, row);
        badge->setObjectName(QStringLiteral("staffCardBadge"));
        badge->setToolTip(t(tr::modStaffNfcTooltipPrefix) + QLatin1Char(' ') + *card);
        line->addWidget(badge);
    }
    DataLabel *role = pill(StaffRole::byCode(member.role).label, colour, row);
    role->setObjectName(QStringLiteral("staffRoleBadge"));
    line->addWidget(role);
    line->addWidget(glyphLabel(QStringLiteral("chevron_right"), AppTheme::textMuted(), 22, row));
    return row;
}

} // namespace

// Builds the whole screen before any state is shown: showState and showRows use the labels, pages,
// layouts and floating button without null checks, so both calls at the end must stay behind the
// building steps.
StaffListScreen::StaffListScreen(StaffListSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("staffListScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    auto *body = new QWidget(this);
    // The page switcher needs the body widget, which does not exist yet in the initialiser list.
    // That is why it is an optional filled here, before the first setPage.
    m_states.emplace(body);
    m_states->setPage(LoadState::loading, makeLoadingPage(QStringLiteral("staffLoading"), body));

    auto *errorPage = new QWidget(body);
    errorPage->setObjectName(QStringLiteral("staffLoadFailed"));
    auto *errorLayout = new QVBoxLayout(errorPage);
    m_errorText = new DataLabel(errorPage);
    m_errorText->setObjectName(QStringLiteral("staffLoadError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    setTextColor(m_errorText, AppTheme::color(Semantic::danger));
    errorLayout->addWidget(m_errorText, 0, Qt::AlignCenter);
    m_states->setPage(LoadState::failed, errorPage);

    m_states->setPage(LoadState::content, buildListPage());
    column->addWidget(body, 1);

    // The button is a child of the screen itself and joins no layout, so it floats over the list
    // and does not scroll with it. showState decides when it is visible.
    m_fab = makeButton(ButtonRole::primary, QStringLiteral("staffFab"), t(tr::modStaffFabNew),
                       this);
    m_fab->setIcon(AppIcons::named(QStringLiteral("person_add")).icon(AppTheme::onControl()));
    m_fab->setMinimumHeight(AppTheme::kMinTouchSize + 8);
    connect(m_fab, &QPushButton::clicked, this, [this] { openEdit(std::nullopt); });
    m_fab->raise();

    connect(&m_sources.staff, &Observable::changed, this, &StaffListScreen::showState);
    // The signal reports only later changes. This direct call shows what the holder has already,
    // so a list loaded earlier appears without waiting.
    showState();
    loadCardLinks();
}

QWidget *StaffListScreen::buildTopBar()
{
    const PageTopBar top = makePageTopBar(QStringLiteral("staff"), t(tr::modStaffAppBarTitle),
                                          m_sources.back, this);
    top.back->setToolTip(t(tr::modStaffBack));
    QWidget *bar = top.bar;
    QHBoxLayout *line = top.line;
    QToolButton *qr = makeBareIconButton(QStringLiteral("staffApps"),
                                         AppIcons::named(QStringLiteral("qr_code_2")),
                                         AppTheme::textPrimary2(), 24, bar);
    qr->setToolTip(t(tr::qrdTooltip));
    connect(qr, &QToolButton::clicked, this, [this] {
        // The callback is optional: calling an empty std::function would throw, so a tap without
        // one does nothing.
        if (m_sources.openApps)
            m_sources.openApps(this);
    });
    line->addWidget(qr);
    QToolButton *reload = makeBareIconButton(QStringLiteral("staffRefresh"),
                                             AppIcons::named(QStringLiteral("refresh")),
                                             AppTheme::textPrimary2(), 24, bar);
    reload->setToolTip(t(tr::modStaffRefresh));
    connect(reload, &QToolButton::clicked, this, &StaffListScreen::refresh);
    line->addWidget(reload);
    return bar;
}

// Builds the list page once and keeps pointers to the parts that change: the total, the role
// counts, the shown count, the arrow, the chips and the rows. showSummary and showRows refill
// these later, so no staff data is read here.
QWidget *StaffListScreen::buildListPage()
{
    m_listPage = new QScrollArea;
    m_listPage->setObjectName(QStringLiteral("staffListPage"));
    m_listPage->setWidgetResizable(true);
    m_listPage->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget(m_listPage);
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(StaffStyle::kPagePadding, 12, StaffStyle::kPagePadding, 0);
    auto *page = new QWidget(outer);
    page->setMaximumWidth(StaffStyle::kListMaxWidth);
    centring->addWidget(page, 1);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The summary: the total and one chip per catalogue role.
    auto *summary = new RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 14, page);
    summary->setObjectName(QStringLiteral("staffSummary"));
    auto *summaryColumn = new QVBoxLayout(summary);
    summaryColumn->setContentsMargins(16, 14, 16, 14);
    summaryColumn->setSpacing(10);
    auto *totalLine = new QHBoxLayout;
    totalLine->setSpacing(10);
    totalLine->addWidget(glyphLabel(QStringLiteral("groups"), AppTheme::control(), 24, summary));
    auto *totalLabel = new DataLabel(t(tr::modStaffTotalStaff), summary);
    setTextStyle(totalLabel, 15, QFont::DemiBold);
    totalLine->addWidget(totalLabel);
    m_total = new DataLabel(summary);
    m_total->setObjectName(QStringLiteral("staffTotal"));
    setTextStyle(m_total, 20, QFont::Bold);
    totalLine->addWidget(m_total);
    totalLine->addStretch();
    summaryColumn->addLayout(totalLine);
    m_roleCounts = new QWidget(summary);
    m_roleCounts->setObjectName(QStringLiteral("staffRoleCounts"));
    new QHBoxLayout(m_roleCounts);
    m_roleCounts->layout()->setContentsMargins(0, 0, 0, 0);
    m_roleCounts->layout()->setSpacing(8);
    summaryColumn->addWidget(m_roleCounts);
    column->addWidget(summary);

    // The search field and the role filter.
    m_searchField = new QLineEdit(page);
    m_searchField->setObjectName(QStringLiteral("staffSearch"));
    m_searchField->setPlaceholderText(t(tr::modStaffSearchHint));
    m_searchField->setMinimumHeight(AppTheme::kMinTouchSize);
    m_searchField->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::textMuted()),
                             QLineEdit::LeadingPosition);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The text is stored as typed, since filteredStaff does the trimming and the case folding.
        // Rows are rebuilt on every keystroke from the list in memory, with no new load.
        m_search = text;
        showRows();
    });
    column->addWidget(m_searchField);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    QPushButton *all = makeChip(QStringLiteral("staffFilter_ALL"), t(tr::modStaffFilterAll), page);
    connect(all, &QPushButton::clicked, this, [this] { setRoleFilter(std::nullopt); });
    // The chips are remembered in a list because showRows must repaint them all whenever the
    // filter changes.
    m_filterChips.append(all);
    chips->addWidget(all);
    for (const StaffRole &role : StaffRole::catalogue()) {
        QPushButton *chip = makeChip(QStringLiteral("staffFilter_") + role.code, role.label, page);
        // The code is copied into the handler, which runs long after the loop variable is gone. An
        // empty filter equals no code, so the first tap on a role sets it and a second tap on the
        // same role yields nullopt.
        connect(chip, &QPushButton::clicked, this, [this, code = role.code] {
            // Choosing the chosen role again clears the filter.
            setRoleFilter(m_roleFilter == code ? std::nullopt : std::optional<QString>(code));
        });
        m_filterChips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch();
    column->addLayout(chips);

    // The list header: a tap anywhere folds or unfolds the rows.
    auto *header = new StaffCardButton(page);
    header->setObjectName(QStringLiteral("staffListHeader"));
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(14, 10, 10, 10);
    headerLine->setSpacing(10);
    headerLine->addWidget(glyphLabel(QStringLiteral("list"), AppTheme::textPrimary2(), 22, header));
    auto *listTitle = new DataLabel(t(tr::modStaffListTitle), header);
    setTextStyle(listTitle, 15, QFont::Bold);
    headerLine->addWidget(listTitle);
    m_shownCount = pill(QString(), AppTheme::control(), header);
    m_shownCount->setObjectName(QStringLiteral("staffShownCount"));
    headerLine->addWidget(m_shownCount);
    headerLine->addStretch();
    m_expandArrow = makeBareIconButton(QStringLiteral("staffListArrow"),
                                       AppIcons::named(QStringLiteral("expand_less")),
                                       AppTheme::textSecondary(), 24, header);
    // The arrow only displays the fold state. Letting mouse events through means a tap on it
    // reaches the header; otherwise the arrow would take the tap and nothing would fold.
    m_expandArrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    headerLine->addWidget(m_expandArrow);
    connect(header, &QAbstractButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        showRows();
    });
    column->addWidget(header);

    m_rows = new QWidget(page);
    m_rows->setObjectName(QStringLiteral("staffRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(m_rows);
    column->addSpacing(StaffStyle::kFabClearance);
    column->addStretch();
    m_listPage->setWidget(outer);
    return m_listPage;
}

// Both reads start together and finish in either order; each redraws the rows by itself when its
// result arrives.
void StaffListScreen::refresh()
{
    // The completion handler is empty because the new list reaches the screen through the changed
    // signal connected in the constructor.
    QCoro::connect(m_sources.staff.reload(), this, [] {});
    loadCardLinks();
}

void StaffListScreen::openEdit(std::optional<StaffMember> member)
{
    StaffEditDialog::show(this, m_sources.edit, std::move(member),
                          [this](std::optional<bool> changed) {
                              // Only an explicit true reloads. A dialog that ends with false or
                              // with no value leaves the list as it is.
                              if (changed.value_or(false))
                                  refresh();
                          });
}

void StaffListScreen::loadCardLinks()
{
    // With this screen as the context, the handler does not run once the screen has been
    // destroyed, so a late result cannot touch deleted widgets.
    QCoro::connect(staffCardsById(m_sources.edit.cards), this,
                   [this](const QMap<QString, QString> &cards) {
                       // The map is replaced as a whole, so a card that is no longer linked loses
                       // its badge. showRows fills only the list page and does not switch pages,
                       // so it may run before the staff list has arrived.
                       m_cardOf = cards;
                       showRows();
                   });
}

void StaffListScreen::showState()
{
    const StaffListNotifier::State &state = m_sources.staff.state();
    // The error is tested first, so a state with an error shows the failed page even if it also
    // carries a list. A state with neither error nor data counts as loading.
    if (state.hasError()) {
        m_errorText->setText(t(tr::modStaffLoadError) + QLatin1Char('\n') + state.error);
        m_states->show(LoadState::failed);
    } else if (state.hasData()) {
        showSummary(state.value);
        showRows();
        m_states->show(LoadState::content);
    } else {
        m_states->show(LoadState::loading);
    }
    // Visibility follows the data, so a new member cannot be started from here until a list has
    // been loaded.
    m_fab->setVisible(state.hasData());
}

void StaffListScreen::showSummary(const QList<StaffMember> &staff)
{
    // The total counts every member, the chips only catalogue roles. With 5 members, one of them
    // with a code outside the catalogue, the total reads 5 while the chips add up to 4.
    m_total->setText(QString::number(staff.size()));
    const QMap<QString, int> counts = staffCountsByRole(staff);
    QLayout *line = m_roleCounts->layout();
    // Empties the line before refilling it, as chips would otherwise pile up with each change. The
    // trailing stretch has no widget, and deleting the null pointer it returns is harmless.
    while (QLayoutItem *item = line->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StaffRole &role : StaffRole::catalogue()) {
        // A role that no member has is missing from the map; value() then gives 0, so its chip
        // still appears with a zero.
        DataLabel *chip = pill(QStringLiteral("● ") + role.label + QStringLiteral(" · ")
                                       + QString::number(counts.value(role.code)),
                               StaffRole::colourOf(role.code), m_roleCounts);
        chip->setObjectName(QStringLiteral("staffCount_") + role.code);
        line->addWidget(chip);
    }
    // The stretch was removed with the old chips and has to be added again to keep them on the
    // left. The cast holds because buildListPage gives this widget a QHBoxLayout.
    static_cast<QHBoxLayout *>(line)->addStretch();
}

// Rebuilds everything that depends on the search, the filter, the fold state or the card links. It
// reads them from the members, so callers store the new value first and then call it.
void StaffListScreen::showRows()
{
    const StaffListNotifier::State &state = m_sources.staff.state();
    const QList<StaffMember> shown = filteredStaff(state.value, m_search, m_roleFilter);
    m_shownCount->setText(QString::number(shown.size()));
    m_expandArrow->setIcon(AppIcons::named(m_expanded ? QStringLiteral("expand_less")
                                                      : QStringLiteral("expand_more"))
                                   .icon(AppTheme::textSecondary()));
    for (QPushButton *chip : m_filterChips) {
        // The role code is recovered from the chip's object name: "staffFilter_ALL" without its
        // 12-character prefix gives "ALL". Changing the prefix in buildListPage alone would break
        // the highlighting.
        const QString code = chip->objectName().mid(QStringLiteral("staffFilter_").size());
        setChipChosen(chip, m_roleFilter ? code == *m_roleFilter : code == QLatin1String("ALL"));
    }
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows->setVisible(m_expanded);
    // The old rows are already deleted at this point, so a folded list holds no row widgets, while
    // the count and the chips above are still up to date.
    if (!m_expanded)
        return;
    for (const StaffMember &member : shown) {
        // The optional separates a member without a linked card from one with a card; only the
        // latter gets the badge.
        const std::optional<QString> card = m_cardOf.contains(member.id)
                ? std::optional<QString>(m_cardOf.value(member.id))
                : std::nullopt;
        StaffCardButton *row = staffRow(member, card);
        // The member is captured by value, because the filtered list it comes from ends with this
        // method while the row stays clickable.
        connect(row, &QAbstractButton::clicked, this, [this, member] { openEdit(member); });
        m_rowsLayout->addWidget(row);
    }
    if (shown.isEmpty()) {
        // An empty result has two causes with different texts: a search or role that matches
        // nobody, or a list without staff.
        const bool filtering = !m_search.isEmpty() || m_roleFilter.has_value();
        auto *empty = new QWidget(m_rows);
        empty->setObjectName(filtering ? QStringLiteral("staffEmptyFiltered")
                                       : QStringLiteral("staffEmptyNoStaff"));
        auto *emptyColumn = new QVBoxLayout(empty);
        emptyColumn->setContentsMargins(0, 24, 0, 24);
        emptyColumn->addWidget(
                glyphLabel(filtering ? QStringLiteral("search_off") : QStringLiteral("groups"),
                           AppTheme::textMuted(), 40, empty),
                0, Qt::AlignHCenter);
        auto *text = new DataLabel(
                filtering ? t(tr::modStaffEmptyFiltered) : t(tr::modStaffEmptyNoStaff), empty);
        text->setObjectName(QStringLiteral("staffEmptyText"));
        text->setAlignment(Qt::AlignHCenter);
        text->setWordWrap(true);
        setTextColor(text, AppTheme::textSecondary());
        emptyColumn->addWidget(text);
        m_rowsLayout->addWidget(empty);
    }
}

void StaffListScreen::setRoleFilter(std::optional<QString> role)
{
    m_roleFilter = std::move(role);
    showRows();
}

void StaffListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void StaffListScreen::placeFab()
{
    if (!m_fab)
        return;
    // The button is at least 160 px wide. With a hint of 140 on a screen 800 px wide, it starts at
    // 800 - 160 - 24 = 616 and ends 24 px before the right edge.
    const QSize size = m_fab->sizeHint().expandedTo(QSize(160, AppTheme::kMinTouchSize + 8));
    m_fab->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(),
                       size.height());
    m_fab->raise();
}

} // namespace velmora::pos
