#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace velmora::pos {

class OrderTypeChip;

// The bar's chips in one row that never cuts a label: the chips of `content`
// that fit whole are shown, and the rest wait behind a "+N" chip at the end of
// the row, whose menu offers them (ticked while selected; a choice acts as a
// tap on the chip). `content` lays its chips out itself; the strip follows
// every change of it and of its own width.
class ChipStrip : public QWidget
{
    Q_OBJECT
public:
    explicit ChipStrip(QWidget *content, QWidget *parent = nullptr);

    // The chips shown whole, and those behind the "+N" chip, left to right.
    QList<OrderTypeChip *> shownChips() const;
    QList<OrderTypeChip *> hiddenChips() const;
    OrderTypeChip *moreChip() const { return m_more; }
    // The menu of the hidden chips while it is open.
    QMenu *moreMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<OrderTypeChip *> chips() const;
    void arrange();
    void refreshMore();
    void openMenu();

    QWidget *m_clip = nullptr;
    QWidget *m_content = nullptr;
    OrderTypeChip *m_more = nullptr;
    // Guarded: a chip of an old channel list goes once the event loop is back.
    QList<QPointer<OrderTypeChip>> m_hidden;
    QPointer<QMenu> m_menu;
    bool m_arranging = false;
};

} // namespace velmora::pos
