/*
 * Shows the programme's settings, a search field and the matching customers, and lays a customer's
 * detail over them on request. The settings and the customers load independently, each with its
 * own set of loading, failed and content pages, and both are redrawn when their notifier signals a
 * change. Typed text goes through setSearch, which swaps the customer notifier, and showCustomers
 * then passes its rows to the model. The constructor has to build all the pages before its first
 * showConfig and setSearch, since both write into those widgets.
 */
#include "LoyaltyScreen.h"

#include "CustomerLoyaltyDetailScreen.h"
#include "LoyaltyCustomerList.h"
#include "LoyaltyStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

QLabel *screenGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).icon(colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// The pointer to member lets one loop read a different threshold from the same settings for each
// chip.
struct TierChip
{
    const char *name; // fixed English words, as on every terminal
    Semantic colour;
    double LoyaltyConfig::*threshold;
};

} // namespace

LoyaltyScreen::LoyaltyScreen(LoyaltyScreenSources sources, QWidget *parent)
    : QWidget(parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("loyaltyScreen"));
    // The first widget added becomes the current one, so the screen opens on the list page. A
    // detail is added beside it later and removed on closing.
    m_screens = new QStackedLayout(this);
    m_listPage = new QWidget(this);
    m_screens->addWidget(m_listPage);

    auto *outer = new QVBoxLayout(m_listPage);
    outer->setContentsMargins(0, 0, 0, 0);
    const PageTopBar top = makePageTopBar(QStringLiteral("loyalty"), t(tr::modLoyaltyAppBarTitle),
                                          m_sources.back, m_listPage);
    QToolButton *refreshButton = makeBareIconButton(QStringLiteral("loyaltyRefresh"),
                                                    AppIcons::named(QStringLiteral("refresh")),
                                                    AppTheme::textPrimary2(), 24, top.bar);
    refreshButton->setToolTip(t(tr::modLoyaltyRefresh));
    connect(refreshButton, &QToolButton::clicked, this, &LoyaltyScreen::refresh);
    top.line->addWidget(refreshButton);
    outer->addWidget(top.bar);

    auto *body = new QWidget(m_listPage);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 12);
    column->setSpacing(12);
    outer->addWidget(body, 1);

    auto *configBox = new QWidget(body);
    m_configPages.emplace(configBox);
    // Only the loading and failed pages are made here. The content page depends on the settings
    // and is built by showConfig when they arrive.
    m_configPages->setPage(LoadStates::State::loading,
                           makeLoyaltyLoadingCard(QStringLiteral("loyaltyConfigLoading"),
                                                  t(tr::modLoyaltyLoadingConfig), configBox));
    m_configError = makeLoyaltyErrorCard(QStringLiteral("loyaltyConfigError"), configBox);
    m_configPages->setPage(LoadStates::State::failed, m_configError);
    column->addWidget(configBox);

    m_searchField = new QLineEdit(body);
    m_searchField->setObjectName(QStringLiteral("loyaltySearch"));
    m_searchField->setPlaceholderText(t(tr::modLoyaltySearchHint));
    // The same limit is applied again in setSearch, after trimming.
    m_searchField->setMaxLength(LoyaltyRepository::kMaxSearchLength);
    m_searchField->setMinimumHeight(AppTheme::kMinTouchSize);
    m_searchField->addAction(AppIcons::named(QStringLiteral("search")).icon(AppTheme::textMuted()),
                             QLineEdit::LeadingPosition);
    // Each edit reaches setSearch at once, which drops those that leave the trimmed text
    // unchanged, such as a trailing space.
    connect(m_searchField, &QLineEdit::textChanged, this, &LoyaltyScreen::setSearch);
    column->addWidget(m_searchField);

    auto *customersBox = new QWidget(body);
    m_customerPages.emplace(customersBox);
    m_customerPages->setPage(LoadStates::State::loading,
                             makeLoyaltyLoadingCard(QStringLiteral("loyaltyCustomersLoading"),
                                                    t(tr::modLoyaltyLoadingCustomers),
                                                    customersBox));
    m_customersError = makeLoyaltyErrorCard(QStringLiteral("loyaltyCustomersError"), customersBox);
    m_customerPages->setPage(LoadStates::State::failed, m_customersError);
    // One page serves both empty cases. Its icon and text stay blank until showCustomers knows
    // whether a search was active.
    auto *empty = new QWidget(customersBox);
    empty->setObjectName(QStringLiteral("loyaltyEmpty"));
    auto *emptyColumn = new QVBoxLayout(empty);
    m_emptyIcon = new QLabel(empty);
    m_emptyIcon->setObjectName(QStringLiteral("loyaltyEmptyIcon"));
    emptyColumn->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(empty);
    m_emptyText->setObjectName(QStringLiteral("loyaltyEmptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    setTextColor(m_emptyText, AppTheme::textSecondary());
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch();
    m_customerPages->setPage(LoadStates::State::empty, empty);
    m_list = new QListView(customersBox);
    m_list->setObjectName(QStringLiteral("loyaltyCustomers"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A tap opens the customer through clicked, so no row needs to stay selected when the detail
    // closes.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Setting a model or a delegate on a view does not hand over ownership, so both get the list
    // as parent and are deleted with it.
    m_model = new LoyaltyCustomerModel(m_list);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new LoyaltyCustomerDelegate(m_list));
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { openCustomer(index.row()); });
    m_customerPages->setPage(LoadStates::State::content, m_list);
    column->addWidget(customersBox, 1);

    // Connecting before watch means that a change signalled while it runs is not missed. The
    // direct showConfig call then covers settings that were loaded earlier and may signal nothing
    // new.
    connect(&m_sources.config, &Observable::changed, this, &LoyaltyScreen::showConfig);
    m_sources.config.watch();
    showConfig();
    setSearch(QString());
}

LoyaltyScreen::~LoyaltyScreen() = default;

// Builds the card from the settings as they stand at the call. Nothing in it is updated later: a
// change reaches the screen when showConfig replaces the whole card, and that method calls here
// only once loading and failure are ruled out.
QWidget *LoyaltyScreen::buildConfigCard(QWidget *parent)
{
    const LoyaltyConfig config = m_sources.config.state().value;
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("loyaltyConfigCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and border on the card itself. Without it the rule
    // would also apply to the labels inside.
    card->setStyleSheet(QStringLiteral("#loyaltyConfigCard { background: %1; border: 1px solid %2; "
                                       "border-radius: 12px; }")
                                .arg(AppTheme::surface().name(), AppTheme::borderColor().name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto *head = new QHBoxLayout;
    head->addWidget(screenGlyph(QStringLiteral("star"), AppTheme::color(Semantic::loyaltyProgramme),
                                24, card));
    auto *title = new QLabel(t(tr::modLoyaltyConfigTitle), card);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    head->addWidget(title, 1);
    head->addWidget(makeLoyaltyBadge(
            QStringLiteral("loyaltyStatus"),
            config.enabled ? t(tr::modLoyaltyStatusActive) : t(tr::modLoyaltyStatusInactive),
            config.enabled ? AppTheme::success() : AppTheme::textMuted(), card));
    column->addLayout(head);

    auto *rows = new QGridLayout;
    // Each entry holds the visible label, then the value's object name and its text. The rate is
    // written with two decimals and a point whatever the language, so 1.5 starts as "1.50".
    const QList<QPair<QString, QPair<QString, QString>>> lines = {
            {t(tr::modLoyaltyRowManatToPoint),
             {QStringLiteral("loyaltyRate"),
              QString::number(config.pointsPerManatEarned, 'f', 2) + QLatin1Char(' ')
                      + t(tr::modLoyaltyPointsSuffix)}},
            {t(tr::modLoyaltyRowAutoAward),
             {QStringLiteral("loyaltyAutoAward"),
              config.autoAward ? t(tr::modLoyaltyValueYes) : t(tr::modLoyaltyValueNo)}},
            {t(tr::modLoyaltyRowRedeem),
             {QStringLiteral("loyaltyRedeem"),
              config.allowRedeem ? t(tr::modLoyaltyValueActive) : t(tr::modLoyaltyValueInactive)}},
    };
    int row = 0;
    for (const auto &[label, value] : lines) {
        auto *name = new QLabel(label, card);
        setTextColor(name, AppTheme::textSecondary());
        rows->addWidget(name, row, 0);
        auto *shown = new DataLabel(value.second, card);
        shown->setObjectName(value.first);
        shown->setStyleSheet(QStringLiteral("font-weight: 600;"));
        rows->addWidget(shown, row, 1, Qt::AlignRight);
        ++row;
    }
    column->addLayout(rows);

    auto *tiersLabel = new QLabel(t(tr::modLoyaltyTiersLabel), card);
    setTextColor(tiersLabel, AppTheme::textSecondary());
    column->addWidget(tiersLabel);
    auto *chips = new QHBoxLayout;
    static const TierChip kChips[] = {
            {"Bronze", Semantic::metalBronze, &LoyaltyConfig::bronzeThreshold},
            {"Silver", Semantic::metalSilver, &LoyaltyConfig::silverThreshold},
            {"Gold", Semantic::metalGold, &LoyaltyConfig::goldThreshold},
            {"Platinum", Semantic::metalPlatinum, &LoyaltyConfig::platinumThreshold},
    };
    // Thresholds are rounded to whole points for display only, so a gold threshold of 499.6 reads
    // "Gold ≥ 500". The English name also ends the badge's object name, as in "loyaltyTierGold".
    for (const TierChip &chip : kChips) {
        const QString text = QString::fromLatin1(chip.name) + QStringLiteral(" ≥ ")
                + QString::number(std::llround(config.*chip.threshold));
        chips->addWidget(
                makeLoyaltyBadge(QStringLiteral("loyaltyTier") + QString::fromLatin1(chip.name),
                                 text, AppTheme::color(chip.colour), card));
    }
    chips->addStretch();
    column->addLayout(chips);

    QPushButton *console = makeButton(ButtonRole::secondary, QStringLiteral("loyaltyOpenConsole"),
                                      t(tr::modLoyaltyOpenDashboard), card);
    console->setIcon(AppIcons::named(QStringLiteral("open_in_new")).icon(AppTheme::control()));
    // Without an address or an opener the press does nothing.
    connect(console, &QPushButton::clicked, this, [this] {
        // Only an https address is ever handed over; one the system cannot open is ignored.
        if (m_sources.consoleUrl && m_sources.openUrl)
            m_sources.openUrl(*m_sources.consoleUrl);
    });
    column->addWidget(console, 0, Qt::AlignLeft);
    return card;
}

// Runs once at construction and again on each change of the settings. Loading is tested first and
// failure second, so the value is read only when neither holds.
void LoyaltyScreen::showConfig()
{
    const auto &state = m_sources.config.state();
    if (state.isLoading()) {
        m_configPages->show(LoadStates::State::loading);
        return;
    }
    if (state.hasError()) {
        setLoyaltyErrorCardText(m_configError, state.error);
        m_configPages->show(LoadStates::State::failed);
        return;
    }
    // The old card has to leave the stack before its successor joins, or each change would add
    // another page. Its deletion waits for the event loop, so a handler of the card that is still
    // running can finish.
    if (m_configCard) {
        m_configPages->stack()->removeWidget(m_configCard);
        m_configCard->deleteLater();
    }
    m_configCard = buildConfigCard(m_configPages->stack()->parentWidget());
    m_configPages->setPage(LoadStates::State::content, m_configCard);
    // Needed even if the content page was already showing, because removing the old card makes the
    // stack move to another page.
    m_configPages->show(LoadStates::State::content);
}

// Switches the screen to the notifier for the given text. Surrounding spaces do not count, so "
// anna " and "anna" are the same search.
void LoyaltyScreen::setSearch(const QString &typed)
{
    const QString search = typed.trimmed().left(LoyaltyRepository::kMaxSearchLength);
    // The null test lets the constructor's first call through: its empty text equals the initial
    // m_search, and without the test no customers would be requested.
    if (m_customers && search == m_search)
        return;
    m_search = search;
    // A notifier held elsewhere can outlive this switch, and without the disconnect it would go on
    // triggering showCustomers for a search no longer on screen. On the first call there is no
    // connection yet, and disconnecting does nothing.
    disconnect(m_customersWatch);
    m_customers = m_sources.customers(m_search);
    m_customersWatch =
            connect(m_customers.get(), &Observable::changed, this, &LoyaltyScreen::showCustomers);
    m_customers->watch();
    // The notifier may already hold an answer, in which case waiting for its signal could leave
    // the previous search's page up.
    showCustomers();
}

// Reads the notifier of the current search, whichever signal or call led here, so the page shown
// always belongs to m_search.
void LoyaltyScreen::showCustomers()
{
    const auto &state = m_customers->state();
    if (state.isLoading()) {
        m_customerPages->show(LoadStates::State::loading);
        return;
    }
    if (state.hasError()) {
        setLoyaltyErrorCardText(m_customersError, state.error);
        m_customerPages->show(LoadStates::State::failed);
        return;
    }
    if (state.value.isEmpty()) {
        // m_search is already trimmed, so typing only spaces counts as no search and gives the "no
        // customers" text.
        const bool filtered = !m_search.isEmpty();
        m_emptyIcon->setPixmap(
                AppIcons::named(filtered ? QStringLiteral("search_off") : QStringLiteral("people"))
                        .icon(AppTheme::textMuted())
                        .pixmap(40, 40));
        m_emptyText->setText(filtered ? t(tr::modLoyaltyEmptyFiltered)
                                      : t(tr::modLoyaltyEmptyNoCustomers));
        m_customerPages->show(LoadStates::State::empty);
        return;
    }
    // The model is filled only on this path. While another page is showing it keeps its earlier
    // rows, but the list that could be tapped is hidden.
    m_model->setCustomers(state.value);
    m_customerPages->show(LoadStates::State::content);
}

void LoyaltyScreen::refresh()
{
    // Both load again; the sections keep what they show until the answers come.
    auto *config = &m_sources.config;
    // This copy, captured by the callback below, keeps the notifier alive until its reload ends,
    // even if a new search replaces m_customers in the meantime. The settings holder is only
    // referenced, so it has to outlive the reload by itself.
    std::shared_ptr<LoyaltyCustomersNotifier> customers = m_customers;
    // The callbacks are empty because results arrive through the changed signals connected
    // earlier.
    QCoro::connect(config->invalidate(), this, [] {});
    QCoro::connect(customers->invalidate(), this, [customers] {});
}

void LoyaltyScreen::openCustomer(int row)
{
    // An invalid index gives row -1, and customerAt does no range check of its own.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // Closing first keeps at most one detail in the stack.
    closeDetail();
    // The detail takes its customer by value, so a list reload that resets the model while it is
    // open leaves its record intact.
    m_detail = new CustomerLoyaltyDetailScreen(
            m_model->customerAt(row),
            CustomerLoyaltyDetailSources{.repository = m_sources.repository,
                                         .config = m_sources.config,
                                         .cards = m_sources.cards,
                                         .cardReader = m_sources.cardReader,
                                         .back = [this] { closeDetail(); }},
            this);
    m_screens->addWidget(m_detail);
    // The list page stays alive underneath, so the search text and the loaded rows are still there
    // on the way back.
    m_screens->setCurrentWidget(m_detail);
}

// Serves both the detail's back action and openCustomer. With no detail open it does nothing, so a
// repeated call is harmless.
void LoyaltyScreen::closeDetail()
{
    if (!m_detail)
        return;
    m_screens->setCurrentWidget(m_listPage);
    m_screens->removeWidget(m_detail);
    // The call may come from a handler inside the detail itself, so deletion is left to the event
    // loop; deleting at once would destroy the widget while its own code is still running.
    // Clearing the pointer straight after lets a new detail open before the old one is gone.
    m_detail->deleteLater();
    m_detail = nullptr;
}

} // namespace velmora::pos
