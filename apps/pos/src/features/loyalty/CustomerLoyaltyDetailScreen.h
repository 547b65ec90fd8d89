#pragma once

#include "core/loyalty/LoyaltyRecords.h"
#include "uikit/LoadStates.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velmora::pos {

class LoyaltyConfigNotifier;
class LoyaltyRepository;
class NfcEnrollmentStore;
class UsbCardReaderService;

// The customer's loyalty card on this terminal: the card that opens the
// account, linked by a read on the USB reader. A change links the new card
// and drops the customer's others in one write; a deletion drops them all, so
// a lost card never opens the account again.
class LoyaltyCardSection : public QWidget
{
    Q_OBJECT
public:
    LoyaltyCardSection(QString customerId, NfcEnrollmentStore &cards,
                       UsbCardReaderService &cardReader, QWidget *parent = nullptr);

    std::optional<QString> linkedCard() const { return m_linked; }

private:
    void readLinks();
    void rebuild();
    void link();
    void unlink();
    void showMessage(const QString &text, bool isError);

    QString m_customerId;
    NfcEnrollmentStore &m_cards;
    UsbCardReaderService &m_cardReader;
    bool m_loading = true;
    bool m_busy = false;
    std::optional<QString> m_linked;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
};

// What the detail reads and writes.
struct CustomerLoyaltyDetailSources
{
    LoyaltyRepository &repository;
    // The programme's settings: the history waits for them, and shows their
    // failure instead of points worked out with a rate that may be wrong.
    LoyaltyConfigNotifier &config;
    NfcEnrollmentStore &cards;
    // The USB reader a card to link is read on.
    UsbCardReaderService &cardReader;
    std::function<void()> back;
};

// One loyalty customer: the head with points, tier, visits and spending, the
// card section, and the points each paid order earned, newest first, at the
// terminal's local time.
class CustomerLoyaltyDetailScreen : public QWidget
{
    Q_OBJECT
public:
    CustomerLoyaltyDetailScreen(LoyaltyCustomer customer, CustomerLoyaltyDetailSources sources,
                                QWidget *parent = nullptr);

private:
    void refresh();
    void loadHistoryWhenConfigured();
    void showHistory();

    LoyaltyCustomer m_customer;
    CustomerLoyaltyDetailSources m_sources;
    bool m_loading = true;
    QList<LoyaltyHistoryEntry> m_entries;
    std::optional<QString> m_error;
    bool m_waitingForConfig = false;
    QLabel *m_rateLine = nullptr;
    std::optional<velmora::uikit::LoadStates> m_historyPages;
    QWidget *m_errorCard = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
};

} // namespace velmora::pos
