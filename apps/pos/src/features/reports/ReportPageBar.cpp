/*
 * Makes an icon button for a page's top bar and appends it to the bar's layout; no click handler
 * is connected here, so the caller wires up the returned button itself.
 */
#include "ReportPageBar.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/PageFrame.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

QToolButton *addReportBarButton(const PageTopBar &top, const QString &name, const QString &icon,
                                const QString &tip)
{
    QToolButton *button =
            makeBareIconButton(name, AppIcons::named(icon), AppTheme::textPrimary2(), 24, top.bar);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    top.line->addWidget(button);
    return button;
}

} // namespace velmora::pos
