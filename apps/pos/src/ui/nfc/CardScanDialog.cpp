/*
 * Waits for one card UID from the USB reader and passes it to the caller's callback. open() gives
 * openAppDialog() a builder that makes a CardScanPanel and a handler that turns the dialog's
 * QVariant into an optional string. The panel registers a reader listener and starts a timeout;
 * the first card stops the timeout, switches the display to the read state and starts a short
 * timer that closes the dialog with the UID. Cancel and timeout close it without a value. Both the
 * dialog's finish signal and the panel's destructor lead to stop(), which halts the timers and
 * removes the listener after a delay.
 */
#include "CardScanDialog.h"

#include "platform/i18n/LanguageCase.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "theme/AppIcons.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cardScan.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Shared by every dialog in the process and read once in the panel's constructor, so a change
// affects dialogs opened later, not one already waiting.
std::chrono::milliseconds s_timeout = CardScanDialog::kTimeout;

// A key burst of a card still arriving when the dialog closes must not reach
// the screen below (its Enter could press a button there): the reader listener
// outlives the dialog by one reader gap and a margin.
constexpr int kListenerGraceMs = 2 * static_cast<int>(UsbCardReaderService::kMaxGapMicros / 1000);

// Half a breath: the animation runs 2 * 1100 = 2200 ms for growing and shrinking together.
constexpr int kPulseMs = 1100;
constexpr int kCircle = 84;
constexpr int kPanelWidth = 380;
constexpr qreal kPanelRadius = 16;
constexpr int kTitlePx = 17;
constexpr int kTextPx = 13;

// Looks the key up in the language set at the time of the call; a label filled from it keeps that
// text if the language changes later.
QString text(const char *key)
{
    return translationsProvider().state().t(QString::fromLatin1(key));
}

AppIcon glyph(char32_t codepoint)
{
    AppIcon icon;
    icon.family = AppIcon::Family::material;
    icon.codepoint = codepoint;
    return icon;
}

constexpr char32_t kNfcGlyph = 0xE1BB;   // nfc
constexpr char32_t kCheckGlyph = 0xE86C; // check_circle

// The circle with the card symbol: it breathes with the pulse while waiting and
// shows a check mark once a card was read.
class ScanBadge : public QWidget
{
public:
    explicit ScanBadge(QWidget *parent)
        : QWidget(parent)
    {
        // Leaves room for the circle at its largest: 84 * 1.12 = 94.08, cut to 94, plus 4 gives 98
        // px, about 2 px of air on each side. The factor must match the 0.12 swing in
        // paintEvent(), or the full pulse would be clipped.
        setFixedSize(static_cast<int>(kCircle * 1.12) + 4, static_cast<int>(kCircle * 1.12) + 4);
    }
    void setPulse(qreal pulse)
    {
        m_pulse = pulse;
        update();
    }
    void setRead()
    {
        m_read = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pulse of 0.5 gives a scale of 1.06 and a diameter of 89.04 px. Once a card is read the
        // pulse no longer counts, so the circle rests at 84 px whatever value the animation left
        // behind.
        const qreal scale = m_read ? 1.0 : 1.0 + 0.12 * m_pulse;
        const qreal diameter = kCircle * scale;
        const QRectF circle(QPointF(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2),
                            QSizeF(diameter, diameter));
        QColor tint = m_read ? AppTheme::success() : AppTheme::accent();
        // While waiting, the opacity follows the pulse from 0.10 to 0.22; after the read it is
        // fixed.
        tint.setAlphaF(m_read ? 0.14 : 0.10 + 0.12 * m_pulse);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(circle);
        const qreal iconSize = 40;
        const QRectF iconRect(QPointF(width() / 2.0 - iconSize / 2, height() / 2.0 - iconSize / 2),
                              QSizeF(iconSize, iconSize));
        glyph(m_read ? kCheckGlyph : kNfcGlyph)
                .paint(painter, iconRect, m_read ? AppTheme::success() : AppTheme::accent());
    }

private:
    qreal m_pulse = 0.0;
    bool m_read = false;
};

// Has three states: waiting (m_uid empty), read (m_uid set, m_closeTimer running) and stopped
// (m_stopped set). Each step goes forward only, so one panel serves one scan and cannot be reused.
class CardScanPanel : public RoundedPanel
{
public:
    CardScanPanel(AppDialog &dialog, UsbCardReaderService &reader, const QString &title)
        : RoundedPanel(AppTheme::surface(), QColor(), kPanelRadius)
        , m_dialog(&dialog)
        , m_reader(reader)
    {
        setObjectName(QStringLiteral("cardScanDialog"));
        setFixedWidth(kPanelWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 18);
        layout->setSpacing(12);

        m_badge = new ScanBadge(this);
        layout->addWidget(m_badge, 0, Qt::AlignHCenter);

        m_title = new DataLabel(title, this);
        m_title->setObjectName(QStringLiteral("title"));
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        setTextStyle(m_title, kTitlePx, QFont::Bold);
        layout->addWidget(m_title);

        m_text = new QLabel(text(tr::cardScanPrompt), this);
        m_text->setObjectName(QStringLiteral("text"));
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        // The prompt is shown literally; onCard() switches this label to rich text for the UID
        // line.
        m_text->setTextFormat(Qt::PlainText);
        setTextStyle(m_text, kTextPx);
        setTextColor(m_text, AppTheme::textSecondary());
        layout->addWidget(m_text);

        m_cancel = new QPushButton(text(tr::commonCancel), this);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setMinimumHeight(44);
        connect(m_cancel, &QPushButton::clicked, this,
                [this] { m_dialog->closeWith(std::nullopt); });
        layout->addWidget(m_cancel);

        m_pulse = new QVariantAnimation(this);
        m_pulse->setDuration(2 * kPulseMs); // forth and back
        // Linear between the keys: 0 at the start, 1 after 1100 ms and 0 again at 2200 ms. Equal
        // first and last values let the endless loop restart without a jump.
        m_pulse->setKeyValueAt(0.0, 0.0);
        m_pulse->setKeyValueAt(0.5, 1.0);
        m_pulse->setKeyValueAt(1.0, 0.0);
        m_pulse->setEasingCurve(QEasingCurve::Linear);
        m_pulse->setLoopCount(-1);
        connect(m_pulse, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &value) { m_badge->setPulse(value.toReal()); });
        m_pulse->start();

