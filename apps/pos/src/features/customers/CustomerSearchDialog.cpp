/*
 * Lets the cashier choose a customer by typing, by presenting a card or by adding a new one; all
 * three end in choose(), which fills an answer shared with the dialog's finish callback. The rows
 * come from a watched query on the local database, while refresh() asks the server separately and
 * reports here only through its ring and error line. Typing updates the local query at once and
 * sends the server request through a debounce. CustomerSearchDialog supplies the services for each
 * opening, and closeDown() sets the flag that late callbacks check.
 */
#include "features/customers/CustomerSearchDialog.h"

#include "platform/i18n/LanguageCase.h"
#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/customers/CustomerCards.h"
#include "core/customers/CustomerChoice.h"
#include "core/customers/CustomerDirectory.h"
#include "core/customers/CustomerLimits.h"
#include "core/customers/CustomerSearch.h"
#include "core/database/AppDatabase.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/NfcService.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/sync/SyncService.h"
#include "theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kPickerWidth = 560;
constexpr int kPickerMaxHeight = 640;
constexpr int kListHeight = 360;
constexpr int kAvatarSize = 40;

// Compares with the same CustomerText values that customerTierOf() returns, so the two must change
// together. Any other text, bronze included, gets the bronze colour.
QColor tierColour(const QString &tier)
{
    if (tier == CustomerText::tierPlatinum())
        return AppTheme::color(Semantic::tierPlatinum);
    if (tier == CustomerText::tierGold())
        return AppTheme::color(Semantic::tierGold);
    if (tier == CustomerText::tierSilver())
        return AppTheme::color(Semantic::tierSilver);
    return AppTheme::color(Semantic::tierBronze);
}

QLabel *tierBadge(const QString &tier, QWidget *parent)
{
    auto *badge = new QLabel(tier, parent);
    badge->setObjectName(QStringLiteral("customerTier"));
    QFont font = badge->font();
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setTextStyle(badge, font, 9);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; "
                                        "padding: 1px 5px; }")
                                 .arg(tierColour(tier).name(), AppTheme::surface().name()));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// The picker's content: the search face and the new-customer form.
class CustomerSearchPanel final : public QWidget
{
public:
    // The debounce and both pages are built before the card listener, the list watch and the first
    // refresh start, since these use the widgets and members set up there.
    CustomerSearchPanel(AppDialog &dialog, CustomerPickerSources sources,
                        std::shared_ptr<std::optional<CustomerEntity>> answer)
        : m_dialog(dialog)
        , m_sources(std::move(sources))
        , m_answer(std::move(answer))
    {
        setObjectName(QStringLiteral("customerSearchDialog"));
        setFixedWidth(kPickerWidth);
        setMaximumHeight(kPickerMaxHeight);
        m_debounce = m_sources.debounce ? m_sources.debounce() : timerDebounce();

        DialogScaffold scaffold(*this, dialog,
                                {.spacing = 10, .titleSize = 18, .titleWeight = QFont::Bold});
        scaffold.setIcon(AppIcons::named(QStringLiteral("person_search")), AppTheme::control());
        m_title =
                scaffold.setTitle(CustomerText::pickTitle(), QStringLiteral("customerPickerTitle"));
        scaffold.header()->addStretch(1);
        QToolButton *close = scaffold.addCloseButton(QStringLiteral("customerPickerClose"),
                                                     AppIcons::named(QStringLiteral("close")),
                                                     AppTheme::textSecondary());
        scaffold.body()->addWidget(hairline(this));
        m_faces = new QStackedWidget(this);
        // Search must be page 0 and the form page 1, as showForm() switches by these indexes.
        m_faces->addWidget(buildSearchFace());
        m_faces->addWidget(buildForm());
        scaffold.body()->addWidget(m_faces);

        // The reader keeps this callback, so it holds a QPointer rather than a bare `this`. The
        // returned id is what closeDown() needs to unregister it.
        m_listener = m_sources.cardReader->addListener(
                [self = QPointer<CustomerSearchPanel>(this)](const QString &uid) {
                    if (self)
                        self->onCard(uid);
                });
        connect(&dialog, &AppDialog::finishedWith, this, [this] { closeDown(); });
        // Starts watching the local rows with m_query still empty, then asks the server; the list
        // does not wait for that reply.
        watchList();
        refresh();
        // The dialog gives the keys to its first control: the search, so that
        // what the cashier types is searched and a blank never presses the close.
        QWidget::setTabOrder(m_search, close);
        m_search->setFocus();
    }

