#pragma once

#include "ModifierInput.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppDialog;
class CategoriesFeed;
class DataLabel;
class FlowLayout;
class ModifierProductsModel;
class ProductsFeed;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class ToggleSwitch;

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
    ModifierDialog(AppDialog &dialog, ModifierChoiceSources sources, ModifierDialogStart start,
                   std::function<void(ModifierInput, ModifierForm)> accepted,
                   QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window; `saved` runs with what was
    // entered when Save closed it (never on cancel or a tap outside).
    static AppDialog *show(QWidget *context, ModifierChoiceSources sources,
                           ModifierDialogStart start,
                           std::function<void(ModifierInput, ModifierForm)> saved);

    ModifierInput input() const;

private:
    QWidget *buildTargets(QWidget *parent);
    void showCategories();
    void showProducts();
    void showChosenCount();
    void submit();

    AppDialog &m_dialog;
    ModifierChoiceSources m_sources;
    bool m_isNew;
    QStringList m_categoryIds;
    std::function<void(ModifierInput, ModifierForm)> m_accepted;

    DataLabel *m_error = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_description = nullptr;
    DataLabel *m_descriptionCount = nullptr;
    QWidget *m_chips = nullptr;
    FlowLayout *m_chipsLayout = nullptr;
    DataLabel *m_noCategories = nullptr;
    DataLabel *m_chosenCount = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clearSearch = nullptr;
    ModifierProductsModel *m_model = nullptr;
    QListView *m_productList = nullptr;
    DataLabel *m_noProducts = nullptr;
    ToggleSwitch *m_active = nullptr;
};
