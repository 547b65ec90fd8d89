#pragma once

#include "core/models/KdsOrder.h"
#include "ui/board/CardRules.h"
#include "ui/board/GroundLabel.h"

#include <QDateTime>
#include <QWidget>

namespace velmora::uikit {
class DataLabel;
}

class QBoxLayout;
class QLabel;

namespace velmora::kds {

class CardButton;

// The parts of an order card, top to bottom. Each takes the order (and the
// time where it shows one) and the board's scale, and updates in place.

// Lays `first` and `second` side by side while both fit the width, else
// `second` under `first`: a narrow card keeps its texts whole rather than cut.
void fitSideBySide(QBoxLayout &row, const QWidget &first, QWidget &second, int width);

// The strip across the top, one line: stage (with the urgency's prefix, cut
// with "…" when the card is narrow) and the elapsed time, always whole.
class StageBanner : public QWidget
{
    Q_OBJECT
public:
    explicit StageBanner(QWidget *parent = nullptr);
    void present(const StageMeta &stage, UrgencyLevel urgency, std::chrono::milliseconds elapsed);
    void setScale(double scale);
    GroundLabel *title() const { return m_title; }
    GroundLabel *timer() const { return m_timer; }
    QColor ground() const { return m_ground; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_ground;
    GroundLabel *m_title;
    GroundLabel *m_timer;
    QBoxLayout *m_row;
};

// Under the stage strip, for online orders only: the source and who takes it.
class SourceStrip : public QWidget
{
    Q_OBJECT
public:
    explicit SourceStrip(QWidget *parent = nullptr);
    void present(const SourceMeta &source, std::optional<velmora::orders::OrderType> orderType);
    void setScale(double scale);
    GroundLabel *label() const { return m_label; }
    GroundLabel *chip() const { return m_chip; }
    QColor ground() const { return m_ground; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor m_ground;
    GroundLabel *m_label;
    GroundLabel *m_chip;
    QBoxLayout *m_row;
};

// Receipt number (with the paid tag once the bill is paid and "GECİKİR" while
// critical), the place and guests, the waiter.
class OrderHeader : public QWidget
{
    Q_OBJECT
public:
    explicit OrderHeader(QWidget *parent = nullptr);
    void present(const KdsOrder &order, UrgencyLevel urgency);
    void setScale(double scale);
    GroundLabel *number() const { return m_number; }
    GroundLabel *paidTag() const { return m_paidTag; }
    GroundLabel *lateTag() const { return m_lateTag; }
    GroundLabel *place() const { return m_place; }
    GroundLabel *guests() const { return m_guests; }
    GroundLabel *waiter() const { return m_waiter; }

private:
    GroundLabel *m_number;
    GroundLabel *m_paidTag;
    GroundLabel *m_lateTag;
    GroundLabel *m_place;
    GroundLabel *m_guests;
    GroundLabel *m_waiter;
};

// The small coloured tag of a line ("HAZIR", "LƏĞV").
class StatusBadge : public QWidget
{
    Q_OBJECT
public:
    StatusBadge(const LineTag &tag, double scale, QWidget *parent = nullptr);
    GroundLabel *label() const { return m_label; }

private:
    GroundLabel *m_label;
};

// One line: quantity chip, name, tag; modifiers and note below.
class ItemRow : public QWidget
{
    Q_OBJECT
public:
    ItemRow(const KdsOrderItem &item, double scale, QWidget *parent = nullptr);
    bool cancelled() const { return m_cancelled; }
    // The row's own ground (a cancelled line's tint), else invalid.
    QColor ground() const;
    GroundLabel *quantity() const { return m_quantity; }
    velmora::uikit::DataLabel *name() const { return m_name; }
    StatusBadge *badge() const { return m_badge; }
    velmora::uikit::DataLabel *modifiers() const { return m_modifiers; }
    velmora::uikit::DataLabel *note() const { return m_note; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_cancelled;
    GroundLabel *m_quantity;
    velmora::uikit::DataLabel *m_name;
    StatusBadge *m_badge = nullptr;
    velmora::uikit::DataLabel *m_modifiers = nullptr;
    velmora::uikit::DataLabel *m_note = nullptr;
};

// A category's heading on its colour, then its lines.
class CategorySection : public QWidget
{
    Q_OBJECT
public:
    CategorySection(const CategoryGroup &group, double scale, QWidget *parent = nullptr);
    GroundLabel *heading() const { return m_heading; }

private:
    GroundLabel *m_heading;
};

// The order's whole note on an orange-tinted ground.
class OrderNoteBox : public QWidget
{
    Q_OBJECT
public:
    OrderNoteBox(const QString &note, double scale, QWidget *parent = nullptr);
    velmora::uikit::DataLabel *text() const { return m_text; }
    QColor ground() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    velmora::uikit::DataLabel *m_text;
};

// In place of the main button for a served order; does nothing.
class ServedIndicator : public GroundLabel
{
    Q_OBJECT
public:
    explicit ServedIndicator(QWidget *parent = nullptr);
};

// Elapsed chip and the remove button, and under them the main button (or the
// served indicator) across the card: one row would cut the texts of a card a
// quarter of the reference window wide.
class ActionFooter : public QWidget
{
    Q_OBJECT
public:
    explicit ActionFooter(QWidget *parent = nullptr);
    void present(const KdsOrder &order, std::chrono::milliseconds elapsed);
    void setScale(double scale);
    GroundLabel *elapsedChip() const { return m_elapsed; }
    CardButton *mainButton() const { return m_main; }
    ServedIndicator *servedIndicator() const { return m_served; }
    CardButton *removeButton() const { return m_remove; }

signals:
    void advancePressed();
    void removePressed();

private:
    GroundLabel *m_elapsed;
    CardButton *m_main;
    ServedIndicator *m_served;
    CardButton *m_remove;
};

} // namespace velmora::kds
