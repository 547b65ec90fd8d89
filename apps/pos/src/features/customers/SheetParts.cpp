/*
 * Builds the pieces a bottom-sheet picker is put together from: the frame, the loading face, the
 * scrolled list with its rows, and the add form's buttons. A picker calls buildSheetFrame first,
 * since addSheetNewButton appends to the header layout it returns. Rows made by sheetListRow go to
 * SheetList::setRows, which deletes them when the next set arrives. SheetFrame and
 * SheetFormButtons only point at widgets and layouts that Qt parents own, so they must not be used
 * after the sheet is gone.
 */
#include "features/customers/SheetParts.h"

#include "theme/AppTheme.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/CustomerTexts.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

SheetFrame buildSheetFrame(QWidget &content, AppDialog &dialog, const QString &iconName,
                           const QString &title, qreal heightShare)
{
    SheetFrame frame;
    // Both limits come from the window under the dialog; without a parent widget neither is set.
    // With a share of 0.5, a window 1000 wide and 700 high gives a maximum height of 350 and a
    // minimum width of 720, while one 600 wide gives a minimum of 600.
    if (QWidget *window = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr) {
        content.setMaximumHeight(int(window->height() * heightShare));
        content.setMinimumWidth(std::min(window->width(), 720));
    }
    frame.column = new QVBoxLayout(&content);
    frame.column->setContentsMargins(20, 8, 20, 16);
    frame.column->setSpacing(10);

    auto *handle = new QWidget(&content);
    handle->setFixedSize(40, 4);
    // A plain child widget does not fill itself from its palette unless told to; without this the
    // handle's colour would not show.
    handle->setAutoFillBackground(true);
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, AppTheme::color(Semantic::sheetHandle));
    handle->setPalette(palette);
    frame.column->addWidget(handle, 0, Qt::AlignHCenter);

    frame.header = new QHBoxLayout;
    frame.header->setSpacing(10);
    frame.header->addWidget(
            customerIconLabel(AppIcons::named(iconName), AppTheme::control(), 24, &content));
    frame.title = new DataLabel(title, &content);
    frame.title->setObjectName(QStringLiteral("sheetTitle"));
    setTextStyle(frame.title, 18, QFont::Bold);
    // The title takes the width left over, so whatever is added to the header later ends up at its
    // right edge.
    frame.header->addWidget(frame.title, 1);
    frame.column->addLayout(frame.header);
    return frame;
}

QPushButton *addSheetNewButton(SheetFrame &frame, QWidget &content, const QString &objectName,
                               const QString &text)
{
    auto *button = makeButton(ButtonRole::text, objectName, text, &content);
    button->setIcon(AppIcons::named(QStringLiteral("add")).icon(AppTheme::control()));
    button->setMinimumHeight(AppTheme::kMinTouchSize);
    frame.header->addWidget(button);
    return button;
}

QWidget *sheetLoadingFace(QWidget *parent)
{
    auto *face = new QWidget(parent);
    auto *column = new QVBoxLayout(face);
    column->addWidget(new CustomerBusyRing(36, face), 0, Qt::AlignCenter);
    return face;
}

SheetList::SheetList(const QString &objectName, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(objectName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(this);
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item for the list's whole life. It keeps a few rows at the top
    // instead of spreading them, and setRows counts on it being there.
    m_rows->addStretch(1);
    setWidget(list);
}

void SheetList::setRows(const QList<QWidget *> &rows)
{
    // Takes items from the front until only the stretch is left. A layout item does not own its
    // widget, so both are deleted, and at once: a pointer kept to an old row is invalid after
    // this.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (QWidget *row : rows) {
        // A count above one means a row is already in, so a hairline goes before every row but the
        // first. Three rows give row, line, row, line, row, stretch: six items.
        if (m_rows->count() > 1)
            m_rows->insertWidget(m_rows->count() - 1, hairline(widget()));
        m_rows->insertWidget(m_rows->count() - 1, row);
    }
}

void SheetFormButtons::setSaving(bool saving)
{
    // Cancel is disabled along with save, so while PickerDialog::saveNew waits for its answer
    // neither button can start anything else.
    cancel->setEnabled(!saving);
    save->setEnabled(!saving);
    save->setText(saving ? CustomerText::saving() : CustomerText::add());
    save->setIcon(saving ? QIcon()
                         : AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    savingRing->setVisible(saving);
}

SheetFormButtons addSheetFormButtons(QVBoxLayout *column, QWidget *parent,
                                     const QString &objectPrefix)
{
    SheetFormButtons buttons;
    auto *row = new QHBoxLayout;
    buttons.cancel = makeButton(ButtonRole::secondary, objectPrefix + QStringLiteral("_cancel"),
                                CustomerText::cancel(), parent);
    buttons.save = makeButton(ButtonRole::primary, objectPrefix + QStringLiteral("_save"),
                              CustomerText::add(), parent);
    buttons.savingRing = new CustomerBusyRing(18, parent);
    for (QPushButton *button : {buttons.cancel, buttons.save})
        button->setMinimumHeight(AppTheme::kMinTouchSize);
    row->addWidget(buttons.cancel, 1);
    row->addWidget(buttons.savingRing);
    row->addWidget(buttons.save, 2);
    column->addLayout(row);
    // Going through setSaving gives the new buttons their idle look: it puts the check on the save
    // button and hides the ring, neither of which is done above.
    buttons.setSaving(false);
    return buttons;
}

QWidget *sheetListRow(const QString &objectName, const QString &iconName, const QString &name,
                      const QString &details, QWidget *parent, std::function<void()> onPress)
{
    auto *row = new PressableRow(parent);
    row->setObjectName(objectName);
    row->setMinimumHeight(AppTheme::kMinTouchSize + 12);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(12);
    auto *box = customerIconLabel(AppIcons::named(iconName), AppTheme::control(), 24, row);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                    .arg(AppTheme::mix(AppTheme::control(), AppTheme::surface(), 0.88).name()));
    layout->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new DataLabel(name, row);
    // The labels' names are built from the row's: a row named "x" has "xName" and "xDetails".
    title->setObjectName(objectName + QStringLiteral("Name"));
    setTextStyle(title, 15, QFont::Bold);
    texts->addWidget(title);
    auto *line = new DataLabel(details, row);
    line->setObjectName(objectName + QStringLiteral("Details"));
    setTextColor(line, AppTheme::textSecondary());
    setTextStyle(line, 12);
    texts->addWidget(line);
    layout->addLayout(texts, 1);
    layout->addWidget(customerIconLabel(AppIcons::named(QStringLiteral("chevron_right")),
                                        AppTheme::textMuted(), 20, row));
    // The row is both sender and context, so the callback and what it captured go away with the
    // row when setRows deletes it.
    QObject::connect(row, &PressableRow::pressed, row, std::move(onPress));
    return row;
}

} // namespace velmora::pos
