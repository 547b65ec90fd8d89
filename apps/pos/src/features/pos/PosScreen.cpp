/*
 * Builds the selling screen from its sidebar, top bar, cart and catalog, and turns card readings
 * into cart changes. The work that need not delay the first paint, the card poll and the
 * refreshes, is put off until the screen has been shown once. From then on changes of the hardware
 * setting start or stop the poll through syncNfcPolling. A reading goes from onNfcEvent through
 * the match to onCardMatched, and an unknown card on through the link dialog and the customer list
 * to linkCard. Each wait on a task is tied to the screen, so its answer is dropped once the screen
 * is gone.
 */
#include "features/pos/PosScreen.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/async/Detached.h"
#include "core/auth/AuthService.h"
#include "core/cart/CartNotifier.h"
#include "core/customers/CustomerCards.h"
#include "core/customers/CustomerReads.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "core/payments/SalesChannelsReload.h"
#include "theme/AppTheme.h"
#include "features/pos/CatalogColumn.h"
#include "features/pos/CustomerListDialog.h"
#include "features/pos/LeftSidebar.h"
#include "features/pos/PosStyle.h"
#include "features/pos/topbar/TopNavBar.h"
#include "features/pos/cart/CartPanel.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Any name other than the three tested gets the bronze colour, so an unfamiliar tier still has a
// valid background.
QColor tierColor(const QString &tier)
{
    if (tier == QStringLiteral("Platinum"))
        return AppTheme::color(Semantic::tierPlatinum);
    if (tier == QStringLiteral("Gold"))
        return AppTheme::color(Semantic::tierGold);
    if (tier == QStringLiteral("Silver"))
        return AppTheme::color(Semantic::tierSilver);
    return AppTheme::color(Semantic::tierBronze);
}

} // namespace

// Neither call is waited for here: the flags task runs detached under a name, and the screen's
// parts pick up the results later.
void startSellingScreenRefreshes(FeatureFlagsService &flags, SalesChannelsNotifier &channels)
{
    startDetached(flags.refresh(), "feature flags refresh");
    reloadSalesChannels(channels);
}

// Builds the toast without touching the cart or the screen. With 1249.6 points the tier is looked
// up from 1249.6 while the text shows 1250. With 0 points, or with loyalty off, no tier is looked
// up and the name stands alone.
SnackBar customerCardSnack(const CustomerEntity &customer, bool loyaltyOn,
                           const Translations &texts)
{
    const double points = customer.loyaltyPoints();
    // tierFor is asked only for points above 0, so a customer without points is not shown with a
    // tier. An empty result from it also leads to the name-only toast.
    const std::optional<QString> tier =
            loyaltyOn && points > 0 ? CartNotifier::tierFor(points) : std::nullopt;
    if (!tier)
        return SnackBar{.content = customer.fullName(), .backgroundColor = AppTheme::accent()};
    // The tier reads the points as they are; only the shown number is rounded.
    const QString shownPoints = QString::number(std::round(points), 'f', 0);
    return SnackBar{.content = customer.fullName() + QStringLiteral("  ·  ") + *tier
                            + QStringLiteral("  ·  ⭐ ") + shownPoints + QLatin1Char(' ')
                            + texts.t(tr::posLoyaltyPointsSuffix),
                    .backgroundColor = tierColor(*tier)};
}

