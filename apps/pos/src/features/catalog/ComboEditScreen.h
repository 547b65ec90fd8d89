#pragma once

#include "CatalogEditorServices.h"
#include "CatalogEditorFrame.h"

#include "core/catalog/ComboEditorInput.h"
#include "core/database/tables/ComboCategories.h"
#include "core/database/tables/Combos.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class SellingScreenData;
class ComboCategoriesFeed;
class ComboChecklistModel;
class ComboRepository;
class ImagePickerTile;
class ProductsFeed;

// What the combo editor works with.
struct ComboEditorSources
{
    CatalogEditorSources catalog; // the picture upload and picker
    ComboRepository &combos;
    ComboCategoriesFeed &activeCategories;
    ProductsFeed &products; // the active products
    std::function<std::optional<QString>()> tenantId;
    // Opens the combo category editor for a new category.
    std::function<void(QWidget *context)> newCategory;
};

// The program's own, with the categories and products of `data`, writing
// through and picking pictures with `services`.
ComboEditorSources liveComboEditorSources(SellingScreenData &data,
                                          const CatalogEditorServices &services);

// The full-window page on which a manager makes, changes or deletes a combo:
// its group, picture, name, price, description and active flag on the left,
// the active products to tick as its components on the right. A component
// whose product is no longer on sale here stays ticked and is listed first,
// where it can be unticked. Saving writes the combo here (the server learns it
// in the background); Save is off while a picture uploads. Answers true after
// a save or delete, false for Cancel, nothing for the back button.
class ComboEditScreen : public QWidget
{
    Q_OBJECT
public:
    ComboEditScreen(velmora::uikit::AppDialog &dialog, ComboEditorSources sources,
                    std::optional<ComboEntity> combo, std::optional<QString> preselectedCategory,
                    QWidget *parent = nullptr);

    static velmora::uikit::AppDialog *show(QWidget *context, ComboEditorSources sources,
                                           std::optional<ComboEntity> combo,
                                           std::optional<QString> preselectedCategory,
                                           std::function<void(std::optional<bool>)> done = {});
    // Over the program's own sources, keeping `data` while it is open.
    static velmora::uikit::AppDialog *show(QWidget *context, SellingScreenData &data,
                                           const CatalogEditorServices &services,
                                           std::optional<ComboEntity> combo,
                                           std::optional<QString> preselectedCategory,
                                           std::function<void(std::optional<bool>)> done = {});

    const ComboSelection &selection() const { return m_selection; }
    std::optional<QString> categoryId() const { return m_categoryId; }
    QString errorText() const;
    bool saving() const { return m_saving; }
    ComboChecklistModel *checklist() const { return m_checklist; }
    QListView *productList() const { return m_list; }

    // Ticks or unticks a product as a tap on its row does.
    void toggle(const QString &productId, bool ticked);

private:
    QWidget *buildLeft();
    QWidget *buildRight();
    void refreshCategories();
    void refreshProducts();
    void refreshActive();
    void refreshBadge();
    void refreshActions();
    void setError(const QString &text);
    void setSaving(bool saving);
    void pickPicture();
    void save();
    void remove();

    velmora::uikit::AppDialog &m_dialog;
    ComboEditorSources m_sources;
    std::optional<ComboEntity> m_combo;
    std::optional<QString> m_categoryId;
    ComboSelection m_selection;
    bool m_active = true;
    bool m_saving = false;
    bool m_uploading = false;

    QToolButton *m_delete = nullptr;
    std::optional<velmora::uikit::LoadStates> m_categoryArea;
    velmora::uikit::DataLabel *m_categoryError = nullptr;
    QWidget *m_categoryNone = nullptr;
    QWidget *m_categoryPicker = nullptr;
    QComboBox *m_category = nullptr;
    ImagePickerTile *m_tile = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QPlainTextEdit *m_description = nullptr;
    velmora::uikit::RoundedPanel *m_activeCard = nullptr;
    QLabel *m_activeTitle = nullptr;
    QLabel *m_activeSubtitle = nullptr;
    velmora::uikit::ToggleSwitch *m_activeSwitch = nullptr;
    velmora::uikit::RoundedPanel *m_errorBox = nullptr;
    velmora::uikit::DataLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_badge = nullptr;
    std::optional<velmora::uikit::LoadStates> m_productArea;
    velmora::uikit::DataLabel *m_productError = nullptr;
    QWidget *m_productNone = nullptr;
    QListView *m_list = nullptr;
    ComboChecklistModel *m_checklist = nullptr;
};

} // namespace velmora::pos
