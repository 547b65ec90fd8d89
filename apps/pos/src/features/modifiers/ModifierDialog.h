#pragma once

#include "ModifierInput.h"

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
class FlowLayout;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace velmora::pos {

class CategoriesFeed;
class ModifierProductsModel;
class ProductsFeed;

// The local lists a modifier's links are chosen from.
struct ModifierChoiceSources
{
    CategoriesFeed &categories; // active, in their sort order
    ProductsFeed &products;     // active, by name
};

// How the dialog opens: for a new modifier or an edit, with the fields to
// show and an error line (a failed save opens it again with both).
struct ModifierDialogStart
{
    bool isNew = true;
    ModifierInput input;
    QString error;
};

// The modifier's fields and where it shows: chips for the categories and a
// searchable product list. Both lists follow the local tables while the
// dialog is open; a chosen id missing from them stays chosen and is sent
// back. Save checks the input and closes with it only when it can be sent;
// otherwise the reason shows at the top and the dialog stays.
class ModifierDialog : public QWidget
{
    Q_OBJECT
public:
    ModifierDialog(velmora::uikit::AppDialog &dialog, ModifierChoiceSources sources,
                   ModifierDialogStart start,
                   std::function<void(ModifierInput, ModifierForm)> accepted,
                   QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window; `saved` runs with what was
    // entered when Save closed it (never on cancel or a tap outside).
    static velmora::uikit::AppDialog *show(QWidget *context, ModifierChoiceSources sources,
                                           ModifierDialogStart start,
                                           std::function<void(ModifierInput, ModifierForm)> saved);

    ModifierInput input() const;

private:
    QWidget *buildTargets(QWidget *parent);
    void showCategories();
    void showProducts();
    void showChosenCount();
    void submit();

    velmora::uikit::AppDialog &m_dialog;
    ModifierChoiceSources m_sources;
    bool m_isNew;
    QStringList m_categoryIds;
    std::function<void(ModifierInput, ModifierForm)> m_accepted;

    velmora::uikit::DataLabel *m_error = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_description = nullptr;
    velmora::uikit::DataLabel *m_descriptionCount = nullptr;
    QWidget *m_chips = nullptr;
    velmora::uikit::FlowLayout *m_chipsLayout = nullptr;
    velmora::uikit::DataLabel *m_noCategories = nullptr;
    velmora::uikit::DataLabel *m_chosenCount = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    ModifierProductsModel *m_model = nullptr;
    QListView *m_productList = nullptr;
    velmora::uikit::DataLabel *m_noProducts = nullptr;
    velmora::uikit::ToggleSwitch *m_active = nullptr;
};

} // namespace velmora::pos
