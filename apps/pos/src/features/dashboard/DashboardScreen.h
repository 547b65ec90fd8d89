#pragma once

#include "ModuleCard.h"
#include "features/dashboard/KdsProgram.h"

#include "core/database/tables/Customers.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::platform {
class Translations;
}

class QScrollArea;
class QScrollBar;

namespace velmora::pos {

class CartNotifier;
class SellingScreenData;
class DashboardHeader;
class CustomerPickerInterface;
class AppRouter;
class AuthService;
class DashboardInputs;
class LowStockListInterface;

// What the launcher does beyond showing itself; the program's own actions by
// default, replaced in tests.
struct DashboardActions
{
    // Opens a location on top of the launcher (the router's push).
    std::function<void(const QString &location)> push;
    // The kitchen display program file and how a program is started.
    std::function<QString()> kdsProgramPath;
    KdsProgram::Starter startProgram;
    // The customer picker over the given page; none when it was closed without
    // a choice or failed. Never fails.
    std::function<QCoro::Task<std::optional<CustomerEntity>>(QWidget *page)> pickCustomer;
    // Makes the row the customer of the cart being built.
    std::function<void(const CustomerEntity &customer)> setCartCustomer;

    // Picks through `customerPicker`, which must outlive the actions, into
    // `cart`, which the page holding the actions keeps; opens through `router`.
    static DashboardActions live(CustomerPickerInterface &customerPicker, CartNotifier &cart,
                                 AppRouter &router);
};

// The home launcher: a page of large module cards that open the main areas of
// the terminal. It holds no data of its own; it is rebuilt from the session,
// the texts, the open orders and the low-stock list whenever one changes.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    // Wired to the program's services and the open orders of `data`; the
    // low-stock count and the customer picker are the module's; the signed-in
    // member comes from `auth`, the cards open through `router`. All outlive
    // the screen.
    DashboardScreen(SellingScreenData &data, LowStockListInterface &lowStock,
                    CustomerPickerInterface &customerPicker, AuthService &auth, AppRouter &router,
                    QWidget *parent = nullptr);
    // `inputs` (not null) becomes a child of the screen.
    DashboardScreen(DashboardInputs *inputs, DashboardActions actions, QWidget *parent = nullptr);

    // Grid columns for the width available to the page, and the cards' width
    // to height ratio at that column count.
    static int columnsFor(qreal width);
    static qreal cardAspectFor(int columns);

    // The cards shown, in order.
    QList<ModuleCard *> cards() const { return m_cards; }
    DashboardHeader *header() const { return m_header; }
    int columnCount() const { return m_columns; }

    // Starts the kitchen display program; a toast on success, else the dialog
    // saying that it is not installed.
    void openKds();
    // Picks a customer for the cart and then opens the selling screen; a
    // choice that arrives after the launcher went away is dropped.
    void openCustomers();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Page;
    friend class Page;

    void rebuild();
    QList<ModuleCard::Module> modules(const velmora::platform::Translations &t, bool isManager,
                                      bool isAdministrator);
    void layoutPage();
    void showKdsNotInstalled(const velmora::platform::Translations &t);

    DashboardInputs *m_inputs;
    DashboardActions m_actions;
    QScrollArea *m_scroll = nullptr;
    QScrollBar *m_overlayBar = nullptr;
    Page *m_page = nullptr;
    DashboardHeader *m_header = nullptr;
    QList<ModuleCard *> m_cards;
    int m_columns = 0;
};

} // namespace velmora::pos