    // Covers a panel destroyed without finishedWith; after an ordinary close this call returns at
    // once. The members it uses are still alive in the destructor body.
    ~CustomerSearchPanel() override { closeDown(); }

private:
    // The large ring, the "not found" text and the list share the middle of the page. The ring
    // shows until the first rows arrive; showRows() then shows either the text or the list.
    QWidget *buildSearchFace()
    {
        auto *face = new QWidget(this);
        auto *column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);

        auto *searchRow = new QHBoxLayout;
        m_search = customerLineField(QStringLiteral("customerSearch"), CustomerText::searchHint(),
                                     CustomerLimits::kSearch, face);
        m_search->addAction(AppIcons::named(QStringLiteral("search")).icon(),
                            QLineEdit::LeadingPosition);
        connect(m_search, &QLineEdit::textChanged, this,
                [this](const QString &text) { onQueryChanged(text); });
        searchRow->addWidget(m_search, 1);
        m_ring = new CustomerBusyRing(20, face);
        m_ring->setObjectName(QStringLiteral("customerRefreshRing"));
        m_ring->hide();
        searchRow->addWidget(m_ring);
        column->addLayout(searchRow);

        m_serverLine = new DataLabel(face);
        m_serverLine->setObjectName(QStringLiteral("customerServerError"));
        m_serverLine->setWordWrap(true);
        setTextColor(m_serverLine, AppTheme::color(Semantic::danger));
        setTextStyle(m_serverLine, 11);
        // Caps a long server message at two lines. The height is computed after setTextStyle(),
        // because it depends on the font: 13-pixel line spacing gives 2 * 13 + 2 = 28.
        m_serverLine->setMaximumHeight(2 * m_serverLine->fontMetrics().lineSpacing() + 2);
        m_serverLine->hide();
        column->addWidget(m_serverLine);

        m_listRing = new CustomerBusyRing(32, face);
        m_listRing->setObjectName(QStringLiteral("customerListRing"));
        column->addWidget(m_listRing, 0, Qt::AlignHCenter);
        m_empty = new QLabel(CustomerText::notFound(), face);
        m_empty->setObjectName(QStringLiteral("customerNotFound"));
        m_empty->setAlignment(Qt::AlignCenter);
        setTextColor(m_empty, AppTheme::textMuted());
        m_empty->hide();
        column->addWidget(m_empty);

