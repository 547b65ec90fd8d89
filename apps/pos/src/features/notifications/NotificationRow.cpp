/*
 * Shows one notification as a widget row and sends the staff member's answer to it. build()
 * creates the widgets once, render() fills them from m_notification, and renderActions() redraws
 * only what also depends on m_busy, m_status and the right to answer. A click runs answer(), which
 * marks the row busy, starts the asynchronous send and returns; its callback later ends in
 * failed() or in the confirmed function of the context. The row may be destroyed before that
 * result arrives, so the callback works on copies and a guarded pointer. The helper functions
 * before the class derive texts, icon and tint from the notification's kind.
 */
#include "NotificationRow.h"

#include "platform/i18n/LanguageCase.h"
#include "AnswerButton.h"
#include "uikit/ClampedText.h"
#include "NotificationStyle.h"

#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/notif.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <QCoroTask>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

using namespace NotificationStyle;

// Any kind other than these two is treated as an order throughout, so an unfamiliar kind still
// gets a title, a total and order wording.
const QString kManagerKind = QStringLiteral("manager_call");
const QString kBillKind = QStringLiteral("bill_request");

// A name or number that was sent and says something.
std::optional<QString> filled(const std::optional<QString> &value)
{
    // Blank counts as absent: "  " gives nothing and " 5 " gives "5", so callers test the optional
    // alone and need no check for empty text.
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

// The kind is tested as well as isDelivery(), so a manager call or bill request never gets the
// badge, address line or source colour of a platform order.
bool isPlatformOrder(const QrOrderNotification &n)
{
    return n.kind != kManagerKind && n.kind != kBillKind && n.isDelivery();
}

QString tableText(const QrOrderNotification &n)
{
    // A missing or blank table number becomes "?", which keeps the title readable instead of
    // ending after the label.
    return t(tr::posTableLabel) + QLatin1Char(' ')
            + filled(n.tableNumber).value_or(QStringLiteral("?"));
}

// The order of the cases matters. A platform order comes first because its source stands in the
// badge, leaving only the number here: "123" gives "#123" and an empty number gives a dash. Calls
// and bills follow, and what remains is an order taken in the house.
QString titleOf(const QrOrderNotification &n)
{
    const std::optional<QString> waiter = filled(n.waiterName);
    if (isPlatformOrder(n))
        return n.orderNumber.isEmpty() ? QStringLiteral("—") : QStringLiteral("#") + n.orderNumber;
    if (n.kind == kManagerKind)
        return QStringLiteral("👤 ") + t(tr::notifManagerCallPrefix) + QStringLiteral(" — ")
                + tableText(n);
    if (n.kind == kBillKind) {
        if (waiter)
            return QStringLiteral("🧾 ") + t(tr::notifBillShort) + QStringLiteral(" — ")
                    + tableText(n) + QStringLiteral(" · ") + *waiter;
        return QStringLiteral("🧾 ") + t(tr::notifBillRequest) + QStringLiteral(" — ")
                + tableText(n);
    }
    // A named waiter replaces the source label, as in "Name · #123"; with no order number the name
    // or label stands alone, without a dangling "#".
    if (waiter)
        return *waiter
                + (n.orderNumber.isEmpty() ? QString() : QStringLiteral(" · #") + n.orderNumber);
    return n.sourceLabel()
            + (n.orderNumber.isEmpty() ? QString() : QStringLiteral(" #") + n.orderNumber);
}

QString lastLineOf(const QrOrderNotification &n)
{
    // A manager call has no total to show, so this line says who called, followed by the note if
    // there is one. Without a waiter's name it is the general call text alone. Bill requests and
    // orders both fall through to the amount.
    if (n.kind == kManagerKind) {
        const std::optional<QString> waiter = filled(n.waiterName);
        if (!waiter)
            return t(tr::notifWaiterCall);
        QString text = t(tr::notifWaiterPrefix) + QStringLiteral(": ") + *waiter;
        if (const std::optional<QString> note = filled(n.note))
            text += QStringLiteral(" · ") + *note;
        return text;
    }
    return QStringLiteral("₼") + Money::format(n.totalAmount);
}

AppIcon iconOf(const QrOrderNotification &n)
{
    if (n.kind == kManagerKind)
        return AppIcons::named(QStringLiteral("support_agent"));
    if (n.kind == kBillKind)
        return AppIcons::named(QStringLiteral("receipt"));
    return AppIcons::named(n.sourceIcon());
}

QColor tinted(QColor color, qreal alpha)
{
    // The colour is a by-value copy, so the caller's stays as it was. The alpha is replaced, not
    // multiplied, so the tint constants give the final opacity.
    color.setAlphaF(float(alpha));
    return color;
}

// The kind's icon in the row colour on a circle of the same colour, faint.
QPixmap iconCircle(const AppIcon &icon, const QColor &color, qreal ratio)
{
    // The pixmap is sized in device pixels, 80 by 80 at ratio 2. Setting the ratio before the
    // painter opens lets the drawing below keep to logical units of 40 by 40 and stay sharp on
    // dense screens.
    QPixmap pixmap(QSize(kIconCircle, kIconCircle) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so without this fill the corners outside the circle
    // could show stray pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tinted(color, kIconCircleTint));
    painter.drawEllipse(QRectF(0, 0, kIconCircle, kIconCircle));
    // Centres the icon: (40 - 22) / 2 leaves 9 px on each side.
    const qreal inset = (kIconCircle - kIconSize) / 2.0;
    icon.paint(painter, QRectF(inset, inset, kIconSize, kIconSize), color);
    return pixmap;
}

} // namespace

NotificationRow::NotificationRow(QrOrderNotification notification, NotificationRowContext context,
                                 QWidget *parent)
    : QWidget(parent)
    , m_notification(std::move(notification))
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("notifRow"));
    // render() writes to the widgets without null checks, so build() has to run first.
    build();
    render();
}

