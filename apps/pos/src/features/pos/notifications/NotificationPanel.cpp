/*
 * Takes over the given actions and fixes the panel's width at 340 px.
 */
#include "NotificationPanel.h"

NotificationPanel::NotificationPanel(NotificationPanelActions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("notificationPanel"));
    setFixedWidth(340);
}
