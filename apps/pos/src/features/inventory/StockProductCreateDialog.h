#pragma once

#include "InventorySources.h"

#include "core/inventory/InventoryService.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora::uikit {
class AppDialog;
}

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

// Creates a stock-only product (a raw material the menu never shows): a name,
// an optional stock category, a unit, and optionally the opening stock, the
// threshold, the unit price and a SKU. The create carries a key kept for
// this dialog while what is sent stays the same, so a save repeated after a
// lost answer makes one product. Closes with true once created.
class StockProductCreateDialog : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &units();
    static velmora::uikit::AppDialog *show(QWidget *context, const InventorySources &sources,
                                           std::function<void(bool created)> closed);

    StockProductCreateDialog(velmora::uikit::AppDialog &dialog, const InventorySources &sources,
                             QWidget *parent = nullptr);

    // The form as it would be sent now.
    StockProductForm form() const;
    void save();
    bool saving() const { return m_saving; }

private:
    void showCategories();
    void setSaving(bool saving);

    velmora::uikit::AppDialog &m_dialog;
    InventorySources m_sources;
    std::shared_ptr<StockCategoriesHolder> m_categories;
    bool m_saving = false;
    QString m_key;
    QByteArray m_keyBody;
    QLineEdit *m_name = nullptr;
    QWidget *m_categoryBox = nullptr;
    QVBoxLayout *m_categoryLayout = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_unit = nullptr;
    QLineEdit *m_initial = nullptr;
    QLineEdit *m_threshold = nullptr;
    QLineEdit *m_cost = nullptr;
    QLineEdit *m_sku = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos
