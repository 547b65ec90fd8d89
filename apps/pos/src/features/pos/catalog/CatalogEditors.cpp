/*
 * Keeps the program-wide pointer behind CatalogEditors::instance(), which falls back to a
 * do-nothing object, so callers need no null check.
 */
#include "CatalogEditors.h"

namespace {

class NoCatalogEditors final : public CatalogEditors
{
public:
    void addNew(QWidget *) override { }
    void editProduct(QWidget *, std::optional<ProductEntity>) override { }
    void editCategory(QWidget *, std::optional<CategoryEntity>) override { }
    void editComboCategory(QWidget *, std::optional<ComboCategoryEntity>) override { }
    void editCombo(QWidget *, ComboEntity) override { }
};

NoCatalogEditors g_standIn;
CatalogEditors *g_installed = nullptr;

} // namespace

CatalogEditors &CatalogEditors::instance()
{
    return g_installed ? *g_installed : g_standIn;
}

// Stores the bare pointer, so the caller must install another or nullptr before destroying its
// editors.
void CatalogEditors::install(CatalogEditors *editors)
{
    g_installed = editors;
}
