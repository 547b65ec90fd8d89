#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

namespace velmora::platform {
class DiagnosticsLog;
}
namespace velmora::platform {
struct DiagEntry;
}

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

// One logged problem: its mark, message (two lines at most), time and
// category; pressed, it opens to the details (else the message) as text to
// select and copy.
class LogEntryTile : public QFrame
{
    Q_OBJECT
public:
    LogEntryTile(const velmora::platform::DiagEntry &entry, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QString subtitle() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_subtitle = nullptr;
    QLabel *m_details = nullptr;
};

// The problem log, newest first, with one filter by category and a button
// that empties the whole log. Follows the log as it changes.
class ServiceErrorLogTab : public QWidget
{
    Q_OBJECT
public:
    // The filters in their order; "all" shows everything.
    static const QStringList &filterKeys();
    // The label of a category in an entry's subtitle.
    static QString categoryLabel(const QString &category);

    explicit ServiceErrorLogTab(velmora::platform::DiagnosticsLog &log, QWidget *parent = nullptr);

    void setFilter(const QString &key);
    QString filter() const { return m_filter; }
    QList<LogEntryTile *> tiles() const { return m_tiles; }
    QToolButton *clearButton() const { return m_clear; }
    QPushButton *chip(const QString &key) const;
    // Shown instead of the list when the filter leaves nothing.
    bool showsEmpty() const;

private:
    void rebuild();

    velmora::platform::DiagnosticsLog &m_log;
    QString m_filter = QStringLiteral("all");
    QList<QPushButton *> m_chips;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QList<LogEntryTile *> m_tiles;
};

} // namespace velmora::pos
