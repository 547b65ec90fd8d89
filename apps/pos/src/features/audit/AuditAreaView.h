#pragma once

#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QAbstractItemDelegate;
class QAbstractItemModel;
class QListView;
class QPushButton;

namespace velmora::pos {

// One area of the audit screen in one of its four faces: a small progress
// indicator while it loads, its list, the empty text under an inbox, or the
// failure with a retry. Children are named `name` + "Loading", "List",
// "Empty", "Failure", "FailureText" and "Retry".
class AuditAreaView : public QWidget
{
public:
    AuditAreaView(const QString &name, const QString &emptyText, std::function<void()> retry,
                  QWidget *parent = nullptr);

    // The list shows the model's rows through the delegate (both owned by the caller).
    void setList(QAbstractItemModel *model, QAbstractItemDelegate *delegate);
    QListView *list() const { return m_list; }
    // Pulling the list down past its top calls `pulled`; the pull's ring shows
    // until the area next shows its rows or its failure.
    void setPullToRefresh(std::function<void()> pulled);

    void showLoading();
    void showRows(); // the list, or the empty text when the model has no rows
    void showFailure(const QString &message);

private:
    velmora::uikit::PullToReload *m_pull = nullptr;
    velmora::uikit::LoadStates m_faces;
    QListView *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_failure = nullptr;
    velmora::uikit::DataLabel *m_failureText = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace velmora::pos
