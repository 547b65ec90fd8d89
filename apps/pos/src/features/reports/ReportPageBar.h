#pragma once

#include <QString>

struct PageTopBar;
class QToolButton;

// An icon button on the top bar of a report page opened over the reports
// screen, after those added before; `tip` is its tool tip (none when empty).
QToolButton *addReportBarButton(const PageTopBar &top, const QString &name, const QString &icon,
                                const QString &tip);
