/*
 * Shows one customer's loyalty account: a head with the totals, the linked card and the points
 * history. The card section keeps its whole state in a few members; its handlers change them and
 * call rebuild(), which draws the section anew. The screen first needs the loyalty configuration,
 * because the history request takes it as an argument, and showHistory() then picks one of four
 * pages from m_loading, m_error and m_entries. The head is filled once from the customer passed
 * in, and refresh() reads the configuration and the history again. Answers arrive asynchronously
 * with the widget as context, so none is handled after it is destroyed.
 */
#include "CustomerLoyaltyDetailScreen.h"

#include "LoyaltyStyle.h"

#include "platform/async/Caught.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyPoints.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "ui/nfc/CardScanDialog.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoroCore>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// The fixed size keeps layouts from stretching the label beyond its icon.
QLabel *detailGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).icon(colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Two decimals are always written, so a rate of 1.5 is shown as "1.50" followed by the points
// suffix.
QString rateText(double rate)
{
    return QString::number(rate, 'f', 2) + QLatin1Char(' ') + t(tr::modLoyaltyPointsSuffix);
}

} // namespace

// The card store and the reader are kept by reference and must outlive the section. rebuild() runs
// before the read is started, so the section has content while the answer is awaited.
LoyaltyCardSection::LoyaltyCardSection(QString customerId, NfcEnrollmentStore &cards,
                                       UsbCardReaderService &cardReader, QWidget *parent)
    : QWidget(parent)
    , m_customerId(std::move(customerId))
    , m_cards(cards)
    , m_cardReader(cardReader)
{
    setObjectName(QStringLiteral("loyaltyCardSection"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    rebuild();
    readLinks();
}

// Looks for this customer's card among the links of all customers, which are keyed by card UID
// with the customer id as the value.
void LoyaltyCardSection::readLinks()
{
    QCoro::connect(m_cards.allCustomerLinks(), this, [this](const QMap<QString, QString> &links) {
        // Cleared first, so that finding no match leaves the section in its unlinked form.
        m_linked.reset();
        // The search stops at the first match. A QMap is walked in ascending key order, so with
        // several cards for one customer the lowest UID is the one shown.
        for (auto it = links.begin(); it != links.end(); ++it)
            if (it.value() == m_customerId) {
                m_linked = it.key();
                break;
            }
        m_loading = false;
        rebuild();
    });
}

// Draws the whole section from m_loading, m_linked, m_busy and m_message. A handler that changes
// one of these has to call it afterwards, since nothing else updates the widgets.
void LoyaltyCardSection::rebuild()
{
    // Rebuilt from the handlers of its own buttons: the old content goes later.
    if (m_content) {
        // Deletion waits for the event loop. Hiding the old content at once takes it out of the
        // layout, so old and new are not shown one above the other until then.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_column->addWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    // While the links are being read there are no buttons at all, so neither link() nor unlink()
    // can be started on an unknown state.
    if (m_loading) {
        QProgressBar *spinner = makeBusyBar(QSize(40, 6), m_content);
        spinner->setObjectName(QStringLiteral("loyaltyCardLoading"));
        column->addWidget(spinner, 0, Qt::AlignLeft);
        return;
    }
    auto *card = new QWidget(m_content);
    card->setObjectName(QStringLiteral("loyaltyCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background and border to the card; a rule without one would
    // also reach the labels and buttons inside it.
    card->setStyleSheet(QStringLiteral("#loyaltyCard { background: %1; border: 1px solid %2; "
                                       "border-radius: 12px; }")
                                .arg(AppTheme::surface().name(), AppTheme::borderColor().name()));
    column->addWidget(card);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 14, 16, 14);
    inner->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->addWidget(detailGlyph(QStringLiteral("contactless"), AppTheme::textPrimary2(), 22, card));
    auto *title = new QLabel(t(tr::modLoyaltyCardTitle), card);
    title->setStyleSheet(QStringLiteral("font-weight: 700;"));
    head->addWidget(title);
    head->addStretch();
    if (m_linked)
        head->addWidget(makeLoyaltyBadge(QStringLiteral("loyaltyCardLinkedBadge"),
                                         t(tr::modLoyaltyCardLinkedBadge), AppTheme::success(),
                                         card));
    inner->addLayout(head);

    if (m_linked) {
        auto *uid = new DataLabel(QStringLiteral("UID: ") + *m_linked, card);
        uid->setObjectName(QStringLiteral("loyaltyCardUid"));
        QFont mono(QStringLiteral("monospace"));
        // A system may have no font family called "monospace"; the style hint then lets Qt choose
        // another fixed-width font.
        mono.setStyleHint(QFont::Monospace);
        uid->setFont(mono);
        inner->addWidget(uid);
    } else {
        auto *body = new QLabel(t(tr::modLoyaltyCardUnlinkedBody), card);
        body->setObjectName(QStringLiteral("loyaltyCardUnlinkedBody"));
        body->setWordWrap(true);
        setTextColor(body, AppTheme::textSecondary());
        inner->addWidget(body);
    }

    auto *buttons = new QHBoxLayout;
    // One button serves both cases: only its text and icon depend on whether a card is linked, and
    // the click goes to link() either way.
    QPushButton *write =
            makeButton(ButtonRole::primary, QStringLiteral("loyaltyCardWrite"),
                       m_linked ? t(tr::modLoyaltyCardChange) : t(tr::modLoyaltyCardWrite), card);
    write->setIcon(AppIcons::named(m_linked ? QStringLiteral("repeat") : QStringLiteral("add_card"))
                           .icon(AppTheme::onControl()));
    write->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                 .arg(AppTheme::success().name(), AppTheme::onControl().name()));
    // link() does not test m_busy itself, so disabling the button is what keeps a second link from
    // being started during a write.
    write->setEnabled(!m_busy);
    connect(write, &QPushButton::clicked, this, &LoyaltyCardSection::link);
    buttons->addWidget(write);
    if (m_linked) {
        QPushButton *remove = makeButton(ButtonRole::secondary, QStringLiteral("loyaltyCardDelete"),
                                         t(tr::modLoyaltyCardDelete), card);
        remove->setIcon(AppIcons::named(QStringLiteral("link_off")).icon(AppTheme::textPrimary2()));
        remove->setEnabled(!m_busy);
        connect(remove, &QPushButton::clicked, this, &LoyaltyCardSection::unlink);
        buttons->addWidget(remove);
    }
    buttons->addStretch();
    inner->addLayout(buttons);

    // The outcome of the last action stays visible through later rebuilds until link() clears it
    // or another message replaces it.
    if (m_message) {
        const QColor colour =
                m_messageIsError ? AppTheme::color(Semantic::danger) : AppTheme::success();
        auto *strip = new QWidget(card);
        // The name tells an error from a note, and the style sheet below builds its selector from
        // it, so it has to be set first.
        strip->setObjectName(m_messageIsError ? QStringLiteral("loyaltyCardError")
                                              : QStringLiteral("loyaltyCardNote"));
        strip->setAttribute(Qt::WA_StyledBackground);
        strip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                                     .arg(strip->objectName(),
                                          AppTheme::mix(AppTheme::surface(), colour, 0.12).name()));
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(10, 8, 10, 8);
        line->addWidget(detailGlyph(m_messageIsError ? QStringLiteral("error_outline")
                                                     : QStringLiteral("check_circle"),
                                    colour, 18, strip));
        auto *text = new DataLabel(*m_message, strip);
        text->setObjectName(QStringLiteral("loyaltyCardMessage"));
        text->setWordWrap(true);
        // The text colour is worked out against the same 12 per cent mix that fills the strip, so
        // the two mixes must be changed together.
        setTextColor(text, loyaltyTextOn(colour, AppTheme::mix(AppTheme::surface(), colour, 0.12)));
        line->addWidget(text, 1);
        inner->addWidget(strip);
    }
}

// Only stores the message. The caller follows with rebuild(), which lets it change other state as
// well and draw everything once.
void LoyaltyCardSection::showMessage(const QString &text, bool isError)
{
    m_message = text;
    m_messageIsError = isError;
}

// Scans a card and ties it to this customer. The store is written only after a UID has come back,
// and the widgets are redrawn at each stage: before the scan, when the write starts and when it
// ends.
void LoyaltyCardSection::link()
{
    // The message of an earlier attempt is removed before the scan dialog opens, so it cannot be
    // taken for the result of this one.
    m_message.reset();
    m_messageIsError = false;
    rebuild();
    CardScanDialog::open(
            this, m_cardReader, t(tr::modLoyaltyCardScanTitle), [this](std::optional<QString> uid) {
                // A scan that ends without a UID and one that gives an empty UID are treated
                // alike: an error is shown and the store is not touched.
                if (!uid || uid->isEmpty()) {
                    showMessage(t(tr::modLoyaltyErrCardNotRead), true);
                    rebuild();
                    return;
                }
                // m_busy covers the write to the store, not the scan before it. The rebuild() that
                // follows is what disables the buttons.
                m_busy = true;
                rebuild();
                // The UID is copied because `uid` is gone by the time the write is answered.
                const QString card = *uid;
                QCoro::connect(caughtWithReason(m_cards.replaceCustomerCards(card, m_customerId),
                                                "loyaltyCardLink"),
                               this, [this, card](const Result<> &changed) {
                                   // Reset on success and failure alike, before the rebuild()
                                   // below; otherwise the buttons would be drawn disabled and stay
                                   // so.
                                   m_busy = false;
                                   if (!changed) {
                                       showMessage(t(tr::modLoyaltyErrLinkPrefix) + QLatin1Char(' ')
                                                           + changed.failure().message,
                                                   true);
                                   } else {
                                       // The section takes over the scanned UID without reading
                                       // the links again. On a failure m_linked is left alone, so
                                       // a card linked before is still shown.
                                       m_linked = card;
                                       showMessage(t(tr::modLoyaltyCardLinkedPrefix)
                                                           + QStringLiteral(" (") + card
                                                           + QLatin1Char(')'),
                                                   false);
                                   }
                                   rebuild();
                               });
            });
}

// Removes the link by customer id and not by the UID on show, so the request does not depend on
// which card readLinks() happened to pick.
void LoyaltyCardSection::unlink()
{
    // Nothing is sent without a linked card, or while another write is under way.
    if (!m_linked || m_busy)
        return;
    m_busy = true;
    rebuild();
    QCoro::connect(caughtWithReason(m_cards.unlinkCustomerCards(m_customerId), "loyaltyCardUnlink"),
                   this, [this](const Result<> &changed) {
                       m_busy = false;
                       // A delete that did not happen says so, as a failed link does;
                       // the card stays shown because it still opens the account.
                       if (!changed) {
                           showMessage(t(tr::modLoyaltyErrLinkPrefix) + QLatin1Char(' ')
                                               + changed.failure().message,
                                       true);
                       } else {
                           // The card is dropped from the display only now, once the store has
                           // confirmed the change.
                           m_linked.reset();
                           showMessage(t(tr::modLoyaltyCardUnlinked), false);
                       }
                       rebuild();
                   });
}

// Builds the page from top to bottom and then starts the first load. The rate line, the error
// card, the rows and the four history pages have to exist before showHistory() and
// loadHistoryWhenConfigured() are called at the end, because both write to them.
CustomerLoyaltyDetailScreen::CustomerLoyaltyDetailScreen(LoyaltyCustomer customer,
                                                         CustomerLoyaltyDetailSources sources,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_customer(std::move(customer))
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("customerLoyaltyDetail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    const PageTopBar top = makePageTopBar(QStringLiteral("loyaltyDetail"),
                                          t(tr::modLoyaltyDetailTitle), m_sources.back, this);
    QToolButton *refreshButton = makeBareIconButton(QStringLiteral("loyaltyDetailRefresh"),
                                                    AppIcons::named(QStringLiteral("refresh")),
                                                    AppTheme::textPrimary2(), 24, top.bar);
    refreshButton->setToolTip(t(tr::modLoyaltyRefresh));
    connect(refreshButton, &QToolButton::clicked, this, &CustomerLoyaltyDetailScreen::refresh);
    top.line->addWidget(refreshButton);
    outer->addWidget(top.bar);

    auto *scroll = new QScrollArea(this);
    // The page follows the width of the viewport, which lets the wrapped texts inside it break to
    // fit.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(14);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // The head: name, points and tier, visits and spending, on the purple gradient.
    auto *head = new QWidget(page);
    head->setObjectName(QStringLiteral("loyaltyDetailHead"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(
            QStringLiteral("#loyaltyDetailHead { border-radius: 14px; background: "
                           "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                    .arg(AppTheme::color(Semantic::loyaltyProgramme).name(),
                         AppTheme::color(Semantic::loyaltyDeep).name()));
    auto *headLine = new QHBoxLayout(head);
    headLine->setContentsMargins(18, 16, 18, 16);
    const QColor white = AppTheme::color(Semantic::onColour);
    headLine->addWidget(detailGlyph(QStringLiteral("star"), white, 36, head), 0, Qt::AlignTop);
    auto *headTexts = new QVBoxLayout;
    auto *name = new DataLabel(
            m_customer.name.isEmpty() ? t(tr::modLoyaltyUnnamedCustomer) : m_customer.name, head);
    name->setObjectName(QStringLiteral("loyaltyDetailName"));
    setTextStyle(name, 20, QFont::Bold);
    auto *points = new DataLabel(QString::number(LoyaltyPoints::whole(m_customer.points))
                                         + QLatin1Char(' ') + t(tr::modLoyaltyPointsSuffix)
                                         + QStringLiteral(" · ") + m_customer.tier,
                                 head);
    points->setObjectName(QStringLiteral("loyaltyDetailPoints"));
    auto *visits =
            new DataLabel(QString::number(m_customer.visitsCount) + QLatin1Char(' ')
                                  + t(tr::modLoyaltyVisitsSuffix) + QStringLiteral(" · ")
                                  + t(tr::modLoyaltyTotalSpentPrefix) + QLatin1Char(' ')
                                  + Money::format(m_customer.totalSpent) + QStringLiteral(" ₼"),
                          head);
    visits->setObjectName(QStringLiteral("loyaltyDetailVisits"));
    // The loop also sets the order in the head: name, points with tier, then visits with spending.
    for (QLabel *label : {static_cast<QLabel *>(name), static_cast<QLabel *>(points),
                          static_cast<QLabel *>(visits)}) {
        setTextColor(label, white);
        headTexts->addWidget(label);
    }
    headLine->addLayout(headTexts, 1);
    column->addWidget(head);

    // The section needs only the customer's id. It reads the links and reports errors by itself,
    // independently of the history below.
    column->addWidget(
            new LoyaltyCardSection(m_customer.id, m_sources.cards, m_sources.cardReader, page));

    auto *historyHead = new QHBoxLayout;
    historyHead->addWidget(
            detailGlyph(QStringLiteral("history"), AppTheme::textPrimary2(), 22, page));
    auto *historyTitle = new QLabel(t(tr::modLoyaltyHistoryTitle), page);
    historyTitle->setStyleSheet(QStringLiteral("font-weight: 700;"));
    historyHead->addWidget(historyTitle, 1);
    column->addLayout(historyHead);
    // Left empty here; the text is set once the configuration, and with it the rate, is known.
    m_rateLine = new DataLabel(page);
    m_rateLine->setObjectName(QStringLiteral("loyaltyDetailRate"));
    setTextColor(m_rateLine, AppTheme::textSecondary());
    column->addWidget(m_rateLine);

    auto *historyBox = new QWidget(page);
    // Created here and not in the initialiser list because it needs historyBox. From here on it is
    // used without a check for emptiness.
    m_historyPages.emplace(historyBox);
    QProgressBar *spinner = makeBusyBar(QSize(0, 6), historyBox);
    spinner->setObjectName(QStringLiteral("loyaltyHistoryLoading"));
    m_historyPages->setPage(LoadStates::State::loading, spinner);
    // Kept in a member because showHistory() puts the current error into the card each time before
    // showing it.
    m_errorCard = makeLoyaltyErrorCard(QStringLiteral("loyaltyHistoryError"), historyBox);
    m_historyPages->setPage(LoadStates::State::failed, m_errorCard);
    auto *empty = new QLabel(t(tr::modLoyaltyHistoryEmpty), historyBox);
    empty->setObjectName(QStringLiteral("loyaltyHistoryEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setStyleSheet(
            QStringLiteral("#loyaltyHistoryEmpty { border: 1px solid %1; border-radius: "
                           "10px; padding: 18px; }")
                    .arg(AppTheme::borderColor().name()));
    setTextColor(empty, AppTheme::textSecondary());
    m_historyPages->setPage(LoadStates::State::empty, empty);
    // This container stays for the life of the screen; showHistory() replaces only the rows inside
    // it.
    m_rows = new QWidget(historyBox);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_historyPages->setPage(LoadStates::State::content, m_rows);
    column->addWidget(historyBox);
    column->addStretch();

    // A change of the configuration matters only while a load is waiting for it. Without the flag,
    // each later change would request the history again, and a refresh could start two requests:
    // one from this signal and one from its own continuation.
    connect(&m_sources.config, &Observable::changed, this, [this] {
        if (m_waitingForConfig)
            loadHistoryWhenConfigured();
    });
    // A page is chosen first, so the box is not left undecided if the next call has to wait. When
    // the configuration is already there, that call requests the history straight away.
    showHistory();
    loadHistoryWhenConfigured();
}

// Starts over from the configuration, so a changed rate reaches both the rate line and the history
// request.
void CustomerLoyaltyDetailScreen::refresh()
{
    m_loading = true;
    m_error.reset();
    // Cleared before invalidate(), so that a change signalled during it does not start a load as
    // well; the continuation below does that once it has finished.
    m_waitingForConfig = false;
    showHistory();
    QCoro::connect(m_sources.config.invalidate(), this, [this] { loadHistoryWhenConfigured(); });
}

// The common way into a history load, used by the constructor, by refresh() and by the
// configuration's change signal. It either waits, reports the configuration's error, or requests
// the history.
void CustomerLoyaltyDetailScreen::loadHistoryWhenConfigured()
{
    m_sources.config.watch();
    const auto &state = m_sources.config.state();
    if (state.isLoading()) {
        // Nothing more happens now: the change signal calls this method again, and if the
        // configuration is still loading then, it simply goes on waiting.
        m_waitingForConfig = true;
        return;
    }
    // The wait is over whether the configuration arrived or failed, so later change signals are
    // ignored.
    m_waitingForConfig = false;
    // Without a configuration the history cannot be requested, so its error appears in the place
    // of the history.
    if (state.hasError()) {
        m_error = state.error;
        m_loading = false;
        showHistory();
        return;
    }
    // `state` refers to the holder's own data. The copy gives the rate line and the request the
    // same values.
    const LoyaltyConfig config = state.value;
    m_rateLine->setText(t(tr::modLoyaltyHistorySubtitlePrefix) + QLatin1Char(' ')
                        + rateText(config.pointsPerManatEarned));
    // refresh() has set these already, but the constructor and the change signal come here without
    // doing so. An error left from an earlier try would otherwise hide the new entries.
    m_loading = true;
    m_error.reset();
    showHistory();
    QCoro::connect(m_sources.repository.getCustomerHistory(m_customer.id, config), this,
                   [this](const Result<QList<LoyaltyHistoryEntry>> &answer) {
                       // A failure leaves the earlier entries in m_entries, yet they are not
                       // shown, because showHistory() looks at the error first.
                       if (answer)
                           m_entries = answer.value();
                       else
                           m_error = answer.failure().message;
                       m_loading = false;
                       showHistory();
                   });
}

// The order of the tests is the order of precedence: loading hides an error, and an error hides
// entries. The empty page therefore appears only after a load that ended well and brought nothing.
void CustomerLoyaltyDetailScreen::showHistory()
{
    if (m_loading) {
        m_historyPages->show(LoadStates::State::loading);
        return;
    }
    if (m_error) {
        setLoyaltyErrorCardText(m_errorCard, *m_error);
        m_historyPages->show(LoadStates::State::failed);
        return;
    }
    if (m_entries.isEmpty()) {
        m_historyPages->show(LoadStates::State::empty);
        return;
    }
    // The rows have no handlers of their own, so, unlike the card section's content, they can be
    // deleted at once. Both the layout item and its widget have to go, since the item does not own
    // the widget.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor green = AppTheme::success();
    // Entries are shown in the order the repository gave them; no sorting is done here.
    for (const LoyaltyHistoryEntry &entry : m_entries) {
        auto *row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("loyaltyHistoryRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        QLabel *plus = detailGlyph(QStringLiteral("add"), green, 20, row);
        // A radius of 10 on a label 20 pixels square makes the tinted background a circle.
        plus->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                                    .arg(AppTheme::mix(AppTheme::surface(), green, 0.16).name()));
        line->addWidget(plus);
        auto *texts = new QVBoxLayout;
        auto *description = new DataLabel(entry.description, row);
        description->setObjectName(QStringLiteral("loyaltyHistoryDescription"));
        description->setStyleSheet(QStringLiteral("font-weight: 700;"));
        texts->addWidget(description);
        // The time is converted to the till's own time zone before formatting; half past two in
        // the afternoon on 7 January 2025 reads "07.01.2025  14:30".
        auto *time = new DataLabel(
                entry.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy  HH:mm")), row);
        time->setObjectName(QStringLiteral("loyaltyHistoryTime"));
        setTextColor(time, AppTheme::textSecondary());
        texts->addWidget(time);
        line->addLayout(texts, 1);
        auto *points = new DataLabel(
                QStringLiteral("+") + QString::number(LoyaltyPoints::whole(entry.points)), row);
        points->setObjectName(QStringLiteral("loyaltyHistoryPoints"));
        points->setStyleSheet(QStringLiteral("font-weight: 700;"));
        setTextColor(points, AppTheme::signalText(green));
        line->addWidget(points);
        m_rowsLayout->addWidget(row);
    }
    // The page is switched last, when the rows are complete.
    m_historyPages->show(LoadStates::State::content);
}

} // namespace velmora::pos