QString NotificationRow::keyOf(const QrOrderNotification &notification)
{
    // The line break keeps the two parts apart: kind "a" with id "bc" and kind "ab" with id "c"
    // would otherwise share a key. The same id under two kinds gives two rows.
    return notification.kind + QLatin1Char('\n') + notification.id;
}

// One colour drives the icon circle, badge, accept and ready buttons and unread tint, so a new
// kind needs its case here to look consistent. Orders that are not platform orders take the
// theme's accent.
QColor NotificationRow::colorOf(const QrOrderNotification &notification)
{
    if (notification.kind == kManagerKind)
        return AppTheme::color(Semantic::managerCall);
    if (notification.kind == kBillKind)
        return AppTheme::color(Semantic::billRequest);
    if (isPlatformOrder(notification))
        return notification.sourceColor();
    return AppTheme::accent();
}

QString NotificationRow::titleText() const
{
    // Reads the labels, not the notification, so it returns what render() last wrote. The badge
    // text is used only for platform orders, because render() leaves the old text in a hidden
    // badge.
    if (isPlatformOrder(m_notification))
        return m_badgeText->text() + QLatin1Char(' ') + m_title->text();
    return m_title->text();
}

// Static and given the kind as a plain string, because the send callback calls it when the row may
// already be gone.
QString NotificationRow::confirmationOf(const QString &kind, NotificationAnswer answer)
{
    switch (answer) {
    case NotificationAnswer::accept:
        return kind == kManagerKind ? t(tr::notifManagerCallAccepted)
                : kind == kBillKind ? t(tr::notifBillAccepted)
                                    : t(tr::notifOrderAccepted);
    case NotificationAnswer::reject:
        return kind == kManagerKind ? t(tr::notifManagerCallRejected)
                : kind == kBillKind ? t(tr::notifBillRejected)
                                    : t(tr::notifOrderRejected);
    case NotificationAnswer::ready: return t(tr::notifMarkedReady);
    }
    // Reached only by a value the switch does not handle. With no default label, the compiler can
    // warn when an enumerator lacks its case.
    return {};
}

void NotificationRow::setNotification(QrOrderNotification notification)
{
    // m_busy and m_status are left alone, and render() ends by drawing the buttons from them, so
    // fresh data cannot re-enable the buttons while a send is under way.
    m_notification = std::move(notification);
    render();
}

