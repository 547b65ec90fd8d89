#pragma once

#include "CatalogEditorServices.h"
#include "CatalogEditorFrame.h"

#include "core/database/tables/ComboCategories.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace velmora::pos {

class SellingScreenData;
class ColorSwatch;
class ComboCategoryRepository;
class ImagePickerTile;

// What the combo category editor works with.
struct ComboCategoryEditorSources
{
    CatalogEditorSources catalog; // the picture upload and picker
    ComboCategoryRepository &categories;
    // The signed-in restaurant; none: nothing can be saved.
    std::function<std::optional<QString>()> tenantId;
};

// The program's own, with the categories of `data`, writing through and
// picking pictures with `services`.
ComboCategoryEditorSources liveComboCategoryEditorSources(SellingScreenData &data,
                                                          const CatalogEditorServices &services);

// Creates, changes or deletes a combo category; it lives on this terminal
// only, so every write is local and works offline. A delete is refused while
// a combo is in the category (counted again when the delete runs, so a combo
// saved meanwhile keeps its group). Answers true after a save or delete,
// false for close and cancel.
class ComboCategoryEditDialog : public CatalogEditorFrame
{
    Q_OBJECT
public:
    ComboCategoryEditDialog(velmora::uikit::AppDialog &dialog, ComboCategoryEditorSources sources,
                            std::optional<ComboCategoryEntity> category, QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window; a tap outside does not close it.
    static velmora::uikit::AppDialog *show(QWidget *context, ComboCategoryEditorSources sources,
                                           std::optional<ComboCategoryEntity> category,
                                           std::function<void(std::optional<bool>)> done = {});
    // Over the program's own sources, keeping `data` while it is open.
    static velmora::uikit::AppDialog *show(QWidget *context, SellingScreenData &data,
                                           const CatalogEditorServices &services,
                                           std::optional<ComboCategoryEntity> category,
                                           std::function<void(std::optional<bool>)> done = {});

    static const QStringList &swatchColors();

    QString chosenColor() const { return m_color; }
    ImagePickerTile *imageTile() const { return m_tile; }

protected:
    void save() override;
    void remove() override;

private:
    void chooseColor(const QString &color);
    void showActive();
    void deleteConfirmed();
    void showCannotDelete(int combos);

    ComboCategoryEditorSources m_comboSources;
    std::optional<ComboCategoryEntity> m_category;
    QString m_color;
    bool m_active = true;
    ImagePickerTile *m_tile = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_sort = nullptr;
    QPlainTextEdit *m_description = nullptr;
    velmora::uikit::ToggleSwitch *m_activeSwitch = nullptr;
    QLabel *m_activeTitle = nullptr;
    QList<ColorSwatch *> m_swatches;
};

} // namespace velmora::pos
