#include "ChipStrip.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/pos/topbar/OrderTypeChip.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/MenuPlacement.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMenu>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kMoreGap = 6;

// Lays `widget` out at its present size, down to the chips, whether it is
// shown yet or not: the strip reads where the chips stand.
void layOutNow(QWidget *widget)
{
    if (QLayout *layout = widget->layout())
        layout->setGeometry(widget->rect());
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        layOutNow(child);
}
} // namespace

ChipStrip::ChipStrip(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_clip(new QWidget(this))
    , m_content(content)
{
    setObjectName(QStringLiteral("topBarChips"));
    // Chips beyond the clip's edge are not drawn at all: the edge always falls
    // between two chips.
    m_clip->setObjectName(QStringLiteral("topBarChipsShown"));
    m_content->setParent(m_clip);
    // Measured for a two-figure count until it says how many it holds.
    m_more = new OrderTypeChip(QStringLiteral("+99"), this);
    m_more->setObjectName(QStringLiteral("topBarMoreChips"));
    m_more->hide();
    connect(m_more, &QAbstractButton::clicked, this, &ChipStrip::openMenu);
    // Chips come and go, change their labels and their selection: every
    // change reaches the strip as a request to lay the content out again.
    m_content->installEventFilter(this);
    m_clip->installEventFilter(this);
    arrange();
}

QList<OrderTypeChip *> ChipStrip::chips() const
{
    QList<OrderTypeChip *> out;
    for (OrderTypeChip *chip : m_content->findChildren<OrderTypeChip *>())
        if (chip->isVisibleTo(m_content))
            out << chip;
    std::sort(out.begin(), out.end(), [this](OrderTypeChip *a, OrderTypeChip *b) {
        return a->mapTo(m_content, QPoint()).x() < b->mapTo(m_content, QPoint()).x();
    });
    return out;
}

QList<OrderTypeChip *> ChipStrip::shownChips() const
{
    const QList<OrderTypeChip *> hidden = hiddenChips();
    QList<OrderTypeChip *> out;
    for (OrderTypeChip *chip : chips())
        if (!hidden.contains(chip))
            out << chip;
    return out;
}

QList<OrderTypeChip *> ChipStrip::hiddenChips() const
{
    QList<OrderTypeChip *> out;
    for (const QPointer<OrderTypeChip> &chip : m_hidden)
        if (chip)
            out << chip;
    return out;
}

QSize ChipStrip::sizeHint() const
{
    return m_content->sizeHint().expandedTo(QSize(0, TopBarStyle::kChipHeight));
}

QSize ChipStrip::minimumSizeHint() const
{
    // At the least the "+N" chip, which then offers every chip.
    return {m_more->sizeHint().width(), TopBarStyle::kChipHeight};
}

void ChipStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

bool ChipStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && (watched == m_content || watched == m_clip)) {
        arrange();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void ChipStrip::arrange()
{
    if (m_arranging)
        return;
    m_arranging = true;
    const QSize content = m_content->sizeHint();
    m_content->setGeometry(0, 0, content.width(), height());
    layOutNow(m_content);

    const QList<OrderTypeChip *> all = chips();
    for (OrderTypeChip *chip : all)
        connect(chip, &OrderTypeChip::selectedChanged, this, &ChipStrip::refreshMore,
                Qt::UniqueConnection);
    m_hidden.clear();
    int shownWidth = content.width();
    if (content.width() > width() && !all.isEmpty()) {
        // Room for the chips that end before the "+N" chip, which is measured
        // for the most it could ever say.
        m_more->setText(QStringLiteral("+") + QString::number(all.size()));
        const int room = width() - m_more->sizeHint().width() - kMoreGap;
        shownWidth = 0;
        for (OrderTypeChip *chip : all) {
            const QRect box(chip->mapTo(m_content, QPoint()), chip->size());
            if (box.right() < room && m_hidden.isEmpty())
                shownWidth = box.right() + 1;
            else
                m_hidden << chip;
        }
    }
    m_clip->setGeometry(0, 0, std::min(shownWidth, width()), height());
    refreshMore();
    m_arranging = false;
}

void ChipStrip::refreshMore()
{
    const QList<OrderTypeChip *> hidden = hiddenChips();
    m_more->setVisible(!hidden.isEmpty());
    if (hidden.isEmpty())
        return;
    m_more->setText(QStringLiteral("+") + QString::number(hidden.size()));
    m_more->setToolTip(t(tr::posMoreChips));
    // The chosen chip is marked where it is: on "+N" while it waits behind it.
    m_more->setSelected(std::any_of(hidden.cbegin(), hidden.cend(),
                                    [](OrderTypeChip *chip) { return chip->isSelected(); }));
    const QSize size = m_more->sizeHint();
    const int x = m_clip->width() > 0 ? m_clip->width() + kMoreGap : 0;
    m_more->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    m_more->raise();
}

void ChipStrip::openMenu()
{
    const QList<OrderTypeChip *> hidden = hiddenChips();
    if (m_menu || hidden.isEmpty())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("topBarMoreMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    keepMenuInsideWindow(menu);
    for (OrderTypeChip *chip : hidden) {
        // A label is shown as it is: "&" is no shortcut mark.
        QAction *action =
                menu->addAction(chip->text().replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setObjectName(chip->objectName());
        action->setCheckable(true);
        action->setChecked(chip->isSelected());
        // Acted on once the menu has closed: the chip may open a dialog.
        connect(action, &QAction::triggered, chip, &QAbstractButton::click, Qt::QueuedConnection);
    }
    m_menu = menu;
    menu->popup(m_more->mapToGlobal(QPoint(0, m_more->height() + 4)));
}

} // namespace velmora::pos
