/*
 * Paints the labels and buttons of an order card by hand. A label keeps its text measures, the cut
 * text, the laid-out text and the icon picture from one repaint to the next. Its setters drop the
 * kept values that their change affects and ask for a new layout or a repaint; the size hints and
 * paintEvent work them out again when next needed. A new setter that touches the text, font, icon
 * or padding has to do the same, or old sizes stay in use. Buttons keep only the icon picture and
 * measure their text each time.
 */
#include "ui/board/GroundLabel.h"

#include "ui/board/BoardColors.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace velmora::theme;

namespace velmora::kds {

const QPixmap &IconPicture::of(const QString &materialName, int side, const QColor &colour,
                               qreal devicePixelRatio)
{
    // One picture is held at a time, so two icons sharing one object would redraw each other at
    // every call. The ratio is in the key because a screen of another density needs another
    // pixmap.
    if (m_pixmap.isNull() || materialName != m_name || side != m_side || colour.rgba() != m_colour
        || devicePixelRatio != m_ratio) {
        m_pixmap = AppIcons::named(materialName).pixmap(side, colour, devicePixelRatio);
        m_name = materialName;
        m_side = side;
        m_colour = colour.rgba();
        m_ratio = devicePixelRatio;
    }
    return m_pixmap;
}

GroundLabel::GroundLabel(const QString &objectName, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
}

void GroundLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Only a change of length asks the layout for new sizes: "12d 05s" turning into "12d 06s" just
    // repaints. The line height is kept, since it depends on the font alone.
    const bool widthMayChange = m_text.size() != text.size();
    m_text = text;
    m_advance.reset();
    m_widestWord.reset();
    m_heightForWidthOf = -1;
    m_shownFor = -1;
    m_laidOutFor = kNotLaidOut;
    if (widthMayChange)
        updateGeometry();
    update();
}

void GroundLabel::remeasure()
{
    m_advance.reset();
    m_widestWord.reset();
    m_lineHeight.reset();
    m_heightForWidthOf = -1;
    m_shownFor = -1;
    m_laidOutFor = kNotLaidOut;
    updateGeometry();
}

void GroundLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The font can also change without setTextFont, for instance through the parent, and measures
    // taken in the old font must not outlive it.
    if (event->type() == QEvent::FontChange)
        remeasure();
}

int GroundLabel::textAdvance() const
{
    if (!m_advance)
        m_advance = QFontMetrics(font()).horizontalAdvance(m_text);
    return *m_advance;
}

void GroundLabel::setIcon(const QString &materialName)
{
    if (materialName == m_icon)
        return;
    m_icon = materialName;
    remeasure();
    update();
}

void GroundLabel::setGround(const QColor &ground)
{
    if (ground == m_ground)
        return;
    m_ground = ground;
    update();
}

void GroundLabel::setTextColour(const QColor &colour)
{
    // Nothing measured is dropped: the pen applies the colour at painting, and the icon picture
    // has the colour in its own key.
    m_textColour = colour;
    update();
}

void GroundLabel::setRadius(int radius)
{
    m_radius = radius;
    update();
}

void GroundLabel::setPadding(int horizontal, int vertical)
{
    m_padH = horizontal;
    m_padV = vertical;
    remeasure();
}

void GroundLabel::setElided(bool elided)
{
    m_elided = elided;
    m_shownFor = -1;
    m_laidOutFor = kNotLaidOut;
    setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateGeometry();
}

void GroundLabel::setWrapped(bool wrapped)
{
    m_wrapped = wrapped;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(wrapped);
    setSizePolicy(policy);
    remeasure();
}

int GroundLabel::textRoom(int width) const
{
    const int gap = iconSide() > 0 ? iconSide() + 6 : 0;
    return std::max(1, width - 2 * m_padH - gap);
}

int GroundLabel::heightForWidth(int width) const
{
    if (width != m_heightForWidthOf) {
        const QFontMetrics metrics(font());
        // The tall rectangle leaves the width as the only limit, and an empty text still gets one
        // line. With the default padding and no icon, a width of 120 leaves 104 for the text; if
        // that wraps to a height of 32, the result is 32 + 8 = 40.
        const QRect text = metrics.boundingRect(QRect(0, 0, textRoom(width), 100000),
                                                Qt::TextWordWrap, m_text);
        m_heightForWidth = std::max(text.height(), metrics.height()) + 2 * m_padV;
        m_heightForWidthOf = width;
    }
    return m_heightForWidth;
}

void GroundLabel::setTextFont(const QFont &font)
{
    setFont(font);
    remeasure();
}

QColor GroundLabel::textColour() const
{
    if (m_textColour.isValid())
        return m_textColour;
    return m_ground.isValid() ? BoardColors::onGround(m_ground) : BoardColors::text();
}

int GroundLabel::iconSide() const
{
    if (m_icon.isEmpty())
        return 0;
    if (!m_lineHeight)
        m_lineHeight = QFontMetrics(font()).height();
    return *m_lineHeight;
}

QString GroundLabel::shownText() const
{
    if (!m_elided)
        return m_text;
    const int gap = iconSide() > 0 ? iconSide() + 6 : 0;
    const int room = std::max(0, width() - 2 * m_padH - gap);
    // The room is at least 0, so the -1 that the setters put in m_shownFor matches no room and
    // forces a new cut.
    if (room != m_shownFor) {
        m_shown = QFontMetrics(font()).elidedText(m_text, Qt::ElideRight, room);
        m_shownFor = room;
    }
    return m_shown;
}

