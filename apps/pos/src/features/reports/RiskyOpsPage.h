#pragma once

#include "uikit/LoadStates.h"

#include <QDateTime>
#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QVBoxLayout;

namespace velmora::pos {

class ReportsService;

// The risky operations of the reports' period (deleted lines, price and name
// changes), newest request shown; it stores and changes nothing.
class RiskyOpsPage : public QWidget
{
    Q_OBJECT
public:
    RiskyOpsPage(ReportsService &service, QDateTime from, QDateTime to, std::function<void()> back,
                 QWidget *parent = nullptr);

    void reload();
    bool loading() const { return m_loading; }
    const std::optional<QList<QJsonObject>> &rows() const { return m_rows; }

    // A row's chip text and whether its amount shows (a deletion with a
    // readable amount): the rules of one row.
    static QString kindLabel(const QJsonObject &row);
    static std::optional<double> shownAmount(const QJsonObject &row);
    static QString shownTime(const QJsonObject &row);

private:
    void show();

    ReportsService &m_service;
    QDateTime m_from;
    QDateTime m_to;
    bool m_loading = false;
    QString m_error;
    std::optional<QList<QJsonObject>> m_rows;
    quint64 m_serial = 0;
    std::optional<velmora::uikit::LoadStates> m_states;
    velmora::uikit::DataLabel *m_failedText = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QVBoxLayout *m_list = nullptr;
};

} // namespace velmora::pos
