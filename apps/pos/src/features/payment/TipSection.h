#pragma once

#include "core/staff/StaffRepository.h"
#include "features/payment/TipModel.h"

#include <QCoroTask>

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

class PayChip;

// The payment dialog's tips: on/off, a percent of the bill (chips or a whole
// custom percent) or a manual amount, and who receives them. Reports the
// shares every time something they depend on changes.
class TipSection : public QWidget
{
    Q_OBJECT
public:
    using StaffList = std::function<QCoro::Task<QList<StaffMember>>()>;
    using SharesReported = std::function<void(const QList<velmora::orders::TipSplit> &)>;

    TipSection(StaffList staffList, SharesReported reported, QWidget *parent = nullptr);

    // The dialog's inputs, given on every rebuild: the base of percent tips,
    // the chosen payment method and the default recipient.
    void setInputs(double baseAmount, const QString &paymentMethod,
                   const std::optional<QString> &defaultId,
                   const std::optional<QString> &defaultName);

    const TipModel &model() const { return m_model; }
    // The recipient picker over the staff list (also the "change" button).
    void openSplitPicker();

private:
    void report();
    void refresh();

    StaffList m_staffList;
    SharesReported m_reported;
    TipModel m_model;
    bool m_hasInputs = false;
    std::optional<QString> m_defaultId;

    QLabel *m_title = nullptr;
    QLabel *m_amount = nullptr;
    velmora::uikit::ToggleSwitch *m_switch = nullptr;
    QWidget *m_body = nullptr;
    PayChip *m_percentMode = nullptr;
    PayChip *m_amountMode = nullptr;
    QWidget *m_percentRow = nullptr;
    QList<PayChip *> m_percentChips;
    QLineEdit *m_customPercent = nullptr;
    QWidget *m_amountRow = nullptr;
    QLineEdit *m_manualAmount = nullptr;
    QLabel *m_recipients = nullptr;
    QPushButton *m_changeSplit = nullptr;
};

} // namespace velmora::pos
