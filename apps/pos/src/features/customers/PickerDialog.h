#pragma once

#include "core/customers/CustomerLimits.h"
#include "platform/result/Result.h"
#include "features/customers/CustomerParts.h"
#include "features/customers/SheetParts.h"
#include "uikit/AppDialog.h"

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::pos {

// What the delivery pickers share: a bottom sheet that answers one pick and
// closes with it. Once closed, by a pick or any other way, it ignores what
// arrives late (a list, a record made on the server), so nothing is picked
// twice or after the cashier went on. Its add form saves through `saveNew`.
template<class Picked>
class PickerDialog : public QWidget
{
public:
    using Answer = std::shared_ptr<std::optional<Picked>>;

    // Opens the sheet `make` builds over `context`; `done` gets the pick, or
    // none when dismissed, while `context` lives.
    static void open(QWidget *context,
                     std::function<QWidget *(velmora::uikit::AppDialog &, Answer)> make,
                     std::function<void(std::optional<Picked>)> done)
    {
        auto answer = std::make_shared<std::optional<Picked>>();
        velmora::uikit::openAppDialog(
                [make = std::move(make), answer](velmora::uikit::AppDialog &dialog) {
                    return make(dialog, answer);
                },
                context,
                [answer, done = std::move(done)](std::optional<QVariant>) {
                    if (done)
                        done(*answer);
                },
                true, velmora::uikit::AppDialog::Placement::bottomSheet);
    }

protected:
    PickerDialog(velmora::uikit::AppDialog &dialog, Answer answer)
        : m_dialog(dialog)
        , m_answer(std::move(answer))
    {
        connect(&dialog, &velmora::uikit::AppDialog::finishedWith, this, [this] { closeDown(); });
    }

    bool closed() const { return m_closed; }

    // What the sheet stops when it closes; called once.
    virtual void closing() { }

    void closeDown()
    {
        if (m_closed)
            return;
        m_closed = true;
        closing();
    }

    void pick(const Picked &picked)
    {
        if (m_closed)
            return;
        *m_answer = picked;
        closeDown();
        m_dialog.closeWith(QVariant(true));
    }

    // The add form's banner and buttons; the sheet sets them as it builds its form.
    QLabel *m_formMessage = nullptr;
    SheetFormButtons m_formButtons;

    // A blank name or a phone shorter than the minimum is refused on the
    // banner with its message.
    bool formAccepts(const QString &name, const QString &phone, const QString &nameMissing,
                     const QString &phoneTooShort)
    {
        if (name.isEmpty()) {
            showFormMessage(nameMissing);
            return false;
        }
        if (phone.size() < CustomerLimits::kMinPhone) {
            showFormMessage(phoneTooShort);
            return false;
        }
        return true;
    }

    // The banner shown or hidden changes the form's height: the sheet is
    // sized anew, so the buttons under it stay whole on a short window.
    void showFormMessage(const QString &text)
    {
        showCustomerError(m_formMessage, text);
        m_dialog.fitContent();
    }

    // Runs `create` with the buttons showing the saving; the record made is
    // picked (as `toPick` makes it), else its failure is shown on the banner
    // and the form is usable again.
    template<class Made>
    void saveNew(std::function<QCoro::Task<velmora::platform::Result<Made>>()> create,
                 std::function<Picked(const Made &)> toPick)
    {
        m_formButtons.setSaving(true);
        showFormMessage({});
        QCoro::connect(create(), this, [this, toPick](const velmora::platform::Result<Made> &made) {
            if (m_closed)
                return;
            if (made.ok()) {
                pick(toPick(made.value()));
                return;
            }
            m_formButtons.setSaving(false);
            showFormMessage(made.failure().message);
        });
    }

private:
    velmora::uikit::AppDialog &m_dialog;
    Answer m_answer;
    bool m_closed = false;
};

} // namespace velmora::pos