        auto *scroll = new QScrollArea(face);
        scroll->setObjectName(QStringLiteral("customerList"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFixedHeight(kListHeight);
        auto *list = new QWidget(scroll);
        m_rows = new QVBoxLayout(list);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        m_rows->addStretch(1);
        scroll->setWidget(list);
        m_scroll = scroll;
        scroll->hide();
        column->addWidget(scroll, 1);

        auto *addNew = makeButton(ButtonRole::secondary, QStringLiteral("customerAddNew"),
                                  CustomerText::addNew(), face);
        addNew->setIcon(AppIcons::named(QStringLiteral("person_add")).icon(AppTheme::control()));
        addNew->setFixedHeight(48);
        // Carries the search text over as the name, cut to the name limit, so a search without a
        // match need not be typed again. m_name is still null when this is connected; buildForm()
        // sets it before a click can happen.
        connect(addNew, &QPushButton::clicked, this, [this] {
            m_name->setText(m_query.left(CustomerLimits::kName));
            showForm(true);
        });
        column->addWidget(addNew);
        return face;
    }

    QWidget *buildForm()
    {
        auto *face = new QWidget(this);
        auto *column = new QVBoxLayout(face);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(customerFieldLabel(CustomerText::fullNameLabel(), face));
        m_name = customerLineField(QStringLiteral("customerName"), {}, CustomerLimits::kName, face);
        m_name->addAction(AppIcons::named(QStringLiteral("person")).icon(),
                          QLineEdit::LeadingPosition);
        column->addWidget(m_name);
        column->addWidget(customerFieldLabel(CustomerText::phoneLabel(), face));
        m_phone = customerLineField(QStringLiteral("customerPhone"), CustomerText::phoneSample(),
                                    CustomerLimits::kPhone, face);
        acceptPhoneCharactersOnly(m_phone);
        column->addWidget(m_phone);
        column->addWidget(customerFieldLabel(CustomerText::emailLabel(), face));
        m_email = customerLineField(QStringLiteral("customerEmail"), {}, CustomerLimits::kEmail,
                                    face);
        m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        column->addWidget(m_email);
        column->addWidget(customerFieldLabel(CustomerText::noteLabel(), face));
        m_note = customerTextArea(QStringLiteral("customerNote"), {}, 2, CustomerLimits::kNote,
                                  face);
        column->addWidget(m_note);
        column->addStretch(1);

        auto *buttons = new QHBoxLayout;
        auto *back = makeButton(ButtonRole::secondary, QStringLiteral("customerFormBack"),
                                CustomerText::back(), face);
        auto *create = makeButton(ButtonRole::primary, QStringLiteral("customerCreate"),
                                  CustomerText::addAndPick(), face);
        create->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
        for (QPushButton *button : {back, create})
            button->setMinimumHeight(AppTheme::kMinTouchSize);
        connect(back, &QPushButton::clicked, this, [this] { showForm(false); });
        connect(create, &QPushButton::clicked, this, [this] { createNew(); });
        buttons->addWidget(back, 1);
        buttons->addWidget(create, 1);
        column->addLayout(buttons);
        return face;
    }

    // Keeps page, title and focus together, so that typing lands in the first field of the page
    // shown.
    void showForm(bool form)
    {
        m_faces->setCurrentIndex(form ? 1 : 0);
        m_title->setText(form ? CustomerText::newTitle() : CustomerText::pickTitle());
        (form ? static_cast<QWidget *>(m_name) : m_search)->setFocus();
    }

    // m_query must be set first, as both the watch and the later refresh read it. The local list
    // follows each edit, while the server request waits for the debounce. The QPointer covers a
    // callback that fires after the panel is gone.
    void onQueryChanged(const QString &text)
    {
        m_query = customerSearchText(text);
        watchList();
        m_debounce->restart([self = QPointer<CustomerSearchPanel>(this)] {
            if (self)
                self->refresh();
        });
    }

    // Replaces the watch with one for the current m_query. The old one is deleted first, so that
    // it cannot deliver rows for the earlier text after the new ones. On the first call m_watch is
    // null and the delete does nothing.
    void watchList()
    {
        delete m_watch;
        const auto &customers = m_sources.db->customers();
        m_watch =
                customers.watch(customerSearchQuery(customers, m_sources.tenantId(), m_query), this,
                                [this](const QList<CustomerEntity> &rows) { showRows(rows); });
    }

    // Asks the server about the current text; without a tenant nothing starts. On success there is
    // nothing to draw here, because showRows() is driven by the watch alone. On failure the local
    // rows stay on screen below the error line.
    void refresh()
    {
        const std::optional<QString> tenant = m_sources.tenantId();
        if (m_closed || !tenant)
            return;
        // Numbers the requests so that replies can arrive in any order. If request 1 for "an"
        // answers after request 2 for "anna" has begun, 1 no longer equals m_refreshes and is
        // dropped, and the ring keeps turning until 2 answers.
        const int number = ++m_refreshes;
        m_ring->show();
        m_serverLine->hide();
        QCoro::connect(refreshCustomers(*m_sources.api, *m_sources.db, *m_sources.diagnostics,
                                        *tenant, m_query),
                       this, [this, number](const Result<int> &result) {
                           // Only the newest refresh speaks for the server.
                           if (m_closed || number != m_refreshes)
                               return;
                           m_ring->hide();
                           if (!result.ok()) {
                               m_serverLine->setText(CustomerText::serverPrefix()
                                                     + result.failure().message);
                               m_serverLine->show();
                           }
                       });
    }

    // Rebuilds the whole list for each delivery of the watch, leaving only the trailing stretch in
    // between. The large ring is hidden here and not shown again, so later searches swap rows
    // without it.
    void showRows(const QList<CustomerEntity> &rows)
    {
        m_listRing->hide();
        while (m_rows->count() > 1) {
            QLayoutItem *item = m_rows->takeAt(0);
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < rows.size(); ++i)
            m_rows->insertWidget(i, customerRow(rows[i]));
        m_empty->setVisible(rows.isEmpty());
        m_scroll->setVisible(!rows.isEmpty());
    }

    // Builds one row with two actions: a press on the row chooses the customer, while the card
    // button takes its own clicks and starts bindNfc(). The row has no parent until showRows()
    // inserts it into the layout, which also gives it an owner.
    QWidget *customerRow(const CustomerEntity &customer)
    {
        auto *row = new PressableRow;
        row->setObjectName(QStringLiteral("customerRow"));
        row->setMinimumHeight(AppTheme::kMinTouchSize + 12);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(10);

        const QString name = customer.fullName();
        auto *avatar = new QLabel(
                name.isEmpty() ? QStringLiteral("?") : upperInLanguage(name.left(1)), row);
        avatar->setFixedSize(kAvatarSize, kAvatarSize);
        avatar->setAlignment(Qt::AlignCenter);
        // A radius of half the side, 40 / 2 = 20, makes the square label a circle.
        avatar->setStyleSheet(
                QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; }")
                        .arg(AppTheme::mix(AppTheme::primary(), AppTheme::surface(), 0.85).name(),
                             AppTheme::primary().name())
                        .arg(kAvatarSize / 2));
        setTextStyle(avatar, 16, QFont::Bold);
        layout->addWidget(avatar);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleRow = new QHBoxLayout;
        auto *title = new DataLabel(name, row);
        title->setObjectName(QStringLiteral("customerRowName"));
        setTextStyle(title, 15, QFont::DemiBold);
        titleRow->addWidget(title, 1);
        // Empty for zero or fewer points, so such a customer gets no badge.
        const QString tier = customerTierOf(customer.loyaltyPoints());
        if (!tier.isEmpty())
            titleRow->addWidget(tierBadge(tier, row));
        texts->addLayout(titleRow);

        // Collects just the parts that exist, so join() leaves no stray dot: without a phone, 3
        // visits give "3" and the visits text; with one, the phone comes first and " · " stands
        // between them.
        QStringList first;
        if (const QString phone = customer.phone().value_or(QString()); !phone.isEmpty())
            first << phone;
        if (customer.visitsCount() > 0)
            first << QString::number(customer.visitsCount()) + CustomerText::visits();
        auto *subtitle = new DataLabel(first.join(QStringLiteral(" · ")), row);
        subtitle->setObjectName(QStringLiteral("customerRowDetails"));
        setTextColor(subtitle, AppTheme::textSecondary());
        setTextStyle(subtitle, 12);
        texts->addWidget(subtitle);

        if (customer.loyaltyPoints() > 0) {
            // The money value needs a positive rate. With 250 points at 100 points per manat,
            // money is 2.5 and the line adds "≈ 2.50" after the points; with a rate of 0, or no
            // rate source, the division is skipped and only the points appear.
            const double perManat = m_sources.pointsPerManat ? m_sources.pointsPerManat() : 0.0;
            const double money = perManat > 0 ? customer.loyaltyPoints() / perManat : 0.0;
            QString line =
                    QString::number(customer.loyaltyPoints(), 'f', 0) + CustomerText::points();
            if (money > 0)
                line += QStringLiteral("  ≈ ") + QString::number(money, 'f', 2)
                        + QStringLiteral(" ") + CustomerText::manat();
            auto *pointsRow = new QHBoxLayout;
            pointsRow->setSpacing(4);
            pointsRow->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("star")),
                                                   AppTheme::color(Semantic::tierGold), 14, row));
            auto *points = new DataLabel(line, row);
            points->setObjectName(QStringLiteral("customerRowPoints"));
            setTextColor(points, AppTheme::success());
            setTextStyle(points, 12, QFont::DemiBold);
            pointsRow->addWidget(points, 1);
            texts->addLayout(pointsRow);
        }
        layout->addLayout(texts, 1);

        auto *nfc = makeBareIconButton(QStringLiteral("customerLinkCard"),
                                       AppIcons::named(QStringLiteral("contactless")),
                                       AppTheme::control(), 0, row);
        nfc->setToolTip(CustomerText::linkCard());
        // The click handlers copy the customer, because `customer` is a reference into the list
        // that showRows() was given for one call.
        connect(nfc, &QToolButton::clicked, this, [this, customer] { bindNfc(customer); });
        layout->addWidget(nfc);
        layout->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("chevron_right")),
                                            AppTheme::textMuted(), 20, row));
        connect(row, &PressableRow::pressed, this, [this, customer] { choose(customer); });
        return row;
    }

    // Common end for a pressed row, a recognised card and a new customer. The answer is written
    // before closeWith(), since the finish callback reads it and ignores the QVariant. closeDown()
    // sets m_closed beforehand, so a card lookup that returns later cannot replace the choice.
    void choose(const CustomerEntity &customer)
    {
        if (m_closed)
            return;
        *m_answer = customer;
        closeDown();
        m_dialog.closeWith(QVariant(true));
    }

    void toast(const QString &text, std::optional<QColor> colour = std::nullopt)
    {
        TopToast::showSnack(this, SnackBar{text, colour, std::nullopt});
    }

    void createNew()
    {
        const std::optional<QString> tenant = m_sources.tenantId();
        if (m_closed || m_creating || !tenant)
            return;
        // The name is the one field checked here; blanks alone count as empty.
        if (m_name->text().trimmed().isEmpty()) {
            toast(CustomerText::nameRequired());
            return;
        }
        // Set until the result is in, so a second press of the button cannot create the customer
        // twice.
        m_creating = true;
        QCoro::connect(createLocalCustomer(*m_sources.db, *m_sources.sync, *tenant,
                                           {m_name->text(), m_phone->text(), m_email->text(),
                                            m_note->toPlainText()}),
                       this, [this](const Result<CustomerEntity> &made) {
                           // Cleared before anything else, so that after a failure the button
                           // works again with the text still in the form.
                           m_creating = false;
                           if (m_closed)
                               return;
                           if (made.ok())
                               choose(made.value());
                           else
                               toast(made.failure().message, AppTheme::color(Semantic::danger));
                       });
    }

    // Runs for a card on the reader whichever page is showing, so it can also end the picker from
    // the form.
    void onCard(const QString &uid)
    {
        if (m_closed)
            return;
        // Three outcomes: no customer id means the card is not linked, and its uid is shown; an id
        // without a row means the customer is not stored on this terminal; a row is chosen right
        // away.
        QCoro::connect(customerOfCard(*m_sources.cards, *m_sources.db, uid), this,
                       [this, uid](const CardLookup &found) {
                           if (m_closed)
                               return;
                           if (!found.customerId)
                               toast(CustomerText::cardNotLinked() + uid);
                           else if (!found.row)
                               toast(CustomerText::notStoredHere());
                           else
                               choose(*found.row);
                       });
    }

    // Links a card to the customer in three awaited steps: check that NFC is available, read one
    // card, store the link. m_closed is checked again after each wait, since the dialog may close
    // meanwhile. The picker stays open afterwards, and linking does not choose the customer.
    void bindNfc(const CustomerEntity &customer)
    {
        if (m_closed)
            return;
        // Copied because `customer` belongs to a row's click handler, and a list rebuild can
        // delete that row while a card is awaited.
        const QString id = customer.id();
        const QString name = customer.fullName();
        QCoro::connect(m_sources.nfc->isAvailable(), this, [this, id, name](bool available) {
            if (m_closed)
                return;
            if (!available) {
                toast(CustomerText::nfcMissing());
                return;
            }
            toast(name + CustomerText::holdCard());
            QCoro::connect(m_sources.nfc->readOnce(), this,
                           [this, id](const std::optional<NfcCard> &card) {
                               if (m_closed)
                                   return;
                               if (!card) {
                                   toast(CustomerText::cardTimeout());
                                   return;
                               }
                               // `card` is a reference to this step's result, so the uid is copied
                               // for the callback of the last step.
                               const QString uid = card->uid;
                               QCoro::connect(linkCustomerCard(*m_sources.cards, uid, id), this,
                                              [this, uid](bool linked) {
                                                  if (!m_closed && linked)
                                                      toast(CustomerText::cardLinked() + uid,
                                                            AppTheme::accent());
                                              });
                           });
        });
    }

    // Every close path: the card listener and the pending refresh go.
    void closeDown()
    {
        // choose(), the finishedWith signal and the destructor all call this for the same picker;
        // the first call does the work and the others return here.
        if (m_closed)
            return;
        // Requests already sent are not cancelled; their callbacks see this flag and return.
        m_closed = true;
        m_debounce->stop();
        m_sources.cardReader->removeListener(m_listener);
    }

    AppDialog &m_dialog;
    // Holds bare pointers to the services, which must outlive the panel.
    CustomerPickerSources m_sources;
    std::shared_ptr<std::optional<CustomerEntity>> m_answer;
    std::unique_ptr<SearchDebounce> m_debounce;
    UsbCardReaderService::ListenerId m_listener = 0;
    QPointer<QueryWatch> m_watch;
    // The text after customerSearchText(), used by the watch, the server request and the prefilled
    // name.
    QString m_query;
    int m_refreshes = 0;
    bool m_closed = false;
    bool m_creating = false;

    DataLabel *m_title = nullptr;
    QStackedWidget *m_faces = nullptr;
    QLineEdit *m_search = nullptr;
    CustomerBusyRing *m_ring = nullptr;
    DataLabel *m_serverLine = nullptr;
    CustomerBusyRing *m_listRing = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QPlainTextEdit *m_note = nullptr;
};

} // namespace

