/*
 * Shows one message card at a time as a child of the caller's window. show() retires the card
 * before it, builds a new one sized to its text, and starts a timer that removes it. The card
 * watches its window through an event filter to stay in place, and s_current tracks it without
 * owning it.
 */
#include "FloatingMessage.h"

#include "theme/AppTheme.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kBottomMargin = 32;
constexpr int kMaxWidth = 520;
constexpr qreal kMessageRadius = 12;

// A QPointer, because the window owns the card and may destroy it at any time; the pointer then
// turns null by itself.
QPointer<QWidget> s_current;

// Keeps the message at the bottom centre when the window changes size.
class FloatingMessageCard : public RoundedPanel
{
public:
    FloatingMessageCard(QWidget *window, const QString &text, const QColor &color)
        : RoundedPanel(color, QColor(), kMessageRadius, window)
        , m_window(window)
    {
        setObjectName(QStringLiteral("floatingMessage"));
        // Taps go through the card to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(18, 12, 18, 12);
        auto *label = new DataLabel(text, this);
        label->setObjectName(QStringLiteral("floatingMessageText"));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        setTextStyle(label, 14, QFont::DemiBold);
        setTextColor(label,
                     AppTheme::contrast(color, AppTheme::color(Semantic::onColour)) >= 3.0
                             ? AppTheme::color(Semantic::onColour)
                             : AppTheme::textPrimary2());
        row->addWidget(label);
        // The 40 is the two 18 px side margins plus 4 px to spare. A 200 px text gives a card of
        // 240; a long text in a 300 px window is held to 268 and wraps.
        const int width = std::min(kMaxWidth, label->fontMetrics().horizontalAdvance(text) + 40);
        setFixedWidth(std::min(width, std::max(120, window->width() - 32)));
        // The height depends on how the text wraps, so it can only be taken once the width is
        // fixed.
        setFixedHeight(row->totalHeightForWidth(this->width()));
        window->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            place();
        // The event is only observed; the window still gets its resize.
        return RoundedPanel::eventFilter(watched, event);
    }

private:
    void place()
    {
        move((m_window->width() - width()) / 2, m_window->height() - height() - kBottomMargin);
        raise();
    }

    QWidget *m_window;
};

} // namespace

namespace FloatingMessage {

void show(QWidget *context, const QString &text, const QColor &color,
          std::chrono::milliseconds duration)
{
    // Runs before the window check, so a call without a window still clears the old message. It is
    // hidden at once because deleteLater waits for the event loop.
    if (QWidget *previous = s_current.data()) {
        previous->hide();
        previous->deleteLater();
    }
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        return;
    auto *card = new FloatingMessageCard(window, text, color);
    card->show();
    s_current = card;
    // With the card as the timer's context, the callback is dropped if the card is destroyed
    // first, for instance by a newer message.
    QTimer::singleShot(duration, card, [card] {
        card->hide();
        card->deleteLater();
    });
}

QWidget *current()
{
    QWidget *widget = s_current.data();
    // A card that is hidden but not yet deleted counts as no message.
    return widget && widget->isVisible() ? widget : nullptr;
}

} // namespace FloatingMessage

} // namespace velmora::pos
