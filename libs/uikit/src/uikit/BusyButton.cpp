/*
 * Swaps a push button's icon for a turning ring and puts the icon back later. The ring object is a
 * child of the button, and its presence under a fixed object name is the whole busy state; no
 * separate flag is kept. Switching on creates the child, which saves the icon and redraws on a
 * timer, and switching off restores the icon and deletes the child.
 */
#include "uikit/BusyButton.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace velmora::uikit {

namespace {

const char *const kRingName = "busyButtonRing";

// Turns the ring while it lives; keeps the icon the button had before.
class BusyRing : public QObject
{
public:
    BusyRing(QPushButton *button, const QColor &colour)
        : QObject(button)
        , m_button(button)
        , m_colour(colour)
        , m_icon(button->icon())
    {
        setObjectName(QString::fromLatin1(kRingName));
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms each make one turn in 960 ms.
            m_angle = (m_angle + 30) % 360;
            draw();
        });
        m_timer.start();
        draw();
    }

    void restore()
    {
        m_timer.stop();
        m_button->setIcon(m_icon);
    }

private:
    void draw()
    {
        const int side =
                m_button->iconSize().isValid() ? qMax(16, m_button->iconSize().height()) : 16;
        const qreal dpr = m_button->devicePixelRatioF();
        QPixmap ring(QSize(side, side) * dpr);
        ring.setDevicePixelRatio(dpr);
        ring.fill(Qt::transparent);
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_colour, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF box(2, 2, side - 4, side - 4);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the ring clockwise: at 30 degrees it starts at -480.
        painter.drawArc(box, -m_angle * 16, 270 * 16);
        painter.end();
        QIcon icon;
        // The button is disabled meanwhile: the ring keeps its colour.
        icon.addPixmap(ring, QIcon::Normal);
        icon.addPixmap(ring, QIcon::Disabled);
        m_button->setIcon(icon);
    }

    QPushButton *m_button;
    QColor m_colour;
    QIcon m_icon;
    QTimer m_timer;
    int m_angle = 0;
};

BusyRing *ringOf(const QPushButton *button)
{
    // Only this file makes an object of that name.
    return static_cast<BusyRing *>(button->findChild<QObject *>(QString::fromLatin1(kRingName),
                                                                Qt::FindDirectChildrenOnly));
}

} // namespace

void setButtonBusy(QPushButton *button, bool busy, const QColor &colour)
{
    BusyRing *ring = ringOf(button);
    // Without this return a second ring would save the first ring's picture as the button's own
    // icon. Past it, `ring` is non-null whenever `busy` is false.
    if (busy == (ring != nullptr))
        return;
    if (busy) {
        new BusyRing(button, colour);
        return;
    }
    ring->restore();
    // Deleted at once rather than later, so the next ringOf() no longer finds it.
    delete ring;
}

bool buttonBusy(const QPushButton *button)
{
    return ringOf(button) != nullptr;
}

} // namespace velmora::uikit
