#pragma once

#include "core/stoplist/StopListRecords.h"
#include "ui/widgets/OneShotTimer.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace velmora::kds {

class DropdownChip;
class ProductRow;
class RightCategoriesPanel;
class Spinner;
class StopListService;

// The left panel: the search, the two filters, the column headings and the
// list area (a spinner, the error, "nothing found" or the rows).
class LeftPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LeftPanel(QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    DropdownChip *categories() const { return m_categories; }
    DropdownChip *kitchens() const { return m_kitchens; }
    QStackedWidget *area() const { return m_area; }
    Spinner *spinner() const { return m_spinner; }
    QLabel *message() const { return m_message; }
    QWidget *rowsPage() const { return m_rowsPage; }
    QVBoxLayout *rows() const { return m_rows; }

private:
    QLineEdit *m_search;
    DropdownChip *m_categories;
    DropdownChip *m_kitchens;
    QStackedWidget *m_area;
    Spinner *m_spinner;
    QLabel *m_message;
    QWidget *m_rowsPage;
    QVBoxLayout *m_rows;
};

// The kitchen's stop limits: the products the server's stop list gives,
// narrowed by a search, a category and a kitchen, each with its limit to type
// or clear. The work is the long-lived StopListService's; the screen shows
// its answers and drops those that come after it is gone. An edit still
// waiting for its pause is sent when the screen closes or a reload replaces
// its row.
class StopListScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchPause{400};
    // From this width the categories show as tiles beside the list.
    static constexpr int kTilesFromWidth = 900;

    struct Deps
    {
        StopListService &service;
        std::function<void()> back = [] {};
        // The rows' and the search's pauses; empty: the event loop's timers.
        OneShotTimerFactory makeTimer = {};
    };

    explicit StopListScreen(Deps deps, QWidget *parent = nullptr);
    ~StopListScreen() override;

    LeftPanel *leftPanel() const { return m_left; }
    RightCategoriesPanel *categoriesPanel() const { return m_right; }
    QList<ProductRow *> rows() const { return m_rowWidgets; }
    ProductRow *rowOf(const QString &productId) const;
    const QList<stoplist::StopProduct> &products() const { return m_products; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_error; }
    QWidget *refreshButton() const { return m_refresh; }
    QWidget *backButton() const { return m_back; }

    // Runs a load with the search, category and kitchen chosen now.
    void reload();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadChoices();
    void showProducts(const QList<stoplist::StopProduct> &products);
    void showArea();
    void presentCategories();
    void chooseCategory(std::optional<QString> id);
    void onEdited(const QString &productId, const QString &text);
    void updateLimit(const QString &productId, std::optional<qint64> limit);
    void showLimit(const QString &productId, std::optional<qint64> limit);
    void layoutPanels();

    Deps m_deps;
    std::unique_ptr<OneShotTimer> m_searchTimer;
    LeftPanel *m_left;
    QWidget *m_divider;
    RightCategoriesPanel *m_right;
    QWidget *m_refresh;
    QWidget *m_back;
    QList<stoplist::StopProduct> m_products;
    QList<stoplist::Category> m_categories;
    QList<stoplist::Kitchen> m_kitchens;
    QList<ProductRow *> m_rowWidgets;
    std::optional<QString> m_categoryId;
    std::optional<QString> m_kitchenId;
    std::optional<QString> m_error;
    bool m_loading = true;
};

} // namespace velmora::kds
