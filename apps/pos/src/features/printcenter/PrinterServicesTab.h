#pragma once

#include "features/printcenter/PrintCenterDeps.h"
#include "features/printcenter/PrintCenterWork.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velmora::pos {

// The cashier's tool for printing trouble: the print journal with its failed
// prints (each printed again, or all of them), and the printer tools (reset,
// connection check of every printer, paper feed, cut) on the printers this
// terminal uses. One action at a time; the tab redraws from the journal after
// each.
class PrinterServicesTab : public QWidget
{
    Q_OBJECT
public:
    explicit PrinterServicesTab(PrintCenterDeps deps, QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    void redraw();

    void reset();
    void checkAll();
    void feed();
    void cut();
    void reprint(const QString &jobId);
    void retryFailed();

    // What an action ends with: a toast (none when empty), and the results
    // of a connection check.
    struct Notice
    {
        QString message;
        bool error = false;
        std::optional<QList<QPair<QString, bool>>> checks;
    };

private:
    using Tool = std::function<QCoro::Task<bool>(QString, PrintNetworkSettings)>;
    // The tab is busy while `action` runs; it redraws before and after, and
    // shows the notice made of its value, or `failed` as an error when the
    // action itself failed (it never ends silently).
    template<typename T>
    void run(QCoro::Task<std::optional<T>> action,
             std::function<std::optional<Notice>(const T &)> noticeOf, const QString &failed);
    void pickTarget(const QString &question,
                    std::function<void(const PrintCenterWork::NamedTarget &)> chosen);
    void runTool(const QString &question, Tool tool,
                 std::function<Notice(const QString &name, bool ok)> notice);
    void toast(const QString &message, bool error = false);

    QWidget *failedCard();
    QWidget *toolTiles();
    QWidget *checkCard();
    QWidget *journalList();

    PrintCenterDeps m_deps;
    bool m_busy = false;
    std::optional<QList<QPair<QString, bool>>> m_checkResults;
    QVBoxLayout *m_column = nullptr;
};

} // namespace velmora::pos