void NotificationRow::build()
{
    // Every widget is created whatever the kind, because setNotification() may change what has to
    // be shown; render() and renderActions() then only show, hide and fill. The top part holds
    // icon, text column and side column, with the answers below it.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, 10, kMargin, 10);
    outer->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(kGap);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("notifIcon"));
    m_icon->setFixedSize(kIconCircle, kIconCircle);
    top->addWidget(m_icon, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_badge = new RoundedPanel(QColor(), QColor(), 6, this);
    m_badge->setObjectName(QStringLiteral("notifBadge"));
    auto *badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(6, 2, 8, 2);
    badgeRow->setSpacing(4);
    m_badgeIcon = new QLabel(m_badge);
    badgeRow->addWidget(m_badgeIcon);
    m_badgeText = new DataLabel(m_badge);
    m_badgeText->setObjectName(QStringLiteral("notifBadgeText"));
    setTextStyle(m_badgeText, 11, QFont::Bold);
    setTextColor(m_badgeText, AppTheme::color(Semantic::onColour));
    badgeRow->addWidget(m_badgeText);
    titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_title = new DataLabel(this);
    m_title->setObjectName(QStringLiteral("notifTitle"));
    m_title->setWordWrap(true);
    titleRow->addWidget(m_title, 1);
    text->addLayout(titleRow);

    m_summary = new ClampedText(QString(), 2, this);
    m_summary->setObjectName(QStringLiteral("notifSummary"));
    setTextStyle(m_summary, 12);
    setTextColor(m_summary, AppTheme::textSecondary());
    text->addWidget(m_summary);

    m_addressRow = new QWidget(this);
    auto *addressLine = new QHBoxLayout(m_addressRow);
    addressLine->setContentsMargins(0, 0, 0, 0);
    addressLine->setSpacing(4);
    m_addressIcon = new QLabel(m_addressRow);
    addressLine->addWidget(m_addressIcon, 0, Qt::AlignTop);
    m_address = new ClampedText(QString(), 1, m_addressRow);
    m_address->setObjectName(QStringLiteral("notifAddress"));
    setTextStyle(m_address, 12);
    setTextColor(m_address, AppTheme::textSecondary());
    addressLine->addWidget(m_address, 1);
    text->addWidget(m_addressRow);

    m_lastLine = new DataLabel(this);
    m_lastLine->setObjectName(QStringLiteral("notifLastLine"));
    m_lastLine->setWordWrap(true);
    setTextStyle(m_lastLine, 13, QFont::DemiBold);
    text->addWidget(m_lastLine);
    top->addLayout(text, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(6);
    m_age = new QLabel(this);
    m_age->setObjectName(QStringLiteral("notifAge"));
    setTextStyle(m_age, 11);
    setTextColor(m_age, AppTheme::textMuted());
    side->addWidget(m_age, 0, Qt::AlignRight);
    m_unreadDot =
            new RoundedPanel(AppTheme::color(Semantic::danger), QColor(), kUnreadDot / 2.0, this);
    m_unreadDot->setObjectName(QStringLiteral("notifUnreadDot"));
    m_unreadDot->setFixedSize(kUnreadDot, kUnreadDot);
    side->addWidget(m_unreadDot, 0, Qt::AlignRight);
    // Takes up the spare height, so the age and the unread dot stay at the top beside a tall text
    // column.
    side->addStretch();
    top->addLayout(side);
    outer->addLayout(top);

    // The answers sit under the text, clear of the icon.
    auto *actions = new QVBoxLayout;
    // The inset is 40 + 10 = 50 px, the icon's width plus the gap, which lines the answers up with
    // the text column.
    actions->setContentsMargins(kIconCircle + kGap, 0, 0, 0);
    actions->setSpacing(8);
    m_statusLabel = new DataLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("notifStatus"));
    m_statusLabel->setWordWrap(true);
    setTextStyle(m_statusLabel, 12);
    setTextColor(m_statusLabel, AppTheme::textMuted());
    actions->addWidget(m_statusLabel);

    m_autoBadge = new RoundedPanel(QColor(), QColor(), 8, this);
    m_autoBadge->setObjectName(QStringLiteral("notifAutoAccepted"));
    auto *autoRow = new QHBoxLayout(m_autoBadge);
    autoRow->setContentsMargins(8, 6, 8, 6);
    autoRow->setSpacing(6);
    m_autoIcon = new QLabel(m_autoBadge);
    autoRow->addWidget(m_autoIcon, 0, Qt::AlignTop);
    m_autoText = new QLabel(m_autoBadge);
    m_autoText->setObjectName(QStringLiteral("notifAutoAcceptedText"));
    m_autoText->setWordWrap(true);
    setTextStyle(m_autoText, 12, QFont::DemiBold);
    autoRow->addWidget(m_autoText, 1);
    actions->addWidget(m_autoBadge);

    m_ready = new AnswerButton(AnswerButton::Look::filled, this);
    m_ready->setObjectName(QStringLiteral("notifReady"));
    connect(m_ready, &QPushButton::clicked, this, [this] { answer(NotificationAnswer::ready); });
    actions->addWidget(m_ready);

    // A common parent for both buttons, so renderActions() shows or hides them in one call and a
    // hidden pair takes no space.
    m_pair = new QWidget(this);
    auto *pair = new QHBoxLayout(m_pair);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(8);
    m_reject = new AnswerButton(AnswerButton::Look::outlined, m_pair);
    m_reject->setObjectName(QStringLiteral("notifReject"));
    connect(m_reject, &QPushButton::clicked, this, [this] { answer(NotificationAnswer::reject); });
    pair->addWidget(m_reject, 1);
    m_accept = new AnswerButton(AnswerButton::Look::filled, m_pair);
    m_accept->setObjectName(QStringLiteral("notifAccept"));
    connect(m_accept, &QPushButton::clicked, this, [this] { answer(NotificationAnswer::accept); });
    // Stretch 2 against 1 makes accepting the larger target: of 258 px to share, it gets about 172
    // and rejecting about 86.
    pair->addWidget(m_accept, 2);
    actions->addWidget(m_pair);
    outer->addLayout(actions);
}

