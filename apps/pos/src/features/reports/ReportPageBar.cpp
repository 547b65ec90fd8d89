#include "ReportPageBar.h"

#include "ReportsStyle.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QToolButton>

ReportPageBar::ReportPageBar(const QString &backName, const QString &title,
                             std::function<void()> back, QWidget *parent)
    : QWidget(parent)
{
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(12, 10, 16, 10);
    QToolButton *backButton = addIconButton(backName, QStringLiteral("arrow_back"), QString());
    connect(backButton, &QToolButton::clicked, this, [back = std::move(back)] {
        if (back)
            back();
    });
    auto *titleText = new DataLabel(title, this);
    setTextStyle(titleText, ReportsStyle::kTitlePx, QFont::Bold);
    m_line->addWidget(titleText, 1);
}

QToolButton *ReportPageBar::addIconButton(const QString &name, const QString &icon,
                                          const QString &tip)
{
    QToolButton *button =
            makeBareIconButton(name, AppIcons::named(icon), AppTheme::textPrimary2(), 24, this);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    m_line->addWidget(button);
    return button;
}
