/*
 * Opens the dialogs in which catalog entries are created and changed. addNew() asks for the kind
 * first and then goes through the same methods as an edit, with std::nullopt in place of an entry.
 */
#include "LiveCatalogEditors.h"

#include "AddChoiceModal.h"
#include "CategoryEditDialog.h"
#include "ComboCategoryEditDialog.h"
#include "ComboEditScreen.h"
#include "ProductEditDialog.h"

#include <QPointer>

LiveCatalogEditors::LiveCatalogEditors(std::function<void(const QString &)> push)
    : m_push(std::move(push))
{
}

void LiveCatalogEditors::addNew(QWidget *context)
{
    // The answer arrives later through a callback, and by then the calling widget may have been
    // destroyed. QPointer turns null in that case and nothing opens. `this` is captured as a plain
    // pointer, so the editors must outlive the choice.
    QPointer<QWidget> guard(context);
    AddChoiceModal::show(context, [this, guard](std::optional<AddChoice> choice) {
        if (!choice || !guard)
            return;
        switch (*choice) {
        case AddChoice::product: editProduct(guard, std::nullopt); break;
        case AddChoice::category: editCategory(guard, std::nullopt); break;
        case AddChoice::combo:
            if (m_push)
                m_push(QStringLiteral("/catalog/combos"));
            break;
        }
    });
}

void LiveCatalogEditors::editProduct(QWidget *context, std::optional<ProductEntity> product)
{
    ProductEditDialog::show(context, liveCatalogEditorSources(), std::move(product));
}

void LiveCatalogEditors::editCategory(QWidget *context, std::optional<CategoryEntity> category)
{
    CategoryEditDialog::show(context, liveCatalogEditorSources(), std::move(category));
}

void LiveCatalogEditors::editComboCategory(QWidget *context,
                                           std::optional<ComboCategoryEntity> comboCategory)
{
    ComboCategoryEditDialog::show(context, std::move(comboCategory));
}

void LiveCatalogEditors::editCombo(QWidget *context, ComboEntity combo)
{
    ComboEditScreen::show(context, std::move(combo), std::nullopt);
}