QSize GroundLabel::sizeHint() const
{
    if (!m_lineHeight)
        m_lineHeight = QFontMetrics(font()).height();
    const int gap = iconSide() > 0 ? iconSide() + (m_text.isEmpty() ? 0 : 6) : 0;
    // One pixel is spare beyond the text. With an advance of 40, a line height of 16, an icon and
    // the default padding, the width is 40 + 22 + 16 + 1 = 79 and the height 16 + 8 = 24.
    return {textAdvance() + gap + 2 * m_padH + 1, *m_lineHeight + 2 * m_padV};
}

QSize GroundLabel::minimumSizeHint() const
{
    if (m_wrapped) {
        // A wrapped label may shrink to the widest of its blank-separated words, so that none of
        // them has to be broken; the height is the one for its present width.
        if (!m_widestWord) {
            const QFontMetrics metrics(font());
            int widest = 0;
            for (const QString &word : m_text.split(QLatin1Char(' ')))
                widest = std::max(widest, metrics.horizontalAdvance(word));
            m_widestWord = widest;
        }
        const int gap = iconSide() > 0 ? iconSide() + 6 : 0;
        return {*m_widestWord + gap + 2 * m_padH + 1, heightForWidth(width())};
    }
    if (!m_elided)
        return sizeHint();
    return {2 * m_padH + iconSide(), sizeHint().height()};
}

void GroundLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_ground.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_ground);
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }
    const QColor ink = textColour();
    QRect content = rect().adjusted(m_padH, m_padV, -m_padH, -m_padV);
    if (const int side = iconSide(); side > 0) {
        // The centre of an integer rectangle is rounded down, which the + 1 makes up for: content
        // starting at 4 with height 16 has its centre at 11, so a 16 high icon starts at 11 - 8 +
        // 1 = 4.
        const QPointF corner(content.left(), content.center().y() - side / 2.0 + 1);
        painter.drawPixmap(corner, m_iconPicture.of(m_icon, side, ink, devicePixelRatioF()));
        content.setLeft(content.left() + side + 6);
    }
    // Laid out once per text, font and width; a wrapped text breaks at word ends.
    const QString shown = m_wrapped ? m_text : shownText();
    const int layoutWidth = m_wrapped ? std::max(1, content.width()) : kUnwrapped;
    // A label that is cut differently after a resize still has kUnwrapped as its layout width, so
    // the text must be compared as well.
    if (layoutWidth != m_laidOutFor || shown != m_laidOut.text()) {
        m_laidOut.setTextFormat(Qt::PlainText);
        m_laidOut.setText(shown);
        m_laidOut.setTextWidth(m_wrapped ? layoutWidth : -1);
        m_laidOut.prepare(QTransform(), font());
        m_laidOutFor = layoutWidth;
    }
    const qreal top = content.top() + (content.height() - m_laidOut.size().height()) / 2;
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawStaticText(QPointF(content.left(), top), m_laidOut);
}

CardButton::CardButton(const QString &objectName, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_look(look)
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(look == Look::filled ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void CardButton::setLook(const QString &text, const QString &materialName, const QColor &colour)
{
    if (text == this->text() && materialName == m_icon && colour == m_colour)
        return;
    setText(text);
    m_icon = materialName;
    m_colour = colour;
    updateGeometry();
    update();
}

void CardButton::setHeight(int height)
{
    m_height = std::max(height, velmora::theme::AppTheme::kMinTouchSize);
    updateGeometry();
}

void CardButton::setTextFont(const QFont &font)
{
    setFont(font);
    updateGeometry();
}

QColor CardButton::contentColour() const
{
    return m_look == Look::filled ? BoardColors::onGround(m_colour) : m_colour;
}

QSize CardButton::sizeHint() const
{
    if (m_look == Look::outlined && text().isEmpty())
        return {m_height, m_height};
    const QFontMetrics metrics(font());
    // The 40 covers the 8 between icon and label and 16 on either side: a label 60 wide with a
    // line height of 20 gives 120, of which paintEvent centres 20 + 8 + 60 = 88.
    return {metrics.horizontalAdvance(text()) + metrics.height() + 40, m_height};
}

QSize CardButton::minimumSizeHint() const
{
    if (m_look == Look::outlined && text().isEmpty())
        return {m_height, m_height};
    return {m_height * 2, m_height};
}

void CardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn one pixel in, because half of the outline's 2 wide pen falls outside the box and would
    // be cut at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor ink = contentColour();
    if (m_look == Look::filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? m_colour.darker(115) : m_colour);
    } else {
        painter.setPen(QPen(m_colour, 2));
        painter.setBrush(isDown() ? BoardColors::alpha(m_colour, 0.2) : QColor(Qt::transparent));
    }
    painter.drawRoundedRect(box, 10, 10);

    const QFontMetrics metrics(font());
    const int side = metrics.height();
    const int textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 8;
    const qreal left = box.center().x() - (side + textWidth) / 2.0;
    painter.drawPixmap(QPointF(left, box.center().y() - side / 2.0),
                       m_iconPicture.of(m_icon, side, ink, devicePixelRatioF()));
    if (!text().isEmpty()) {
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(QRectF(left + side + 8, box.top(), textWidth, box.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

} // namespace velmora::kds
