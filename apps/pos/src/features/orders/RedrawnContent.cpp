/*
 * Swaps the content widget of an open dialog for a fresh one and, once the caller has filled it,
 * shows it and fits the dialog.
 */
#include "features/orders/RedrawnContent.h"

#include "uikit/AppDialog.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

using namespace velmora::uikit;

namespace velmora::pos {

RedrawnContent::RedrawnContent(QWidget &host, AppDialog &dialog)
    : m_host(host)
    , m_dialog(dialog)
{
}

QVBoxLayout *RedrawnContent::renew()
{
    if (m_widget) {
        m_host.layout()->removeWidget(m_widget);
        m_widget->hide();
        m_widget->setParent(nullptr);
        // Taken out of the tree, the old widget has no parent left to delete it.
        m_widget->deleteLater();
    }
    m_widget = new QWidget(&m_host);
    m_host.layout()->addWidget(m_widget);
    auto *column = new QVBoxLayout(m_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

void RedrawnContent::showFitted()
{
    m_widget->show();
    m_dialog.fitContent();
}

} // namespace velmora::pos
