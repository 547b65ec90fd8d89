#pragma once

#include "core/models/KdsOrder.h"
#include "ui/board/BoardRules.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QWidget>

#include <optional>

namespace velmora::uikit {
class IconButton;
}

namespace velmora::kds {

// A tab of the board: its label and, above 0, a count badge in the tab's accent.
class TabButton : public QAbstractButton
{
    Q_OBJECT
public:
    TabButton(KdsFilter filter, QWidget *parent = nullptr);

    void present(int count, bool selected);
    void setScale(double scale);
    KdsFilter filter() const { return m_filter; }
    int count() const { return m_count; }
    bool selected() const { return m_selected; }
    bool badgeShown() const { return m_count > 0; }
    // The tab's ground and text; the badge's ground and figures.
    QColor ground() const;
    QColor ink() const;
    QColor badgeGround() const;
    QColor badgeInk() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString badgeText() const;

    KdsFilter m_filter;
    int m_count = 0;
    bool m_selected = false;
};

// The kitchen drop-down: "Bütün mətbəxlər" (no kitchen), then one per kitchen.
class KitchenFilter : public QComboBox
{
    Q_OBJECT
public:
    explicit KitchenFilter(QWidget *parent = nullptr);
    // Rebuilt only when the kitchens changed; never emits `chosen` itself.
    void present(const QList<Kitchen> &kitchens, const std::optional<QString> &selected);

signals:
    void chosen(std::optional<QString> kitchenId);

private:
    QList<Kitchen> m_kitchens;
    bool m_updating = false;
};

// A button with a blocked sign and "Stop siyahısı".
class StopListButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit StopListButton(QWidget *parent = nullptr);
    void setScale(double scale);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Hours and minutes of the local time, each figure in a cell of equal width
// so the clock does not jitter as it changes.
class ClockView : public QWidget
{
    Q_OBJECT
public:
    explicit ClockView(QWidget *parent = nullptr);
    void present(const QDateTime &time);
    void setScale(double scale);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int cellWidth() const;
    QString m_text;
};

// "Onlayn" with a green dot on a green-tinted ground, or "Oflayn" with a red one.
class ConnectionPill : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionPill(QWidget *parent = nullptr);
    void present(bool connected);
    void setScale(double scale);
    bool connected() const { return m_connected; }
    QString text() const;
    QColor ground() const;
    QColor ink() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor signal() const;
    bool m_connected = false;
};

// The menu's popup: "Tənzimləmələr", "Stop siyahısı", "Çıxış" (in danger red).
// A tap outside closes it with nothing chosen.
class BoardMenu : public QFrame
{
    Q_OBJECT
public:
    explicit BoardMenu(double scale, QWidget *parent = nullptr);
    // The entries' values, in order: "settings", "stoplist", "logout".
    QList<QAbstractButton *> entries() const { return m_entries; }

signals:
    void chosen(const QString &value);

private:
    QList<QAbstractButton *> m_entries;
};

} // namespace velmora::kds
