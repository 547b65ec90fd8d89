#pragma once

#include "CatalogEditors.h"

#include <QString>

#include <functional>

// The catalog editors the selling screen opens: the add choice, the product
// and category dialogs; a combo is made on the combos list ("/catalog/combos").
// The combo editors are not among them yet and open nothing.
class LiveCatalogEditors final : public CatalogEditors
{
public:
    // `push` opens a route over the current screen.
    explicit LiveCatalogEditors(std::function<void(const QString &)> push);

    void addNew(QWidget *context) override;
    void editProduct(QWidget *context, std::optional<ProductEntity> product) override;
    void editCategory(QWidget *context, std::optional<CategoryEntity> category) override;
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity>) override { }
    void editCombo(QWidget *, ComboEntity) override { }

private:
    std::function<void(const QString &)> m_push;
};
