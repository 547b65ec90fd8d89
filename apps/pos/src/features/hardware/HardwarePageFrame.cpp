/*
 * Lays out a page as an optional title bar above a centred spinner, and later swaps the spinner
 * for the page's real content. The title bar's presence decides which layout index the content
 * starts at, so the constructor and clearForContent have to agree on it.
 */
#include "features/hardware/HardwarePageFrame.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PageFrame.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::uikit;

namespace velmora::pos {

HardwarePageFrame::HardwarePageFrame(QWidget &page, Setup setup)
    : m_embedded(setup.embedded)
{
    m_root = new QVBoxLayout(&page);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    if (!m_embedded)
        m_root->addWidget(titleBar(page, setup));
    QProgressBar *spinner = makeBusyBar(QSize(160, 0), &page);
    spinner->setObjectName(QStringLiteral("%1Loading").arg(setup.namePrefix));
    m_root->addStretch(1);
    m_root->addWidget(spinner, 0, Qt::AlignCenter);
    m_root->addStretch(1);
}

QWidget *HardwarePageFrame::titleBar(QWidget &page, const Setup &setup)
{
    // The callback copies go because the button outlives the setup argument. It tests the copy
    // before use, since calling an empty std::function throws.
    return makePageTopBar(
                   setup.namePrefix, setup.title,
                   [go = setup.go] {
                       if (go)
                           go(QStringLiteral("/settings"));
                   },
                   &page)
            .bar;
}

QVBoxLayout *HardwarePageFrame::clearForContent()
{
    // takeAt shifts the later items down, so the index stays fixed until it returns null. With a
    // title bar, index 1 is taken three times: stretch, spinner, stretch. Embedded, the same three
    // go from index 0.
    while (QLayoutItem *item = m_root->takeAt(m_embedded ? 0 : 1)) {
        // Deleting a layout item does not delete its widget, so the widget goes first. For a
        // stretch, widget() is null and the delete does nothing.
        delete item->widget();
        delete item;
    }
    return m_root;
}

} // namespace velmora::pos