// Limits are inclusive and tested from the top, so the first match is the highest tier: 2000 is
// platinum, 500 gold, 499.5 silver, 99 bronze. Zero or fewer points give an empty string, which
// customerRow() reads as no badge.
QString customerTierOf(double points)
{
    if (points >= 2000)
        return CustomerText::tierPlatinum();
    if (points >= 500)
        return CustomerText::tierGold();
    if (points >= 100)
        return CustomerText::tierSilver();
    if (points > 0)
        return CustomerText::tierBronze();
    return {};
}

// Collects pointers, not copies, so the services must outlive the sources. sync() is called once
// here, whereas the tenant and the points rate are looked up each time they are needed.
CustomerPickerSources CustomerPickerSources::live(const CustomerPickerServices &services)
{
    CustomerPickerSources sources;
    sources.db = &services.db;
    sources.api = &services.api;
    sources.sync = &services.sync();
    sources.diagnostics = &services.diagnostics;
    sources.nfc = &services.nfc;
    sources.cards = &services.cards;
    sources.cardReader = &services.cardReader;
    sources.tenantId = [auth = &services.auth] { return auth->state().tenantId; };
    sources.pointsPerManat = [loyalty = services.loyalty] { return loyalty().pointsPerManat; };
    return sources;
}

// Stores a recipe rather than the sources: live() runs at each open(), so sync() is not called
// until a picker is needed.
CustomerSearchDialog::CustomerSearchDialog(CustomerPickerServices services)
    : m_sources([services] { return CustomerPickerSources::live(services); })
{
}

CustomerSearchDialog::CustomerSearchDialog(CustomerPickerSources sources)
    : m_sources([sources = std::move(sources)] { return sources; })
{
}

// m_sources() runs here, before the panel is built. The shared answer links the panel and the
// finish callback, so the result can be read whatever has become of the panel. It stays empty when
// the picker is dismissed.
void CustomerSearchDialog::open(QWidget *page,
                                std::function<void(std::optional<CustomerEntity>)> done)
{
    auto answer = std::make_shared<std::optional<CustomerEntity>>();
    openAppDialog(
            [sources = m_sources(), answer](AppDialog &dialog) -> QWidget * {
                return new CustomerSearchPanel(dialog, sources, answer);
            },
            page,
            [answer, done = std::move(done)](std::optional<QVariant>) {
                if (done)
                    done(*answer);
            });
}

// Awaitable form of open(): awaitCustomerChoice() supplies the callback that open() calls with the
// choice or with nothing.
QCoro::Task<std::optional<CustomerEntity>> CustomerSearchDialog::show(QWidget *page)
{
    return awaitCustomerChoice([this, page](CustomerAnswer done) { open(page, std::move(done)); });
}

} // namespace velmora::pos
