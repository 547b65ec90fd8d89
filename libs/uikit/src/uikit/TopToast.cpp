#include "TopToast.h"

#include "TransformEffect.h"

#include "theme/TextScale.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"
#include "theme/AppTheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QHBoxLayout>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QtMath>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::uikit {

namespace {
constexpr int kEdgeMargin = 16; // from the window's top and right edges
constexpr int kShadowRoom = 16; // room around the card for its shadow
constexpr int kMinWidth = 240;
constexpr int kMaxWidth = 440;
constexpr int kToastEntranceMs = 260;
constexpr qreal kCardRadius = 12;
constexpr int kTextPx = 14;
constexpr int kFinger = 44;

// The toast's action: its text in the action's colour on the card, no panel of
// its own, as large as a finger.
class ToastActionButton : public QPushButton
{
public:
    ToastActionButton(const QString &text, QColor color, QWidget *parent)
        : QPushButton(text, parent)
        , m_color(color)
    {
        m_font = font();
        m_font.setPixelSize(TextScale::pixels(kTextPx));
        m_font.setWeight(QFont::DemiBold);
    }
    QSize sizeHint() const override
    {
        return {std::max(kFinger, QFontMetrics(m_font).horizontalAdvance(text()) + 20), kFinger};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppTheme::veil(30));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        painter.setFont(m_font);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_color;
    QFont m_font;
};
} // namespace

QPointer<TopToastWidget> TopToast::s_entry;
QPointer<QTimer> TopToast::s_timer;
std::chrono::milliseconds TopToast::s_duration{5000};

// The toast's content: a rounded card with the message and the optional
// action button, sliding down into place while it fades in.
class TopToastWidget : public QWidget
{
public:
    TopToastWidget(QWidget *window, const QString &content, const QColor &background,
                   const std::optional<SnackBarAction> &action)
        : QWidget(window)
        , m_window(window)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setObjectName(QStringLiteral("TopToast"));
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);

        m_card = new RoundedPanel(background, QColor(), kCardRadius, this);
        m_card->setObjectName(QStringLiteral("TopToastCard"));
        outer->addWidget(m_card);

        auto *row = new QHBoxLayout(m_card);
        row->setContentsMargins(16, 12, action ? 8 : 16, 12);
        row->setSpacing(8);
        auto *label = new DataLabel(content, m_card);
        label->setObjectName(QStringLiteral("TopToastContent"));
        label->setWordWrap(true);
        setTextStyle(label, kTextPx, QFont::Medium);
        setTextColor(label, AppTheme::color(Semantic::onColour));
        row->addWidget(label, 1);

        // The exact advance rounded up: the whole-pixel one can be a fraction
        // short, and the label then wraps the last word ("✓") onto a line of its own.
        int naturalWidth = qCeil(QFontMetricsF(label->font()).horizontalAdvance(content)) + 32;
        if (action) {
            auto *button = new ToastActionButton(
                    action->label,
                    action->textColor.value_or(AppTheme::color(Semantic::toastAction)), m_card);
            button->setObjectName(QStringLiteral("TopToastAction"));
            button->setCursor(Qt::PointingHandCursor);
            auto onPressed = action->onPressed;
            QObject::connect(button, &QPushButton::clicked, this, [this, onPressed] {
                QPointer<TopToastWidget> self(this);
                if (onPressed)
                    onPressed();
                // The callback may have shown a new toast; only this one goes.
                if (self && TopToast::s_entry == self)
                    TopToast::dismiss();
            });
            row->addWidget(button, 0, Qt::AlignVCenter);
            naturalWidth += button->sizeHint().width() + 8;
        }

        const int cardWidth = std::clamp(naturalWidth, kMinWidth, kMaxWidth);
        m_card->setFixedWidth(cardWidth);
        const int cardHeight = row->hasHeightForWidth() ? row->totalHeightForWidth(cardWidth)
                                                        : m_card->sizeHint().height();
        m_card->setFixedHeight(std::max(cardHeight, m_card->minimumSizeHint().height()));
        resize(cardWidth + 2 * kShadowRoom, m_card->height() + 2 * kShadowRoom);

        m_fade = new TransformEffect(this);
        m_fade->setOpacity(0.0);
        setGraphicsEffect(m_fade);

        m_window->installEventFilter(this);
        move(restingPosition());
        show();
        raise();
        startEntrance();
    }

    QPoint restingPosition() const
    {
        return {m_window->width() - kEdgeMargin - m_card->width() - kShadowRoom,
                kEdgeMargin - kShadowRoom};
    }

protected:
    // A soft shadow under the card: black at 25 %, 4 down, spread over 16.
    // Drawn here rather than by a shadow effect, because the fade of the whole
    // toast is an effect already and the toolkit cannot nest them.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF card = QRectF(m_card->geometry()).translated(0, 4);
        constexpr int kSteps = 8;
        for (int i = kSteps; i >= 1; --i) {
            const qreal spread = i * 8.0 / kSteps;
            QColor c = AppTheme::shade(255);
            c.setAlphaF(0.25f * 2.0f / (kSteps + 1));
            painter.setBrush(c);
            painter.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread), 12 + spread,
                                    12 + spread);
        }
    }

    void mousePressEvent(QMouseEvent *) override
    {
        if (TopToast::s_entry == this)
            TopToast::dismiss();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize) {
            if (!m_entrance || m_entrance->state() != QAbstractAnimation::Running)
                move(restingPosition());
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Slides down from 1.2 card heights above its place (ease-out cubic) while
    // its opacity rises linearly.
    void startEntrance()
    {
        const QPoint end = restingPosition();
        const QPoint start = end - QPoint(0, qRound(m_card->height() * 1.2));
        m_entrance = new QParallelAnimationGroup(this);
        auto *slide = new QPropertyAnimation(this, "pos", m_entrance);
        slide->setDuration(kToastEntranceMs);
        slide->setStartValue(start);
        slide->setEndValue(end);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        auto *fade = new QPropertyAnimation(m_fade, "opacity", m_entrance);
        fade->setDuration(kToastEntranceMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::Linear);
        m_entrance->addAnimation(slide);
        m_entrance->addAnimation(fade);
        move(start);
        m_entrance->start();
    }

    QWidget *m_window;
    QFrame *m_card = nullptr;
    TransformEffect *m_fade = nullptr;
    QPointer<QParallelAnimationGroup> m_entrance;
};

void TopToast::showSnack(QWidget *context, const SnackBar &snack)
{
    display(context, snack.action, snack.backgroundColor, snack.content);
}

QWidget *TopToast::current()
{
    return s_entry.data();
}

std::chrono::milliseconds TopToast::displayDuration()
{
    return s_duration;
}

void TopToast::setDisplayDuration(std::chrono::milliseconds duration)
{
    s_duration = duration;
}

void TopToast::display(QWidget *context, const std::optional<SnackBarAction> &action,
                       const std::optional<QColor> &backgroundColor, const QString &content)
{
    dismiss();
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    s_entry = new TopToastWidget(
            window, content, backgroundColor.value_or(AppTheme::color(Semantic::toast)), action);
    auto *timer = new QTimer(s_entry);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, [] { TopToast::dismiss(); });
    timer->start(s_duration);
    s_timer = timer;
}

void TopToast::dismiss()
{
    if (s_timer)
        s_timer->stop();
    s_timer = nullptr;
    if (TopToastWidget *entry = s_entry.data()) {
        s_entry = nullptr;
        // Gone from the screen at once, without an exit animation; the object
        // itself goes once the event that led here has been handled.
        entry->hide();
        entry->deleteLater();
    }
}

} // namespace velmora::uikit
