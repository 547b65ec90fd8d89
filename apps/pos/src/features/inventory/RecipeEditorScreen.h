#pragma once

#include "core/inventory/RecipeRecords.h"
#include "core/inventory/StockRecords.h"
#include "platform/result/Result.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmora::pos {

class RecipeService;

struct RecipeEditorSources
{
    RecipeService &recipes;
    // Every stock item, as the server lists them.
    std::function<QCoro::Task<velmora::platform::Result<QList<StockItem>>>()> listStock;
    // A fresh key for a create.
    std::function<QString()> newIdempotencyKey;
};

// One line being edited: the stock item, the unit the line was stored with
// (or the picked item's) and the quantity as typed.
struct IngRow
{
    QString stockId;
    std::optional<QString> unit;
    QString quantity;
};

// Makes or changes the recipe of one sold product: the yield, the stock items
// it takes and how much of each, a note, and the cost of one piece from the
// items' costs. Deletes an existing recipe after a question. Opened by the
// recipe list over the whole window; closes with true after a save or a
// delete, with none when left by its back arrow (a save still running then
// finishes unseen). A new recipe is created under one key for the editor's
// life, so a save repeated after a lost answer gives the recipe first made.
class RecipeEditorScreen : public QWidget
{
    Q_OBJECT
public:
    static velmora::uikit::AppDialog *open(QWidget *context, const RecipeEditorSources &sources,
                                           const QString &productId, const QString &productName,
                                           std::optional<Recipe> recipe,
                                           std::function<void(bool changed)> closed);

    RecipeEditorScreen(velmora::uikit::AppDialog &dialog, const RecipeEditorSources &sources,
                       QString productId, QString productName, std::optional<Recipe> recipe,
                       QWidget *parent = nullptr);

    // A number as typed: blanks trimmed, "," as ".", anything unreadable 0.
    static StockQuantity parse(const QString &text);
    // The text a failed save or delete shows after its prefix.
    static QString friendly(const velmora::platform::Failure &failure);

    void loadStock();
    // Adds a line (none) or changes the item of the line at `replaceIndex`.
    void pickIngredient(std::optional<int> replaceIndex = std::nullopt);
    void save();
    void confirmDelete();

    // The cost of one piece: the lines' amounts over the yield (1 when the
    // yield is not above 0).
    double maya() const;
    const QList<IngRow> &rows() const { return m_rows; }

private:
    const StockItem *stockById(const QString &id) const;
    QString ingredientName(const IngRow &row) const;
    QString ingredientUnit(const IngRow &row) const;
    double ingredientCost(const IngRow &row) const;
    double lineAmount(const IngRow &row) const;
    // The line's stored unit when it is no longer its item's.
    std::optional<QString> staleUnit(const IngRow &row) const;

    QWidget *buildForm();
    QWidget *buildStockError();
    void buildRows();
    void showCosts();
    void showPage();
    void setSaving(bool saving);
    void snack(const QString &text, bool success = false);
    void finished(bool ok, const QString &doneText, const velmora::platform::Failure &failure,
                  const QString &failedPrefix);
    void remove();

    velmora::uikit::AppDialog &m_dialog;
    RecipeEditorSources m_sources;
    QString m_productId;
    QString m_productName;
    std::optional<Recipe> m_recipe;
    QString m_key;
    QList<IngRow> m_rows;
    QList<StockItem> m_stock;
    bool m_loading = true;
    std::optional<QString> m_error;
    bool m_saving = false;
    bool m_gone = false;

    std::optional<velmora::uikit::LoadStates> m_pages;
    QWidget *m_errorPage = nullptr;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QWidget *m_formPage = nullptr;
    QLineEdit *m_yield = nullptr;
    QLineEdit *m_notes = nullptr;
    velmora::uikit::DataLabel *m_count = nullptr;
    QVBoxLayout *m_rowCards = nullptr;
    QList<velmora::uikit::DataLabel *> m_rowDetails;
    velmora::uikit::DataLabel *m_mayaText = nullptr;
    QWidget *m_bottom = nullptr;
    QPushButton *m_save = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace velmora::pos
