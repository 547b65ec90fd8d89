#include "features/hardware/HardwarePageFrame.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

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
    auto *bar = new QWidget(&page);
    bar->setObjectName(QStringLiteral("%1TitleBar").arg(setup.namePrefix));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(12, 10, 16, 10);
    auto *back = makeBareIconButton(QString(), AppIcons::named(QStringLiteral("arrow_back")),
                                    AppTheme::textPrimary2(), 24, bar);
    back->setObjectName(QStringLiteral("%1Back").arg(setup.namePrefix));
    QObject::connect(back, &QToolButton::clicked, &page, [go = setup.go] {
        if (go)
            go(QStringLiteral("/settings"));
    });
    line->addWidget(back);
    auto *title = new DataLabel(setup.title, bar);
    title->setObjectName(QStringLiteral("%1Title").arg(setup.namePrefix));
    setTextStyle(title, 20, QFont::Bold);
    line->addWidget(title, 1);
    return bar;
}

QVBoxLayout *HardwarePageFrame::clearForContent()
{
    while (QLayoutItem *item = m_root->takeAt(m_embedded ? 0 : 1)) {
        delete item->widget();
        delete item;
    }
    return m_root;
}
