#include "RestartScope.h"

#include "theme/AppTheme.h"

#include <QVBoxLayout>

using namespace velmora::theme;

namespace velmora::pos {

RestartScope::RestartScope(Builder builder, QWidget *parent)
    : QWidget(parent)
    , m_builder(std::move(builder))
    , m_key(QUuid::createUuid())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    appRestartHook = [scope = QPointer<RestartScope>(this)] {
        if (scope)
            scope->restart();
    };
}

RestartScope::~RestartScope()
{
    // The hook holds a guarded pointer; a restart after this scope is gone does nothing.
}

void RestartScope::build()
{
    m_content = m_builder ? m_builder() : new QWidget;
    layout()->addWidget(m_content);
}

void RestartScope::restart()
{
    m_key = QUuid::createUuid();
    if (m_content) {
        // The restart usually comes from a click inside the old interface:
        // hide it now, delete it once that handler has returned.
        QWidget *old = m_content;
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    build();
    emit restarted();
}

} // namespace velmora::pos
