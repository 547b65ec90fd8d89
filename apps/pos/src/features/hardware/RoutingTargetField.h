#pragma once

#include "printing/DiscoveredPrinter.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class DataLabel;
}

class QVBoxLayout;

namespace velmora::pos {

// One printer target field of the routing screen: the targets of a " | " text
// as lines (tap to edit, a cross to remove), a menu adding a known printer or
// one typed by hand, a test button, and the message of a refused value.
class RoutingTargetField : public QWidget
{
    Q_OBJECT
public:
    RoutingTargetField(const QString &key, const QString &title, const QString &text,
                       std::function<QList<velmora::printing::DiscoveredPrinter>()> knownPrinters,
                       QWidget *parent = nullptr);

    QString key() const { return m_key; }
    // The targets joined by " | ".
    QString text() const;
    QStringList targets() const { return m_targets; }
    void addTarget(const QString &target);
    void setError(const std::optional<QString> &error);

signals:
    void changed();
    void testRequested();

private:
    void rebuild();
    void editTarget(int index);
    void openTargetDialog(const QString &initial, std::function<void(QString)> done);

    QString m_key;
    QStringList m_targets;
    std::function<QList<velmora::printing::DiscoveredPrinter>()> m_knownPrinters;
    velmora::uikit::DataLabel *m_badge = nullptr;
    QVBoxLayout *m_lines = nullptr;
    velmora::uikit::DataLabel *m_error = nullptr;
};

} // namespace velmora::pos
