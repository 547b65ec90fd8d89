#pragma once

#include "core/staff/StaffRepository.h"
#include "features/payment/TipModel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velmora::uikit {
class AppDialog;
}

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmora::pos {

// Who receives the tip: the active staff with their roles, ticked when chosen.
// Works on a copy of the current recipients; a recipient without a row (not
// among the active staff) stays chosen and counts in the summary.
class RecipientPicker : public QWidget
{
    Q_OBJECT
public:
    RecipientPicker(velmora::uikit::AppDialog &dialog, const QList<StaffMember> &staff,
                    QList<TipRecipient> current, std::function<void(QList<TipRecipient>)> confirmed,
                    QWidget *parent = nullptr);

    const QList<TipRecipient> &selection() const { return m_selected; }
    // A tap on the member's row.
    void toggle(const StaffMember &member);

private:
    void refresh();

    velmora::uikit::AppDialog &m_dialog;
    QList<TipRecipient> m_selected;
    std::function<void(QList<TipRecipient>)> m_confirmed;
    QList<std::pair<QString, QCheckBox *>> m_rows;
    QLabel *m_summary = nullptr;
    QPushButton *m_confirm = nullptr;
};

// Opens the picker over the window of `context`. `done` gets the confirmed
// selection, or none after cancel or a tap outside (only while `context` lives).
void openRecipientPicker(QWidget *context, const QList<StaffMember> &staff,
                         const QList<TipRecipient> &current,
                         std::function<void(std::optional<QList<TipRecipient>>)> done);

} // namespace velmora::pos
