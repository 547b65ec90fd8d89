#pragma once

#include "core/stoplist/StopListRecords.h"
#include "ui/widgets/OneShotTimer.h"

#include <QComboBox>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velmora::kds {

// A filter's drop-down: "Hamısı" (no choice) first, then the choices by name.
class DropdownChip : public QComboBox
{
    Q_OBJECT
public:
    DropdownChip(const QString &objectName, const QString &hint, QWidget *parent = nullptr);

    // Each choice as (id, name); `selected` none: "Hamısı".
    void present(const QList<QPair<QString, QString>> &choices,
                 const std::optional<QString> &selected);
    std::optional<QString> selected() const;

signals:
    void chosen(std::optional<QString> id);

private:
    bool m_updating = false;
};

// One product: its name (red when stopped at 0), its kitchen (else its
// category), its limit field and the button that clears the limit. What is
// typed is handed on 500 ms after the last key, or at once when flushed.
class ProductRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kEditPause{500};

    ProductRow(stoplist::StopProduct product, OneShotTimerFactory makeTimer,
               QWidget *parent = nullptr);

    const stoplist::StopProduct &product() const { return m_product; }
    // Shows `product`; its limit is written into the field when it differs.
    void setProduct(stoplist::StopProduct product);
    // Hands on an edit still waiting for its pause; true when there was one.
    bool flush();
    // The text of an edit still waiting, or none.
    std::optional<QString> pendingEdit() const;

    QLineEdit *limitField() const { return m_limit; }
    QToolButton *clearButton() const { return m_clear; }
    QLabel *nameLabel() const { return m_name; }
    bool showsStopped() const;

signals:
    void edited(const QString &productId, const QString &text);
    void clearPressed(const QString &productId);

private:
    void restyle();

    stoplist::StopProduct m_product;
    std::unique_ptr<OneShotTimer> m_timer;
    QLabel *m_name;
    QLabel *m_kitchen;
    QLineEdit *m_limit;
    QToolButton *m_clear;
};

// The categories as tiles in two columns; the selected one filled in the
// accent blue. Tapping the selected tile again clears the choice.
class RightCategoriesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RightCategoriesPanel(QWidget *parent = nullptr);

    void present(const QList<stoplist::Category> &categories,
                 const std::optional<QString> &selected);
    QList<QPushButton *> tiles() const { return m_tiles; }

signals:
    void chosen(std::optional<QString> id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;

    QGridLayout *m_grid;
    QList<QPushButton *> m_tiles;
    std::optional<QString> m_selected;
};

} // namespace velmora::kds
