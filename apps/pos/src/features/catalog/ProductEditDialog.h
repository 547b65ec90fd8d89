#pragma once

#include "CatalogEditorFrame.h"

#include "core/catalog/CatalogRepository.h"
#include "core/database/tables/Products.h"

#include <QString>

namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace velmora::pos {

class ImagePickerTile;

// Creates, changes or deletes one menu product on the server: name, price,
// VAT rate, category, unit, stock tracking, description and picture. The
// category list follows the active local categories while the dialog is
// open; a product whose category is not among them shows "Uncategorized" and
// keeps its category unless another entry is chosen. Answers true after a
// save or delete the server took, false for close and cancel.
class ProductEditDialog : public CatalogEditorFrame
{
    Q_OBJECT
public:
    ProductEditDialog(velmora::uikit::AppDialog &dialog, CatalogEditorSources sources,
                      std::optional<ProductEntity> product, QWidget *parent = nullptr);

    static velmora::uikit::AppDialog *show(QWidget *context, CatalogEditorSources sources,
                                           std::optional<ProductEntity> product,
                                           std::function<void(std::optional<bool>)> done = {});

    QComboBox *categoryBox() const { return m_categoryBox; }
    ImagePickerTile *imageTile() const { return m_tile; }

protected:
    void save() override;
    void remove() override;

private:
    void refreshCategories();
    void refreshStockSwitch();

    std::optional<ProductEntity> m_product;
    // One key for every try of the same create, so a retry after a lost answer
    // makes no second product; a changed form is another create.
    QString m_createKey;
    std::optional<ProductForm> m_createKeyForm;
    std::optional<QString> m_categoryId;
    ImagePickerTile *m_tile = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_vat = nullptr;
    QComboBox *m_categoryBox = nullptr;
    QProgressBar *m_categoriesLoading = nullptr;
    velmora::uikit::DataLabel *m_categoriesError = nullptr;
    QLineEdit *m_unit = nullptr;
    QLabel *m_stockIcon = nullptr;
    velmora::uikit::DataLabel *m_stockSubtitle = nullptr;
    velmora::uikit::ToggleSwitch *m_trackStock = nullptr;
    QPlainTextEdit *m_description = nullptr;
};

} // namespace velmora::pos