void NotificationRow::render()
{
    const QrOrderNotification &n = m_notification;
    const QColor color = colorOf(n);
    m_icon->setPixmap(iconCircle(iconOf(n), color, devicePixelRatioF()));

    const bool platform = isPlatformOrder(n);
    // The badge's colour, icon and text are written only when it is shown. Code reading them has
    // to check isPlatformOrder() first, as titleText() does.
    m_badge->setVisible(platform);
    if (platform) {
        m_badge->setColors(color, QColor());
        m_badgeIcon->setPixmap(
                AppIcons::named(QStringLiteral("delivery_dining"))
                        .pixmap(14, AppTheme::color(Semantic::onColour), devicePixelRatioF()));
        m_badgeText->setText(upperInLanguage(n.sourceLabel()));
    }
    m_title->setText(titleOf(n));
    const bool orderRow = n.kind != kManagerKind && n.kind != kBillKind;
    // Only an unread order gets the bold title; calls and bills stay demi-bold whether read or
    // not.
    setTextStyle(m_title, 14, orderRow && !n.isRead ? QFont::Bold : QFont::DemiBold);

    const QString summary = NotificationAnswers::linesSummary(n.items);
    m_summary->setText(summary);
    m_summary->setVisible(!summary.isEmpty());

    const std::optional<QString> address = filled(n.deliveryAddress);
    m_addressRow->setVisible(platform && address.has_value());
    if (platform && address) {
        m_addressIcon->setPixmap(
                AppIcons::named(QStringLiteral("location_on"))
                        .pixmap(14, AppTheme::textSecondary(), devicePixelRatioF()));
        m_address->setText(*address);
    }
    m_lastLine->setText(lastLineOf(n));

    // The age is worked out only here, so it moves on only when render() runs again. An empty
    // clock function falls back to the system time.
    const QDateTime now = m_context.clock ? m_context.clock() : QDateTime::currentDateTime();
    m_age->setText(NotificationAnswers::ageText(n.receivedAt, now, translationsProvider().state()));
    renderActions();
    // The row's own background depends on the read state and the colour, and changing the child
    // labels does not by itself guarantee that paintEvent() runs for it.
    update();
}