// The parts are children of this widget, so Qt deletes them with it. The services are held or
// passed on by reference and have to outlive the screen.
PosScreen::PosScreen(AuthService &auth, PosScreenServices services, PosScreenDeps deps,
                     QWidget *parent)
    : QWidget(parent)
    , m_auth(auth)
    , m_deps(std::move(deps))
    , m_data(services.data)
    , m_salesChannels(services.salesChannels)
    , m_program(services.program)
{
    setObjectName(QStringLiteral("PosScreen"));
    setAutoFillBackground(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // `deps` was moved into m_deps in the initializer list, so its callbacks must be read from
    // m_deps from here on.
    m_sidebar = new LeftSidebar(m_deps.push, services.display, this);
    row->addWidget(m_sidebar);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = new TopNavBar(m_auth, services.data, services.display, services.notifications,
                             services.salesChannels, m_program.featureFlags, services.topBar,
                             TopNavBarDeps{.go = m_deps.go, .push = m_deps.push}, this);
    column->addWidget(m_topBar);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Actions given in the deps replace the live ones entirely; the live set is built only when
    // none were given. The manager check is passed as a function, so it gives the role of whoever
    // is signed in when it is called, not at construction.
    m_cart = new CartPanel(
            m_deps.cartActions
                    ? *m_deps.cartActions
                    : liveCartPanelActions(
                            services.data,
                            CheckoutServices{.auth = m_auth,
                                             .settings = m_program.settings,
                                             .featureFlags = m_program.featureFlags,
                                             .hardware = m_program.hardware,
                                             .orders = m_program.orders,
                                             .loyaltySettlement = services.loyaltySettlement,
                                             .payment = services.payment,
                                             .api = services.api,
                                             .tables = services.topBar.tables}),
            services.data, services.customerPicker, m_program.settings, m_program.featureFlags,
            [&auth = m_auth] { return auth.state().isManager(); }, services.topBar.tables, this);
    m_catalog = new CatalogColumn(services.data, services.session, services.display,
                                  services.catalogEditors,
                                  CatalogServices{.auth = m_auth,
                                                  .database = m_program.database,
                                                  .pictures = m_program.pictures,
                                                  .categoryOrder = services.categoryOrder},
                                  this);
    body->addWidget(m_cart);
    // The stretch of 1 gives the catalog the width the cart leaves over.
    body->addWidget(m_catalog, 1);
    column->addLayout(body, 1);
    row->addLayout(column, 1);

    const auto onStaff = [this](const AuthState &state) { m_sidebar->setStaff(state); };
    // The signal reports later changes only, so the staff member already signed in is set by hand
    // first.
    onStaff(m_auth.state());
    connect(&m_auth, &AuthService::changed, this, onStaff);

    // The starting value to compare later changes with. No poll starts here; that waits for the
    // first frame.
    m_lastNfcEnabled = m_program.hardware.state().nfcEnabled;
    connect(&m_program.hardware, &Observable::changed, this, &PosScreen::onHardwareChanged);
}

PosScreen::~PosScreen()
{
    // Closing stops the poll this screen runs, without waiting for it. A poll
    // that another start replaced (its stream closed) is someone else's now.
    if (m_nfcStream && !m_nfcStream->isClosed()) {
        // Disconnected before stopping, so that an end of the stream caused by stopPolling does
        // not call back into a screen that is being destroyed.
        disconnect(m_nfcStream, nullptr, this, nullptr);
        m_program.nfc.stopPolling();
    }
}

// A widget gets a show event each time it becomes visible again, so the flag keeps the deferred
// start to the first one.
void PosScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    // Once the frame has been painted: the screen shows before the work starts.
    QTimer::singleShot(0, this, &PosScreen::afterFirstFrame);
}

// The poll is brought in line with the setting as it is now, which covers a change made between
// construction and this moment. A hook in the deps replaces the default refreshes rather than
// adding to them.
void PosScreen::afterFirstFrame()
{
    syncNfcPolling();
    if (m_deps.afterFirstFrame)
        m_deps.afterFirstFrame();
    else
        startSellingScreenRefreshes(m_program.featureFlags, m_salesChannels);
}

// Reacts only when the NFC switch itself has flipped; other hardware changes leave the poll alone.
// Before the first show the new value is just remembered, since afterFirstFrame reads the setting
// afresh.
void PosScreen::onHardwareChanged()
{
    const bool enabled = m_program.hardware.state().nfcEnabled;
    if (enabled == m_lastNfcEnabled)
        return;
    m_lastNfcEnabled = enabled;
    if (m_firstFrameSeen)
        syncNfcPolling();
}