        // The listener stays registered for a while after stop(), so it can be called when the
        // panel is already destroyed. The QPointer is null by then and the UID is dropped.
        m_listener =
                m_reader.addListener([self = QPointer<CardScanPanel>(this)](const QString &uid) {
                    if (self)
                        self->onCard(uid);
                });

        m_timeout = new QTimer(this);
        m_timeout->setSingleShot(true);
        connect(m_timeout, &QTimer::timeout, this, [this] {
            // A card that has been read wins over the timeout: m_closeTimer then ends the dialog
            // with the UID.
            if (!m_uid)
                m_dialog->closeWith(std::nullopt);
        });
        m_timeout->start(s_timeout);

        m_closeTimer = new QTimer(this);
        m_closeTimer->setSingleShot(true);
        connect(m_closeTimer, &QTimer::timeout, this, [this] {
            if (m_uid)
                m_dialog->closeWith(QVariant(*m_uid));
        });

        // Stops as soon as the dialog has its result, so a card arriving while it goes away is
        // ignored. The destructor calls stop() again, which then does nothing.
        connect(&dialog, &AppDialog::finishedWith, this, [this] { stop(); });
    }

    // Covers a panel destroyed without the finish signal. The child timers are still valid here,
    // because QWidget deletes its children after this body has run.
    ~CardScanPanel() override { stop(); }

private:
    void onCard(const QString &uid)
    {
        // Only the first card counts; a second one within the 350 ms is swallowed
        // by the still registered listener and changes nothing.
        if (m_uid || m_stopped)
            return;
        // Set first, since m_uid is also the flag that blocks further cards and the timeout.
        // Letters become upper case, so "04a1" is stored as "04A1".
        m_uid = upperAscii(uid);
        m_timeout->stop();
        m_pulse->stop();
        m_badge->setRead();
        m_title->setText(text(tr::cardScanRead));
        // The label now interprets markup, needed for the fixed-width font of the UID, so the UID
        // itself is escaped below.
        m_text->setTextFormat(Qt::RichText);
        m_text->setText(QStringLiteral("UID: <span style=\"font-family: '%1';\">%2</span>")
                                .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                                     m_uid->toHtmlEscaped()));
        // From here the dialog closes by itself, so the button that would discard the UID is taken
        // away.
        m_cancel->hide();
        m_closeTimer->start(CardScanDialog::kShowReadCard);
    }

    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_timeout->stop();
        m_closeTimer->stop();
        m_pulse->stop();
        // Copied into locals because the panel may be gone when the delayed call runs. The reader
        // is the timer's context object, so the call is dropped if the reader is destroyed first.
        const auto id = m_listener;
        UsbCardReaderService *reader = &m_reader;
        QTimer::singleShot(kListenerGraceMs, reader, [reader, id] { reader->removeListener(id); });
    }

    QPointer<AppDialog> m_dialog;
    UsbCardReaderService &m_reader;
    ScanBadge *m_badge;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_cancel;
    QVariantAnimation *m_pulse;
    QTimer *m_timeout;
    QTimer *m_closeTimer;
    UsbCardReaderService::ListenerId m_listener = 0;
    std::optional<QString> m_uid;
    bool m_stopped = false;
};

} // namespace

void CardScanDialog::setTimeoutForTests(std::chrono::milliseconds timeout)
{
    // A negative duration restores the default as well.
    s_timeout = timeout.count() > 0 ? timeout : kTimeout;
}

AppDialog *CardScanDialog::open(QWidget *context, UsbCardReaderService &reader,
                                const QString &title,
                                std::function<void(std::optional<QString> uid)> onDone)
{
    auto builder = [&reader, title](AppDialog &dialog) -> QWidget * {
        return new CardScanPanel(dialog, reader, title);
    };
    auto finished = [onDone = std::move(onDone)](const std::optional<QVariant> &value) {
        if (!onDone)
            return;
        // A missing value, one that is not convertible to a string and an empty UID all reach the
        // caller as "no card", so a UID passed on is never empty.
        if (!value || !value->canConvert<QString>() || value->toString().isEmpty())
            onDone(std::nullopt);
        else
            onDone(value->toString());
    };
    return openAppDialog(builder, context, finished, /*barrierDismissible=*/true);
}

} // namespace velmora::pos
