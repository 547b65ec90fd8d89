/*
 * Builds the scrolling column a tab puts its rows in, and the text lines for such rows.
 */
#include "features/printcenter/TabColumn.h"

#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QScrollArea>
#include <QVBoxLayout>

using namespace velmora::uikit;

namespace velmora::pos {

// The tab must not have a layout yet, since Qt refuses a second one.
QVBoxLayout *scrolledTabColumn(QWidget *tab, int spacing)
{
    auto *outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tab);
    // Lets the body follow the viewport's width, so wrapped labels break there instead of forcing
    // a sideways scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(spacing);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    return column;
}

DataLabel *tabLabel(const QString &text, QWidget *parent, int size, QFont::Weight weight)
{
    auto *made = new DataLabel(text, parent);
    setTextStyle(made, size, weight);
    return made;
}

} // namespace velmora::pos