// Compares what the setting asks for with what runs, and acts only on a difference, so repeated
// calls are harmless. For example, enabled with a running poll does nothing, while disabled with a
// running poll stops it.
void PosScreen::syncNfcPolling()
{
    const bool enabled = m_program.hardware.state().nfcEnabled;
    if (enabled && !m_nfcPolling)
        startNfc();
    else if (!enabled && m_nfcPolling)
        stopNfc();
}

// The reader is first asked whether it is available, and the poll starts in the answer. If the
// setting goes off and on again meanwhile, the second start returns at the guard and the pending
// answer, finding the setting on, starts the one poll.
void PosScreen::startNfc()
{
    if (m_nfcStarting)
        return;
    m_nfcStarting = true;
    QCoro::connect(m_program.nfc.isAvailable(), this, [this](bool available) {
        // Cleared before the checks, so that an unavailable reader does not block a later start.
        m_nfcStarting = false;
        // The setting may have been switched off while the reader answered:
        // a poll started now would run on with nobody to stop it.
        if (!available || m_nfcPolling || !m_program.hardware.state().nfcEnabled)
            return;
        m_nfcPolling = true;
        // The stream is held by a QPointer, which turns null if the stream is deleted elsewhere.
        m_nfcStream = m_program.nfc.startPolling();
        connect(m_nfcStream, &NfcEventStream::cardEvent, this, &PosScreen::onNfcEvent);
        connect(m_nfcStream, &NfcEventStream::finished, this, &PosScreen::onNfcStreamEnded);
    });
}

// The screen's own state is cleared and the stream disconnected before the reader is stopped.
// Otherwise the stream's end could arrive at onNfcStreamEnded as if another screen had taken over.
void PosScreen::stopNfc()
{
    m_nfcPolling = false;
    if (m_nfcStream)
        disconnect(m_nfcStream, nullptr, this, nullptr);
    m_nfcStream = nullptr;
    m_program.nfc.stopPolling();
}

void PosScreen::onNfcStreamEnded()
{
    // Another screen took the reader over (a start elsewhere ends this
    // stream): this screen no longer polls.
    m_nfcPolling = false;
    m_nfcStream = nullptr;
}

void PosScreen::onNfcEvent(const NfcEvent &event)
{
    // Events that carry no readable card are dropped without a message.
    if (event.unavailable || event.error || !event.card)
        return;
    // The same uppercase form is used for the match and, for an unknown card, for the link made
    // later, so 04a3f2 and 04A3F2 count as one card.
    const QString uid = upperAscii(event.card->uid);
    QCoro::connect(m_program.cards.match(uid), this,
                   [this, uid](const NfcMatch &match) { onCardMatched(uid, match); });
}

void PosScreen::onCardMatched(const QString &uid, const NfcMatch &match)
{
    // The staff and unknown cases need nothing more from the database, while a customer match
    // carries just an id and the record has to be read first.
    switch (match.type) {
    case NfcMatchType::staff:
        // Naming the card only: nobody is signed in or switched.
        TopToast::showSnack(this,
                            SnackBar{.content = t(tr::posStaffCard) + QStringLiteral(": ")
                                             + match.id.value_or(QString())});
        return;
    case NfcMatchType::customer:
        // A customer match without an id leaves the cart as it is.
        if (!match.id)
            return;
        QCoro::connect(customerById(m_program.database, *match.id), this,
                       [this](const std::optional<CustomerEntity> &customer) {
                           // The card may name a customer the local store does not have; the cart
                           // then stays unchanged.
                           if (customer)
                               showCustomerCard(*customer);
                       });
        return;
    case NfcMatchType::unknown: askToLinkCard(uid); return;
    }
}

CartNotifier &PosScreen::cart() const
{
    return m_data.cart();
}

