/*
 * Builds the small widgets that the customer forms and lists are made of, so fields, error
 * banners, icons and rows look and behave alike. The free functions return configured widgets
 * parented to the caller's widget, which then owns them. CustomerBusyRing animates itself while
 * visible, and PressableRow turns a mouse release into a signal.
 */
#include "features/customers/CustomerParts.h"

#include "theme/AppTheme.h"
#include "uikit/WidgetStyle.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyleOption>
#include <QTextBlock>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

QLabel *customerFieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("secondary", true);
    setTextStyle(label, 13, QFont::DemiBold);
    return label;
}

QLineEdit *customerLineField(const QString &objectName, const QString &hint, int maxLength,
                             QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setMaxLength(maxLength);
    field->setMinimumHeight(AppTheme::kMinTouchSize);
    return field;
}

QPlainTextEdit *customerTextArea(const QString &objectName, const QString &hint, int lines,
                                 int maxLength, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    field->setTabChangesFocus(true);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QMargins margins = field->contentsMargins();
    // With 16-pixel line spacing, no contents margins and a document margin of 4, two lines give
    // 32 + 8 + 20 = 60 pixels.
    field->setFixedHeight(lines * field->fontMetrics().lineSpacing() + margins.top()
                          + margins.bottom() + 2 * int(field->document()->documentMargin()) + 20);
    // QPlainTextEdit has no length limit of its own, so longer text is cut after each change.
    // setPlainText() fires this handler again, but the text then fits and it returns. The cursor
    // is moved to the end because replacing the text puts it at the start.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, maxLength] {
        const QString text = field->toPlainText();
        if (text.size() <= maxLength)
            return;
        field->setPlainText(text.left(maxLength));
        QTextCursor cursor = field->textCursor();
        cursor.movePosition(QTextCursor::End);
        field->setTextCursor(cursor);
    });
    return field;
}

void acceptPhoneCharactersOnly(QLineEdit *field)
{
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The hint above only advises input methods; the validator does the blocking. Its "*" also
    // accepts an empty field, so a required or minimum length is up to the form.
    field->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9+\\s-]*")), field));
}

QLabel *customerErrorBanner(const QString &objectName, QWidget *parent)
{
    auto *banner = new QLabel(parent);
    banner->setObjectName(objectName);
    banner->setWordWrap(true);
    // Server messages are shown here; plain text keeps characters such as "<" from being read as
    // markup.
    banner->setTextFormat(Qt::PlainText);
    banner->setContentsMargins(12, 10, 12, 10);
    // Without this a label does not paint its Window colour and the band would be missing.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, AppTheme::color(Semantic::danger, 26));
    palette.setColor(QPalette::WindowText, AppTheme::color(Semantic::danger));
    banner->setPalette(palette);
    setTextStyle(banner, 13, QFont::DemiBold);
    banner->hide();
    return banner;
}

void showCustomerError(QLabel *banner, const QString &text)
{
    banner->setText(text);
    banner->setVisible(!text.isEmpty());
}

QLabel *customerIconLabel(const AppIcon &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, colour, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}

CustomerBusyRing::CustomerBusyRing(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(16);
    // Six degrees every 16 ms make a full turn in 60 steps, about 0.96 seconds.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

// The timer runs only between the show and hide events, including those caused by a parent, so a
// hidden ring costs no repaints.
void CustomerBusyRing::showEvent(QShowEvent *)
{
    m_timer.start();
}

void CustomerBusyRing::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

void CustomerBusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(AppTheme::control(), 2.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The inset leaves room for the 2.5-pixel pen, which reaches 1.25 pixels outside the path.
    // drawArc() counts in sixteenths of a degree, counter-clockwise, so the negated angle turns
    // the 270-degree arc clockwise.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

// The release must be the left button and inside the row, so sliding off before letting go cancels
// the press.
void PressableRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit pressed();
    QWidget::mouseReleaseEvent(event);
}

void PressableRow::paintEvent(QPaintEvent *)
{
    // Lets a style sheet give the row its background and hover look.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

} // namespace velmora::pos
