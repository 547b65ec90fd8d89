#pragma once

#include "CatalogEditorFrame.h"

#include "core/catalog/CatalogRepository.h"
#include "core/database/tables/Categories.h"

#include <QList>
#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace velmora::pos {

class ColorSwatch;
class ImagePickerTile;

// Creates, changes or deletes one menu category on the server: name, colour,
// picture, VAT rate, sort position and description. The badge, the picture
// tile and the swatches show the chosen colour at once. Answers true after a
// save or delete the server took, false for close and cancel.
class CategoryEditDialog : public CatalogEditorFrame
{
    Q_OBJECT
public:
    CategoryEditDialog(velmora::uikit::AppDialog &dialog, CatalogEditorSources sources,
                       std::optional<CategoryEntity> category, QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window; a tap outside does not close it.
    static velmora::uikit::AppDialog *show(QWidget *context, CatalogEditorSources sources,
                                           std::optional<CategoryEntity> category,
                                           std::function<void(std::optional<bool>)> done = {});

    QString chosenColor() const { return m_color; }
    ImagePickerTile *imageTile() const { return m_tile; }

protected:
    void save() override;
    void remove() override;

private:
    void chooseColor(const QString &color);

    std::optional<CategoryEntity> m_category;
    // One key for every try of the same create, so a retry after a lost
    // answer makes no second category; a changed form is another create.
    QString m_createKey;
    std::optional<CategoryForm> m_createKeyForm;
    QString m_color;
    ImagePickerTile *m_tile = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_vat = nullptr;
    QLineEdit *m_sort = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QList<ColorSwatch *> m_swatches;
};

} // namespace velmora::pos