void PosScreen::showCustomerCard(const CustomerEntity &customer)
{
    // The cart gets the exact points whether or not loyalty is on; rounding and the loyalty switch
    // affect the toast alone.
    cart().setCustomer(CartCustomer{customer.id(), customer.fullName(), customer.loyaltyPoints()});
    TopToast::showSnack(this,
                        customerCardSnack(customer, m_program.featureFlags.state().loyalty.enabled,
                                          translationsProvider().state()));
}

// First step of linking: the dialog answers "link" or something else, and only "link" goes on to
// load the customers. The uid is captured by value through each step, because the reading it came
// from is long gone by the time of the answer.
void PosScreen::askToLinkCard(const QString &uid)
{
    // A copy, so the builder does not depend on the provider's state or on this screen.
    const Translations texts = translationsProvider().state();
    auto builder = [texts, uid](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("unknownCardDialog"));
        content->setFixedWidth(420);
        DialogScaffold scaffold(*content, dialog, {.actionSpacing = 12});
        scaffold.setTitle(texts.t(tr::posUnknownNfcTitle));
        auto *body = new DataLabel(texts.t(tr::posCardUid).arg(uid) + QStringLiteral("\n\n")
                                           + texts.t(tr::posUnknownNfcBody),
                                   content);
        body->setObjectName(QStringLiteral("unknownCardBody"));
        body->setWordWrap(true);
        scaffold.body()->addWidget(body);
        scaffold.actions()->addStretch();
        // The values given to the two closing buttons are what the callback below receives as its
        // answer.
        QPushButton *close = scaffold.addClosingAction(
                ButtonRole::text, QStringLiteral("unknownCardClose"), texts.t(tr::commonClose),
                QVariant(QStringLiteral("cancel")));
        QPushButton *link = scaffold.addClosingAction(
                ButtonRole::primary, QStringLiteral("unknownCardLink"),
                texts.t(tr::posLinkToCustomer), QVariant(QStringLiteral("link")));
        // Enter takes the link button.
        link->setDefault(true);
        for (QPushButton *button : {close, link})
            button->setMinimumHeight(AppTheme::kMinTouchSize);
        return content;
    };
    // A dialog closed without an answer gives an empty optional, which differs from "link" and so
    // ends here like "cancel".
    openAppDialogOf<QString>(builder, this, [this, uid](std::optional<QString> answer) {
        if (answer != QStringLiteral("link"))
            return;
        // Read only after the answer, so a declined card costs no query. At most 50 customers are
        // offered.
        QCoro::connect(customersByLatestVisit(m_program.database, PosStyle::kLinkCandidates), this,
                       [this, uid](const QList<CustomerEntity> &customers) {
                           chooseCustomerFor(uid, customers);
                       });
    });
}

void PosScreen::chooseCustomerFor(const QString &uid, const QList<CustomerEntity> &customers)
{
    // Closing the list without a choice leaves the card unlinked.
    showCustomerListDialog(this, t(tr::posSelectCustomer), customers,
                           [this, uid](std::optional<CustomerEntity> chosen) {
                               if (chosen)
                                   linkCard(uid, *chosen);
                           });
}

void PosScreen::linkCard(const QString &uid, const CustomerEntity &customer)
{
    // Copied because the customer is passed by reference and may no longer exist when the link
    // task finishes.
    const QString name = customer.fullName();
    QCoro::connect(linkCustomerCard(m_program.cards, uid, customer.id()), this,
                   [this, name](bool linked) {
                       // The toast confirms a link that was really made. Linking does not put the
                       // customer into the cart; that takes another reading of the card.
                       if (!linked)
                           return;
                       TopToast::showSnack(this,
                                           SnackBar{.content = t(tr::posNfcLinked)
                                                            + QStringLiteral(": ") + name,
                                                    .backgroundColor = AppTheme::accent()});
                   });
}

} // namespace velmora::pos
