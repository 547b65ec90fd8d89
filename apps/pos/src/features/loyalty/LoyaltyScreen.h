#pragma once

#include "uikit/LoadStates.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedLayout;

namespace velmora::pos {

class LoyaltyConfigNotifier;
class LoyaltyCustomerModel;
class LoyaltyCustomersNotifier;
class LoyaltyRepository;
class NfcEnrollmentStore;
class UsbCardReaderService;

// What the loyalty programme screen reads and opens.
struct LoyaltyScreenSources
{
    LoyaltyConfigNotifier &config;
    // The customers of a search text (kept per text by the program).
    std::function<std::shared_ptr<LoyaltyCustomersNotifier>(const QString &search)> customers;
    LoyaltyRepository &repository;
    NfcEnrollmentStore &cards;
    // The USB reader a customer's card is read on.
    UsbCardReaderService &cardReader;
    // The web console's loyalty page (https only); none: the button does nothing.
    std::optional<QUrl> consoleUrl;
    // Hands an address to the system's browser; false when it cannot.
    std::function<bool(const QUrl &)> openUrl;
    std::function<void()> back;
};

// The loyalty programme, read only: its settings with the four tiers, and the
// searchable list of its customers. A customer opens its detail over the list;
// the console button opens the web console, where the programme is changed.
class LoyaltyScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoyaltyScreen(LoyaltyScreenSources sources, QWidget *parent = nullptr);
    ~LoyaltyScreen() override;

    // The search text as the screen holds it (trimmed).
    const QString &search() const { return m_search; }

private:
    QWidget *buildConfigCard(QWidget *parent);
    void showConfig();
    void setSearch(const QString &typed);
    void showCustomers();
    void refresh();
    void openCustomer(int row);
    void closeDetail();

    LoyaltyScreenSources m_sources;
    QString m_search;
    std::shared_ptr<LoyaltyCustomersNotifier> m_customers;
    QMetaObject::Connection m_customersWatch;

    QStackedLayout *m_screens = nullptr; // the list, and a detail over it
    QWidget *m_listPage = nullptr;
    QWidget *m_detail = nullptr;
    std::optional<velmora::uikit::LoadStates> m_configPages;
    QWidget *m_configError = nullptr;
    QWidget *m_configCard = nullptr;
    QLineEdit *m_searchField = nullptr;
    std::optional<velmora::uikit::LoadStates> m_customerPages;
    QWidget *m_customersError = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyText = nullptr;
    QListView *m_list = nullptr;
    LoyaltyCustomerModel *m_model = nullptr;
};

} // namespace velmora::pos
