/*
 * Takes one payment through the bank's own web page and reports how it ended.
 * showPashaBankPaymentDialog opens a panel that asks the bank to start the payment, opens the
 * returned address in a browser and then polls the status until a final answer, the time limit or
 * a cancel. The result travels through a shared optional: the panel writes it before closing the
 * dialog, and the dialog's finish callback hands it to the caller. Bank calls, browser and timers
 * all come in through PashaBankDialogDeps, so each can be replaced.
 */
#include "features/payment/PashaBankPaymentDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "orders/Money.h"
#include "core/payments/PashaBankPaymentService.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/bankPay.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

Q_LOGGING_CATEGORY(lcBankDialog, "velmora.payment.bankdialog")

namespace {

constexpr int kDialogWidth = 360;
constexpr int kTitlePx = 17;
constexpr int kTextPx = 13;
constexpr int kSecondsPx = 11;
constexpr int kRingSize = 36;
constexpr int kIconSize = 24;

QString text(const char *key)
{
    return translationsProvider().state().t(QString::fromLatin1(key));
}

// Event loop timers: m_poll repeats, m_limit fires once. Both are members, so destroying the
// object also ends their callbacks.
class QtWaitTimers : public PashaBankWaitTimers
{
public:
    QtWaitTimers() { m_limit.setSingleShot(true); }

    // Call stop() before starting again: the connections add up, and a second start() on its own
    // would leave the old callbacks running beside the new ones.
    void start(std::chrono::milliseconds every, std::chrono::milliseconds limit,
               std::function<void()> onTick, std::function<void()> onLimit) override
    {
        QObject::connect(&m_poll, &QTimer::timeout, std::move(onTick));
        QObject::connect(&m_limit, &QTimer::timeout, std::move(onLimit));
        m_poll.start(every);
        m_limit.start(limit);
    }

