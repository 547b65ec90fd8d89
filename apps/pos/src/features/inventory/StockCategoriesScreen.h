#pragma once

#include "InventorySources.h"

#include "core/inventory/InventoryService.h"
#include "uikit/LoadStates.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class PullToReload;
}

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

// The stock categories ("/settings/inventory/categories"): created, changed in
// their edit dialog and deleted after a confirmation that says how many items
// become uncategorised. The list is read again whenever the dialog closes.
class StockCategoriesScreen : public QWidget
{
    Q_OBJECT
public:
    static const QStringList &iconChoices();
    static const QStringList &colourChoices();
    // A stored colour as shown: "#" dropped, six hexadecimal digits; else none.
    static std::optional<QColor> parsedColour(const QString &stored);

    explicit StockCategoriesScreen(InventorySources sources, QWidget *parent = nullptr);

    void openEditor(std::optional<StockCategory> category);
    void confirmDelete(const StockCategory &category);
    // The confirmation's text for a category.
    static QString deleteQuestion(const StockCategory &category);

private:
    void showState();
    void remove(const StockCategory &category);

    InventorySources m_sources;
    std::shared_ptr<StockCategoriesHolder> m_categories;
    std::optional<velmora::uikit::LoadStates> m_pages;
    QWidget *m_error = nullptr;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_listPage = nullptr;
    velmora::uikit::PullToReload *m_pull = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// Creates or changes one stock category: name, description, one of the icons
// and one of the colours (a stored one not among them is kept until another is
// chosen). A create carries a key kept while what is sent stays the same.
class StockCategoryEditDialog : public QWidget
{
    Q_OBJECT
public:
    StockCategoryEditDialog(velmora::uikit::AppDialog &dialog, const InventorySources &sources,
                            std::optional<StockCategory> category, QWidget *parent = nullptr);

    void chooseIcon(const QString &icon);
    void chooseColour(const QString &colour);
    StockCategoryForm form() const;
    void save();

private:
    void showChoices();

    velmora::uikit::AppDialog &m_dialog;
    InventorySources m_sources;
    std::optional<StockCategory> m_category;
    QString m_icon;
    QString m_colour;
    bool m_saving = false;
    QString m_key;
    QByteArray m_keyBody;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_description = nullptr;
    QList<QPushButton *> m_iconButtons;
    QList<QPushButton *> m_colourButtons;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos
