#pragma once

#include "core/models/KdsOrder.h"
#include "ui/board/CardRules.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace velmora::kds {

class ActionFooter;
class OrderHeader;
class PulseEffect;
class SourceStrip;
class StageBanner;

// One order on the kitchen board: its stage and how long it has waited (and
// whether it is late), its source, receipt number, place, guests and waiter,
// its lines by category with modifiers and notes, and a footer with the button
// that moves it on and the one that takes it off this board.
//
// The card keeps no clock: the board's one ticker hands it the time
// (`setNow`), and the board hands it the order's new record when the order
// changes (`setOrder`), so times stay true for days and a changed order is
// redrawn in place. The lines are rebuilt only when they or the note changed.
// A critical card pulses (a 1.5 % swell over 1.8 s) in four steps, so a
// board with a late order left alone all day stays nearly idle; the steps run
// only while the card is critical and shown (not on a minimised window), and
// each draws one picture of the card taken after each change, not the whole
// card again.
class OrderCard : public QWidget
{
    Q_OBJECT
public:
    // Room around the frame for the critical glow.
    static constexpr int kGlowMargin = 6;
    // One pulse, in and out, and the steps it is drawn in.
    static constexpr int kPulseMs = 1800;
    static constexpr int kPulseStepCount = 4;
    static constexpr int kPulseStepMs = kPulseMs / kPulseStepCount;

    OrderCard(const KdsOrder &order, const QDateTime &now, double scale, QWidget *parent = nullptr);
    ~OrderCard() override;

    const KdsOrder &order() const { return m_order; }
    void setOrder(const KdsOrder &order);
    void setNow(const QDateTime &now);
    void setScale(double scale);

    UrgencyLevel urgency() const { return m_urgency; }
    const CardFrame &frame() const { return m_frame; }
    // Critical: the card pulses whenever it is shown.
    bool pulsing() const;
    // The pulse's steps are running (pulsing and shown).
    bool pulseRunning() const;
    double pulseScale() const;
    // While pulsing: the effect drawing the swell, else none.
    PulseEffect *pulseEffect() const { return m_effect; }

    StageBanner *stageBanner() const { return m_banner; }
    SourceStrip *sourceStrip() const { return m_source; }
    OrderHeader *header() const { return m_header; }
    ActionFooter *footer() const { return m_footer; }
    QWidget *body() const { return m_body; }

signals:
    // The main button; the board decides what it does.
    void advanceRequested();
    // The remove button; the board asks before anything happens.
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followVisibility();
    void stepPulse();
    void rebuildLines();
    void refreshTimed();
    void applyPulse();
    void paintFrame(QPainter &painter) const;

    KdsOrder m_order;
    QDateTime m_now;
    double m_scale;
    UrgencyLevel m_urgency = UrgencyLevel::normal;
    CardFrame m_frame;
    StageBanner *m_banner;
    SourceStrip *m_source;
    OrderHeader *m_header;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    ActionFooter *m_footer;
    PulseEffect *m_effect = nullptr;
    QTimer m_pulseSteps;
    int m_pulseStep = 0;
};

} // namespace velmora::kds