void NotificationRow::renderActions()
{
    const QrOrderNotification &n = m_notification;
    const QColor color = colorOf(n);
    // An empty mayAnswer function counts as no; calling it unchecked would throw. It is asked at
    // each redraw, so a change of rights shows from the next one on.
    const bool mayAnswer = m_context.mayAnswer && m_context.mayAnswer();
    // A non-empty m_status is the sign of failure and outranks the other states: the failure text
    // takes the place of the unread dot, the auto-accepted badge and the buttons.
    const bool failed = !m_status.isEmpty();
    const bool autoAccepted = !failed && n.isAutoAccepted();

    m_unreadDot->setVisible(!n.isRead && !failed);
    m_statusLabel->setVisible(failed);
    m_statusLabel->setText(m_status);

    m_autoBadge->setVisible(autoAccepted);
    if (autoAccepted) {
        m_autoBadge->setColors(tinted(color, kBadgeTint), QColor());
        m_autoIcon->setPixmap(AppIcons::named(QStringLiteral("auto_awesome"))
                                      .pixmap(16, color, devicePixelRatioF()));
        m_autoText->setText(isPlatformOrder(n) ? t(tr::notifAutoAcceptedDelivery)
                                               : t(tr::notifAutoAccepted));
        setTextColor(m_autoText,
                     AppTheme::withContrast(color, AppTheme::textPrimary2(), {AppTheme::surface()},
                                            3.0));
    }
    // Ready needs an auto-accepted entry and the pair below needs one that is not, so the two
    // never appear together.
    const bool ready = autoAccepted && mayAnswer && NotificationAnswers::takesPlatformPath(n);
    m_ready->setVisible(ready);
    m_ready->setLook(t(tr::notifMarkReadyDelivery), AppIcons::named(QStringLiteral("two_wheeler")),
                     color);
    m_pair->setVisible(!failed && !autoAccepted && mayAnswer);
    m_reject->setLook(t(tr::notifReject), AppIcons::named(QStringLiteral("close")),
                      AppTheme::color(Semantic::danger));
    m_accept->setLook(n.kind == kBillKind ? t(tr::notifConfirm) : t(tr::notifAccept),
                      AppIcons::named(QStringLiteral("check")), color);

    // All three are locked during a send, whichever was pressed, so a second answer cannot follow
    // the first. m_busy does not record which answer is under way.
    for (AnswerButton *button : {m_ready, m_reject, m_accept})
        button->setEnabled(!m_busy);
    m_ready->setBusy(m_busy);
    m_accept->setBusy(m_busy);
}

void NotificationRow::answer(NotificationAnswer answer)
{
    // answer() is public, so it repeats the checks behind the buttons' visibility. The rights may
    // also have changed since the last redraw, and offers() rules out answers that do not fit this
    // entry.
    if (m_busy || !m_context.mayAnswer || !m_context.mayAnswer() || !m_context.api
        || !m_context.list || !NotificationAnswers::offers(m_notification, answer))
        return;
    // Set before the send starts, since the callback is what clears it; setting it afterwards
    // could lock the row again after a quick result.
    m_busy = true;
    renderActions();

    // Kind, guarded pointer and confirmed function are copied because the row, with its m_context,
    // can be deleted while the send runs; the callback must not capture this.
    const QString kind = m_notification.kind;
    const QPointer<NotificationRow> self(this);
    const auto confirmed = m_context.confirmed;
    // The callback runs only while this object lives. With the panel as anchor, a confirmation
    // still arrives after the row has left the list; without one, it ends with the row.
    QObject *anchor = m_context.anchor ? m_context.anchor.data() : this;
    QCoro::connect(
            NotificationAnswers::send(*m_context.api, *m_context.list, m_notification, answer),
            anchor, [self, confirmed, kind, answer](const Result<> &result) {
                // A failure is shown inside the row, so it is dropped when the row is gone.
                if (!result) {
                    if (self)
                        self->failed(result.failure().message);
                    return;
                }
                if (self)
                    self->m_busy = false; // it leaves with the list's change
                // Outside the check on self on purpose: the confirmation is due even when the row
                // has already been removed.
                if (confirmed)
                    confirmed(confirmationOf(kind, answer));
            });
}

void NotificationRow::failed(const QString &message)
{
    m_busy = false;
    // The prefix and colon keep m_status non-empty even when the message is empty, which
    // renderActions() relies on to recognise a failure.
    m_status = t(tr::commonErrorPrefix) + QStringLiteral(": ") + message;
    renderActions();
}

void NotificationRow::paintEvent(QPaintEvent *)
{
    // A read row paints nothing of its own, so the panel's background shows through. The tint of
    // an unread row lies beneath the child widgets, which are painted after it.
    if (m_notification.isRead)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), tinted(colorOf(m_notification), kUnreadTint));
}

} // namespace velmora::pos