    // Disconnecting as well as stopping lets a later start() bring other callbacks. Calling this
    // on timers that are already stopped changes nothing.
    void stop() override
    {
        m_poll.stop();
        m_limit.stop();
        m_poll.disconnect();
        m_limit.disconnect();
    }

private:
    QTimer m_poll;
    QTimer m_limit;
};

// An indeterminate progress circle.
class ProgressRing : public QWidget
{
public:
    explicit ProgressRing(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kRingSize, kRingSize);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Six degrees per 16 ms step make a full turn in 60 steps, nominally 960 ms. The
            // modulo keeps the angle between 0 and 354.
            m_angle = (m_angle + 6) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the ring is visible, so a ring on a hidden page of the stack
    // causes no repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppTheme::control(), 3.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The pen reaches 1.75 pixels to either side of its path, so an inset of 3 keeps the
        // stroke inside the widget.
        const QRectF ring = QRectF(rect()).adjusted(3, 3, -3, -3);
        // drawArc counts in sixteenths of a degree and counterclockwise, so the negated start
        // turns the ring clockwise: an angle of 90 starts at -1440. The span of 4320 is three
        // quarters of the circle.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

// A glyph of the icon font as a fixed-size label.
class GlyphLabel : public QWidget
{
public:
    GlyphLabel(AppIcon icon, QColor color, int size, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_color(std::move(color))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(painter, QRectF(rect()), m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

QLabel *textLabel(const QString &content, const char *name, int pixelSize, QWidget *parent)
{
    auto *label = new DataLabel(content, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    setTextStyle(label, pixelSize);
    return label;
}

struct Payment
{
    QString orderId;
    QString orderNumber;
    QString tenantId;
    double amount = 0;
};

// Three fields hold the state: m_transactionId is empty until a usable page came back, m_lastCheck
// is set once the final status query goes out, and m_closed once the result is settled or the
// dialog is gone. None of them is reset, so a panel serves a single payment attempt.
class PashaBankPanel : public RoundedPanel
{
public:
    // m_timers is made from the member m_deps, since the parameter has been moved from by then.
    // This relies on m_deps being declared before m_timers.
    PashaBankPanel(AppDialog &dialog, Payment payment, PashaBankDialogDeps deps,
                   std::shared_ptr<std::optional<PashaBankResult>> outcome)
        : RoundedPanel(AppTheme::surface(), QColor(), 16)
        , m_dialog(&dialog)
        , m_payment(std::move(payment))
        , m_deps(std::move(deps))
        , m_outcome(std::move(outcome))
        , m_timers(m_deps.makeTimers())
    {
        setObjectName(QStringLiteral("pashaBankDialog"));
        setFixedWidth(kDialogWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 22, 24, 16);
        layout->setSpacing(14);

        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(10);
        titleRow->addWidget(new GlyphLabel(AppIcons::named(QStringLiteral("credit_card")),
                                           AppTheme::control(), kIconSize, this));
        auto *title = new QLabel(text(tr::bankPayTitle), this);
        title->setObjectName(QStringLiteral("title"));
        setTextStyle(title, kTitlePx, QFont::Bold);
        titleRow->addWidget(title, 1);
        layout->addLayout(titleRow);

        // One page per state; the card takes the height of the tallest, so it
        // never has to grow while it is open.
        m_pages = new QStackedWidget(this);
        layout->addWidget(m_pages);

        // Starting.
        m_starting = new QWidget(m_pages);
        m_starting->setObjectName(QStringLiteral("starting"));
        auto *starting = new QVBoxLayout(m_starting);
        starting->setContentsMargins(0, 8, 0, 8);
        starting->setSpacing(12);
        starting->addWidget(new ProgressRing(m_starting), 0, Qt::AlignHCenter);
        starting->addWidget(
                textLabel(text(tr::bankPayConnecting), "connecting", kTextPx, m_starting));
        m_pages->addWidget(m_starting);

        // The start failed.
        m_failed = new QWidget(m_pages);
        m_failed->setObjectName(QStringLiteral("failed"));
        auto *failed = new QVBoxLayout(m_failed);
        failed->setContentsMargins(0, 8, 0, 8);
        failed->setSpacing(12);
        failed->addWidget(new GlyphLabel(AppIcons::named(QStringLiteral("error_outline")),
                                         AppTheme::destructiveFill(), 40, m_failed),
                          0, Qt::AlignHCenter);
        m_error = textLabel(text(tr::bankPayStartFailed), "error", kTextPx, m_failed);
        setTextColor(m_error, AppTheme::destructiveFill());
        failed->addWidget(m_error);
        m_pages->addWidget(m_failed);

        // Waiting for the bank.
        m_waiting = new QWidget(m_pages);
        m_waiting->setObjectName(QStringLiteral("waiting"));
        auto *waiting = new QVBoxLayout(m_waiting);
        waiting->setContentsMargins(0, 4, 0, 4);
        waiting->setSpacing(10);
        waiting->addWidget(new ProgressRing(m_waiting), 0, Qt::AlignHCenter);
        auto *order = textLabel(
                text(tr::bankPayOrder) + m_payment.orderNumber + QStringLiteral(" \u2014 ")
                        + Money::format(m_payment.amount) + QStringLiteral(" \u20BC"),
                "order", kTextPx + 2, m_waiting);
        setTextStyle(order, kTextPx + 2, QFont::Bold);
        waiting->addWidget(order);
        auto *hint = textLabel(text(tr::bankPayConfirmInBrowser) + QLatin1Char('\n')
                                       + text(tr::bankPayWaiting),
                               "hint", kTextPx, m_waiting);
        setTextColor(hint, AppTheme::textSecondary());
        waiting->addWidget(hint);
        m_seconds = textLabel(QStringLiteral("0s"), "seconds", kSecondsPx, m_waiting);
        setTextColor(m_seconds, AppTheme::textMuted());
        waiting->addWidget(m_seconds);
        m_pages->addWidget(m_waiting);
        m_pages->setCurrentWidget(m_starting);

        m_cancel = new QPushButton(text(tr::commonCancel), this);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        m_cancel->setProperty("quiet", true);
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setMinimumHeight(AppTheme::kMinTouchSize);
        connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
        auto *actions = new QHBoxLayout;
        actions->addStretch(1);
        actions->addWidget(m_cancel);
        layout->addLayout(actions);

        // However the dialog goes, nothing of the wait goes on after it.
        connect(&dialog, &AppDialog::finishedWith, this, [this] { stop(); });

        // Asked last, because onStarted() switches between the pages built above. With the panel
        // as context, an answer that arrives after its destruction is dropped.
        QCoro::connect(m_deps.initiate(m_payment.orderId, m_payment.orderNumber, m_payment.tenantId,
                                       m_payment.amount),
                       this, [this](const std::optional<PashaBankInitResult> &started) {
                           onStarted(started);
                       });
    }

    // The timer callbacks hold a bare pointer to the panel, so they are stopped before its members
    // go.
    ~PashaBankPanel() override { stop(); }

private:
    // Leads from the starting page to the waiting or the failed one. After a failure the
    // transaction id stays empty and no timer runs; the dialog stays open until the user cancels,
    // and the result then carries no id.
    void onStarted(const std::optional<PashaBankInitResult> &started)
    {
        if (m_closed)
            return; // cancelled meanwhile: no page, no timer
        if (!started) {
            m_pages->setCurrentWidget(m_failed);
            return;
        }
        // Strict parsing turns a malformed address into an invalid URL instead of letting Qt
        // correct it.
        const QUrl page(started->paymentUrl, QUrl::StrictMode);
        if (!isOpenablePaymentPage(page)) {
            qCWarning(lcBankDialog) << "the bank's page was not opened: its address is neither"
                                       " https nor on this machine";
            m_pages->setCurrentWidget(m_failed);
            return;
        }
        // Must be set before the timers start, because poll() dereferences it. From here on
        // cancel() asks the bank once more instead of closing at once.
        m_transactionId = started->transactionId;
        // A browser that cannot be opened changes nothing: the guest may still
        // pay on another device, and the wait tells.
        if (!m_deps.openUrl(page))
            qCWarning(lcBankDialog) << "the browser did not open the bank's page";
        m_pages->setCurrentWidget(m_waiting);
        m_timers->start(
                PashaBankDialog::kPollEvery, PashaBankDialog::kLimit, [this] { onTick(); },
                [this] { lastCheck(PashaBankResult::expired(m_transactionId)); });
    }

    void onTick()
    {
        if (m_closed)
            return;
        // The label counts ticks, not clock time: after three ticks it reads 6s. The step has to
        // match PashaBankDialog::kPollEvery, so change the two together.
        m_secondsWaited += 2;
        m_seconds->setText(QString::number(m_secondsWaited) + QLatin1Char('s'));
        // A tick does not wait for the answer to the previous one, so several queries can be under
        // way; finish() accepts only the first result.
        poll([this](PashaBankStatus status) { onStatus(status); });
    }

    // Needs m_transactionId to be set. `then` runs only while the panel exists, so callbacks
    // passed here may use its members.
    void poll(std::function<void(PashaBankStatus)> then)
    {
        QCoro::connect(m_deps.pollStatus(m_payment.tenantId, *m_transactionId), this,
                       std::move(then));
    }

    void onStatus(PashaBankStatus status)
    {
        switch (status) {
        case PashaBankStatus::success: finish(PashaBankResult::success(m_transactionId)); break;
        case PashaBankStatus::failed: finish(PashaBankResult::failed(m_transactionId)); break;
        case PashaBankStatus::expired: finish(PashaBankResult::expired(m_transactionId)); break;
        // The wait simply goes on, and the next tick asks again.
        case PashaBankStatus::pending: break;
        }
    }

    void cancel()
    {
        if (m_closed)
            return;
        // No transaction is known yet, or the start failed, so there is no status to ask for.
        if (!m_transactionId) {
            finish(PashaBankResult::cancelled(std::nullopt));
            return;
        }
        lastCheck(PashaBankResult::cancelled(m_transactionId));
    }

    // Cancel and the time limit: the guest may have paid since the last
    // answer, so the status is asked once more; only a success changes the
    // outcome.
    void lastCheck(PashaBankResult otherwise)
    {
        // The time limit and a cancel can both lead here; whichever comes first decides the
        // fallback result.
        if (m_closed || m_lastCheck)
            return;
        m_lastCheck = true;
        // The timers are stopped directly rather than through stop(), which would set m_closed and
        // make finish() drop the result of the query below.
        m_timers->stop();
        // The dialog stays open until the bank answers, and a second press would have nothing to
        // add.
        m_cancel->setEnabled(false);
        // For example, when the limit passes and the answer is pending, the result is expired;
        // when the answer is success, the payment counts as paid despite the limit.
        poll([this, otherwise](PashaBankStatus status) {
            finish(status == PashaBankStatus::success ? PashaBankResult::success(m_transactionId)
                                                      : otherwise);
        });
    }

    // The first result wins. It has to be stored before closeWith(), because the dialog's finish
    // callback reads the shared optional; the value passed to closeWith() is ignored there.
    void finish(const PashaBankResult &result)
    {
        if (m_closed)
            return;
        *m_outcome = result;
        // Sets m_closed before the dialog closes, so an answer still under way can no longer
        // replace the result.
        stop();
        if (m_dialog)
            m_dialog->closeWith(QVariant(true));
    }

    // May run several times for one panel: from finish(), from the dialog's finishedWith signal
    // and from the destructor. It stores no result, so a dialog that closes by another way leaves
    // the outcome empty.
    void stop()
    {
        m_closed = true;
        if (m_timers)
            m_timers->stop();
    }

    // Becomes null if the dialog is destroyed first, which finish() checks before closing it.
    QPointer<AppDialog> m_dialog;
    Payment m_payment;
    PashaBankDialogDeps m_deps;
    // Shared with the finish callback in showPashaBankPaymentDialog, so the result can still be
    // read whether or not the panel exists by then.
    std::shared_ptr<std::optional<PashaBankResult>> m_outcome;
    std::unique_ptr<PashaBankWaitTimers> m_timers;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_starting = nullptr;
    QWidget *m_failed = nullptr;
    QWidget *m_waiting = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_seconds = nullptr;
    QPushButton *m_cancel = nullptr;
    std::optional<QString> m_transactionId;
    int m_secondsWaited = 0;
    bool m_lastCheck = false;
    bool m_closed = false;
};

// Fills in Qt timers and the desktop's browser where the caller gave none. The two bank calls have
// no default and must be set.
PashaBankDialogDeps withDefaults(PashaBankDialogDeps deps)
{
    Q_ASSERT(deps.initiate && deps.pollStatus);
    if (!deps.makeTimers)
        deps.makeTimers = [] { return std::make_unique<QtWaitTimers>(); };
    if (!deps.openUrl)
        deps.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return deps;
}

} // namespace

// The returned functions keep a reference to `bank`, which must outlive them and any dialog opened
// with them. Timers and browser are left empty for withDefaults() to fill.
PashaBankDialogDeps pashaBankDialogDepsOver(PashaBankPaymentService &bank)
{
    PashaBankDialogDeps deps;
    deps.initiate = [&bank](QString orderId, QString orderNumber, QString tenantId, double amount) {
        return bank.initiate(std::move(orderId), std::move(orderNumber), std::move(tenantId),
                             amount);
    };
    deps.pollStatus = [&bank](QString tenantId, QString transactionId) {
        return bank.pollStatus(std::move(tenantId), std::move(transactionId));
    };
    return deps;
}

void showPashaBankPaymentDialog(QWidget *context, QString orderId, QString orderNumber,
                                QString tenantId, double amount,
                                std::function<void(std::optional<PashaBankResult>)> done,
                                PashaBankDialogDeps deps)
{
    // Starts empty and stays so unless the panel reaches finish(); `done` then gets no result.
    auto outcome = std::make_shared<std::optional<PashaBankResult>>();
    Payment payment{std::move(orderId), std::move(orderNumber), std::move(tenantId), amount};
    // Captures everything by value, so building the panel does not depend on this call's arguments
    // still being alive.
    auto builder = [payment, deps = withDefaults(std::move(deps)),
                    outcome](AppDialog &dialog) -> QWidget * {
        return new PashaBankPanel(dialog, payment, deps, outcome);
    };
    auto finished = [done = std::move(done), outcome](const std::optional<QVariant> &) {
        if (done)
            done(*outcome);
    };
    // A tap outside must not end the dialog, since that would skip the last status check made on
    // cancel.
    openAppDialog(builder, context, finished, /*barrierDismissible=*/false);
}

} // namespace velmora::pos
