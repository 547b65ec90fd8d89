#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QToolButton;

// The top bar of a report page opened over the reports screen: the back
// arrow, the page's title, then the page's own icon buttons at the right in
// the order they are added.
class ReportPageBar : public QWidget
{
    Q_OBJECT
public:
    // `back` runs on a press of the arrow (nothing when empty).
    ReportPageBar(const QString &backName, const QString &title, std::function<void()> back,
                  QWidget *parent);

    // A button after those added before; `tip` is its tool tip (none when empty).
    QToolButton *addIconButton(const QString &name, const QString &icon, const QString &tip);

private:
    QHBoxLayout *m_line = nullptr;
};
