#pragma once

#include "features/printcenter/PrintCenterDeps.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velmora::pos {

// What every terminal of the restaurant printed today, as the server keeps
// it, with the documents printed more than once for one order and station
// marked. Loads when made and on its refresh button; the answer that
// arrives last is the one shown.
class PrintEventsTab : public QWidget
{
    Q_OBJECT
public:
    explicit PrintEventsTab(PrintCenterDeps deps, QWidget *parent = nullptr);

    void load();
    bool loading() const { return m_loading; }
    const QList<QJsonObject> &events() const { return m_events; }

    // How many of the loaded events share each "orderId|station|docType" key.
    static QHash<QString, int> _dupCounts(const QList<QJsonObject> &events);
    // The chip of a trigger: its label and colour.
    static QString triggerLabel(const QString &trigger);
    static QColor triggerColor(const QString &trigger);

private:
    void redraw();
    QWidget *eventRow(const QJsonObject &event, bool duplicate);

    PrintCenterDeps m_deps;
    QList<QJsonObject> m_events;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_loadsStarted = 0;
    QVBoxLayout *m_column = nullptr;
};

} // namespace velmora::pos
