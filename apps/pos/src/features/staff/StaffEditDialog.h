#pragma once

#include "core/staff/StaffMember.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}
namespace velmora::uikit {
class DataLabel;
}
namespace velmora::uikit {
class RoundedPanel;
}
namespace velmora::uikit {
class ToggleSwitch;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pos {

class NfcEnrollmentStore;
class StaffRepository;
class UsbCardReaderService;

// What the edit dialog works with.
struct StaffEditSources
{
    StaffRepository &repository;
    NfcEnrollmentStore &cards;
    // The USB reader a card to link is read on.
    UsbCardReaderService &cardReader;
    // The signed-in member's role: the role chips it may not give are disabled.
    std::function<QString()> writerRole;
};

// Creates a staff account, or changes or deletes one, and links a staff card
// to the member on this terminal. Every write is checked here first (the
// fields, then the rank rule) and nothing is sent when a check fails. The
// terminal never holds a member's PIN: an edit starts with an empty PIN
// field, and an empty PIN keeps the account's PIN. A card is linked at once,
// independent of the save, with the PIN typed in the field, which is kept only
// in the secure store for card sign-in. The dialog answers true after a save
// or a deletion, false for close and cancel.
class StaffEditDialog : public QWidget
{
    Q_OBJECT
public:
    StaffEditDialog(velmora::uikit::AppDialog &dialog, StaffEditSources sources,
                    std::optional<StaffMember> member, QWidget *parent = nullptr);

    // Opens the dialog over `context`'s window; a tap outside does not close it.
    static velmora::uikit::AppDialog *show(QWidget *context, StaffEditSources sources,
                                           std::optional<StaffMember> member,
                                           std::function<void(std::optional<bool>)> done = {});

    QString role() const { return m_role; }
    bool saving() const { return m_saving; }

private:
    QWidget *buildRoleSection();
    QWidget *buildCardSection();
    QWidget *field(const QString &label, QLineEdit *edit, QWidget *trailing = nullptr);
    QLineEdit *secretEdit(const QString &objectName, QWidget **eyeOut);
    void setRole(const QString &code);
    void refreshRole();
    void setSaving(bool saving);
    void showError(const QString &text);
    void showInfo(const QString &text);
    void save();
    void confirmDelete();
    void remove();
    void writeCard();
    void unlinkCard();
    bool isNew() const { return !m_member.has_value(); }

    velmora::uikit::AppDialog &m_dialog;
    StaffEditSources m_sources;
    std::optional<StaffMember> m_member;
    QString m_role;
    bool m_canAcceptPayment = true;
    bool m_saving = false;

    QLabel *m_headerIcon = nullptr;
    velmora::uikit::RoundedPanel *m_headerSquare = nullptr;
    QList<QPushButton *> m_roleChips;
    velmora::uikit::DataLabel *m_roleDescription = nullptr;
    QWidget *m_paymentRow = nullptr;
    velmora::uikit::ToggleSwitch *m_paymentSwitch = nullptr;
    velmora::uikit::DataLabel *m_paymentSubtitle = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_pin = nullptr;
    velmora::uikit::RoundedPanel *m_cardSection = nullptr;
    QPushButton *m_linkCard = nullptr;
    QPushButton *m_unlinkCard = nullptr;
    velmora::uikit::RoundedPanel *m_errorBanner = nullptr;
    velmora::uikit::DataLabel *m_errorText = nullptr;
    velmora::uikit::RoundedPanel *m_infoBanner = nullptr;
    velmora::uikit::DataLabel *m_infoText = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace velmora::pos
