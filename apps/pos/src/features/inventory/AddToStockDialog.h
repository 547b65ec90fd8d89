#pragma once

#include "InventorySources.h"

#include <QWidget>

#include <functional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QPushButton;
class QLineEdit;
class QVBoxLayout;

namespace velmora::pos {

// Puts a menu product under stock tracking: the untracked products of the
// menu, searched by name or SKU, and for the one picked a small dialog asking
// its unit and threshold; then tracking goes on at the server. Closes with
// true once a product is tracked.
class AddToStockDialog : public QWidget
{
    Q_OBJECT
public:
    static velmora::uikit::AppDialog *show(QWidget *context, const InventorySources &sources,
                                           std::function<void(bool added)> closed);

    AddToStockDialog(velmora::uikit::AppDialog &dialog, const InventorySources &sources,
                     QWidget *parent = nullptr);

    void setSearch(const QString &text);
    const QList<StockMenuProduct> &shown() const { return m_shown; }
    bool loading() const { return m_loading; }
    void select(const StockMenuProduct &product);

    static QList<StockMenuProduct> matching(const QList<StockMenuProduct> &all,
                                            const QString &text);

private:
    void showRows();
    void track(const StockMenuProduct &product, QString unit, StockQuantity reorderPoint);

    velmora::uikit::AppDialog &m_dialog;
    InventorySources m_sources;
    bool m_loading = true;
    QString m_error;
    QList<StockMenuProduct> m_all;
    QList<StockMenuProduct> m_shown;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// The unit and threshold for a product put under tracking; answers none when
// cancelled.
struct StockSetupResult
{
    QString unit;
    StockQuantity reorderPoint;
};

class StockSetupDialog : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &units();
    static velmora::uikit::AppDialog *
    show(QWidget *context, const QString &productName,
         std::function<void(std::optional<StockSetupResult>)> answered);

    StockSetupDialog(velmora::uikit::AppDialog &dialog, const QString &productName,
                     QWidget *parent = nullptr);

    void chooseUnit(const QString &unit);
    QString unit() const { return m_unit; }
    void confirm();

private:
    velmora::uikit::AppDialog &m_dialog;
    QString m_unit;
    QLineEdit *m_threshold = nullptr;
    QList<class QPushButton *> m_chips;
};

} // namespace velmora::pos
