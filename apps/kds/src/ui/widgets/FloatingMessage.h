#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QTimer;

namespace velmora::kds {

// A message floating at the bottom of a window for a few seconds, over
// whatever is shown; a new one replaces the one shown.
class FloatingMessage : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShown{3000};

    // Shows `text` on `ground` at the bottom of `context`'s window.
    static FloatingMessage *show(QWidget *context, const QString &text, const QColor &ground);
    // The one shown, or null.
    static FloatingMessage *current();

    QString text() const;
    QColor ground() const { return m_ground; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FloatingMessage(QWidget *window, const QString &text, const QColor &ground);
    void place();

    QLabel *m_label;
    QColor m_ground;
    QTimer *m_timer;
    static QPointer<FloatingMessage> s_current;
};

} // namespace velmora::kds
