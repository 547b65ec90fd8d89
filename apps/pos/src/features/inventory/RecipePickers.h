#pragma once

#include "RecipeRows.h"

#include "core/database/tables/Products.h"
#include "core/inventory/StockRecords.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QLineEdit;
class QListView;

namespace velmora::pos {

// A bottom sheet, 70% of the window high, that offers rows under a heading and
// a search over their titles, and closes with the row picked (none when it is
// dismissed). The search has the focus when it opens.
class RecipePickerDialog : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        QString name; // object name, for tests
        QString heading;
        QString headingIcon;
        QString rowIcon;
        QString searchHint;
        QString nothingOffered; // shown when no row was offered at all
    };
    using Answer = std::shared_ptr<std::optional<int>>;

    static void open(QWidget *context, Look look, QList<IconRow> rows,
                     std::function<void(std::optional<int> picked)> done);

    RecipePickerDialog(velmora::uikit::AppDialog &dialog, const Look &look, QList<IconRow> rows,
                       Answer answer, QWidget *parent = nullptr);

    void setSearch(const QString &text);
    // The titles shown now, top to bottom.
    QStringList shownTitles() const;
    // The note shown in place of an empty list ("Tapılmadı"), or empty.
    QString note() const;
    // Closes the sheet with the shown row at `shownRow`.
    void pickShown(int shownRow);

private:
    void showNote();

    velmora::uikit::AppDialog &m_dialog;
    Answer m_answer;
    QString m_nothingOffered;
    IconRowsModel *m_model = nullptr;
    TitleSearchModel *m_search = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QListView *m_view = nullptr;
    velmora::uikit::DataLabel *m_note = nullptr;
};

// The sold products a new recipe may be made for.
namespace ProductPicker {
void open(QWidget *context, QList<ProductEntity> offered,
          std::function<void(std::optional<ProductEntity>)> done);
}

// The stock items a recipe line may take, each with its stock.
namespace IngredientPicker {
void open(QWidget *context, QList<StockItem> offered,
          std::function<void(std::optional<StockItem>)> done);
}

} // namespace velmora::pos
