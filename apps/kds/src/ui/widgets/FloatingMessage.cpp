/*
 * Shows one message at a time as a child widget of a window, painted over its content. show()
 * deletes the previous message and creates the next; the constructor starts the timer that ends
 * it, and the event filter calls place() again when the window is resized.
 */
#include "ui/widgets/FloatingMessage.h"

#include "ui/theme/KdsTheme.h"
#include "uikit/WidgetStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

using namespace velmora::uikit;

namespace velmora::kds {

QPointer<FloatingMessage> FloatingMessage::s_current;

namespace {
constexpr int kMaxWidth = 560;
constexpr int kBottomGap = 24;
} // namespace

FloatingMessage::FloatingMessage(QWidget *window, const QString &text, const QColor &ground)
    : QWidget(window)
    , m_label(new QLabel(text, this))
    , m_ground(ground)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("floatingMessage"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    setTextColor(m_label, AppTheme::onGround(ground));
    setTextStyle(m_label, AppTheme::kStripText, QFont::Bold);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->addWidget(m_label);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer->start(kShown);
    window->installEventFilter(this);
    place();
    raise();
}

FloatingMessage *FloatingMessage::show(QWidget *context, const QString &text, const QColor &ground)
{
    if (!context || !context->window())
        return nullptr;
    // Deleted at once, so two messages are never on screen together, even in different windows.
    // s_current is a QPointer and clears itself here, after the timeout or when the window is
    // destroyed.
    if (s_current)
        delete s_current.data();
    auto *message = new FloatingMessage(context->window(), text, ground);
    s_current = message;
    // Qualified because the static show() hides QWidget's.
    message->QWidget::show();
    return message;
}

FloatingMessage *FloatingMessage::current()
{
    return s_current.data();
}

QString FloatingMessage::text() const
{
    return m_label->text();
}

void FloatingMessage::place()
{
    QWidget *window = parentWidget();
    // A 1366 px window gives width 560, a 400 px one 400 - 48 = 352; the label takes 40 less, for
    // the layout's side margins of 20 each. Its width must be fixed before adjustSize(), which
    // then finds the wrapped height.
    const int width = std::min(kMaxWidth, window->width() - 2 * kBottomGap);
    m_label->setFixedWidth(width - 40);
    adjustSize();
    move((window->width() - this->width()) / 2, window->height() - height() - kBottomGap);
}

bool FloatingMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void FloatingMessage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ground);
    painter.drawRoundedRect(QRectF(rect()), AppTheme::kButtonRadius, AppTheme::kButtonRadius);
}

} // namespace velmora::kds
