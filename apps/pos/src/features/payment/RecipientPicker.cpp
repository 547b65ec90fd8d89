/*
 * Shows a dialog in which staff are ticked as tip recipients. m_selected is the single source of
 * truth: a tap on a row goes through toggle, which changes the list, and refresh then redraws the
 * check boxes, the summary and the confirm button from it. Confirming first hands the list to a
 * callback and then closes the dialog. openRecipientPicker ties the two together by holding the
 * list in shared storage until the close result arrives.
 */
#include "RecipientPicker.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/tip.h"
#include "ui/i18n/RoleNames.h"
#include "uikit/AppDialog.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kWidth = 460;
constexpr int kListMaxHeight = 360;

// A staff row: the whole row toggles, the check box only shows the state.
class StaffRow : public QWidget
{
public:
    StaffRow(std::function<void()> tapped, QWidget *parent)
        : QWidget(parent)
        , m_tapped(std::move(tapped))
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(AppTheme::kMinTouchSize + 12);
    }

protected:
    // Accepting the press makes this row the receiver of the matching release. An ignored press
    // would travel on to the parent, and the row would not see the release.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Sliding off the row before letting go cancels the tap.
        if (rect().contains(event->position().toPoint()))
            m_tapped();
    }

private:
    std::function<void()> m_tapped;
};

} // namespace

RecipientPicker::RecipientPicker(AppDialog &dialog, const QList<StaffMember> &staff,
                                 QList<TipRecipient> current,
                                 std::function<void(QList<TipRecipient>)> confirmed,
                                 QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_selected(std::move(current))
    , m_confirmed(std::move(confirmed))
{
    setObjectName(QStringLiteral("tipRecipientPicker"));
    setMaximumWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);

    auto *title = new QLabel(t(tr::tipRecipients), this);
    title->setProperty("dialogTitle", true);
    setTextStyle(title, 20, QFont::Bold);
    column->addWidget(title);

    m_summary = new DataLabel(this);
    m_summary->setObjectName(QStringLiteral("tipPickerSummary"));
    m_summary->setProperty("secondary", true);
    setTextStyle(m_summary, 14);
    column->addWidget(m_summary);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Inactive staff get no row. If one of them is already among the recipients, nothing in this
    // dialog can untick them.
    for (const StaffMember &member : staff) {
        if (!member.isActive)
            continue;
        // The member is captured by value because the row outlives the staff list reference, which
        // is only valid during construction.
        auto *row = new StaffRow([this, member] { toggle(member); }, list);
        row->setObjectName(QStringLiteral("tipPickerRow_") + member.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 6, 4, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new DataLabel(member.fullName, row);
        setTextStyle(name, 15, QFont::DemiBold);
        auto *role = new QLabel(
                roleName(translationsProvider().state(), StaffRole::byCode(member.role).code), row);
        role->setProperty("secondary", true);
        setTextStyle(role, 13);
        texts->addWidget(name);
        texts->addWidget(role);
        line->addLayout(texts, 1);
        auto *box = new QCheckBox(row);
        // Taps pass through the box to the row. Otherwise the box would tick itself without
        // changing m_selected, and the two would disagree.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        line->addWidget(box);
        rows->addWidget(row);
        // Keeps the id beside its box so that refresh can find the state of each row without the
        // staff list.
        m_rows.append({member.id, box});
    }
    // Takes up spare height so that a short list stays at the top instead of spreading out.
    rows->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setMaximumHeight(kListMaxHeight);
    // Allows about 60 pixels a row plus 8: three rows ask for 188, while six would need 368 and
    // are held to 360, after which the list scrolls.
    scroll->setMinimumHeight(std::min(kListMaxHeight, int(m_rows.size()) * 60 + 8));
    column->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(t(tr::commonCancelShort), this);
    cancel->setObjectName(QStringLiteral("tipPickerCancel"));
    cancel->setProperty("outlined", true);
    m_confirm = new QPushButton(t(tr::commonConfirmShort), this);
    m_confirm->setObjectName(QStringLiteral("tipPickerConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    // Closing without a value is how the opener recognises a cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Guards the rule that an empty selection is never confirmed, in addition to the disabled
        // button.
        if (m_selected.isEmpty())
            return;
        // The selection must be handed over before closing, because the close handler reads it
        // from the shared storage.
        m_confirmed(m_selected);
        m_dialog.closeWith(true);
    });
    // Must come last: it uses the summary, the rows and the confirm button created above, and
    // ticks the recipients passed in.
    refresh();
}

// Matches by id, so a changed name does not produce a second entry. A new recipient goes to the
// end of the list, and unticking and ticking someone again moves them there. The order matters
// because splitTip gives the rounding remainder to the last one.
void RecipientPicker::toggle(const StaffMember &member)
{
    const auto at = std::find_if(m_selected.begin(), m_selected.end(),
                                 [&](const TipRecipient &r) { return r.id == member.id; });
    if (at != m_selected.end())
        m_selected.erase(at);
    else
        m_selected.append(TipRecipient{member.id, member.fullName, 1});
    refresh();
}

void RecipientPicker::refresh()
{
    if (m_selected.isEmpty())
        m_summary->setText(t(tr::tipNoneSelected));
    else if (m_selected.size() == 1)
        m_summary->setText(t(tr::tipSingleRecipient) + QStringLiteral(": ")
                           + m_selected.front().name);
    else
        m_summary->setText(QString::number(m_selected.size()) + QLatin1Char(' ')
                           + t(tr::tipSplitEqually));
    // Each box is set from the list rather than flipped, so repeated calls are harmless. Nothing
    // listens to the boxes, so setting them triggers no further work.
    for (const auto &[id, box] : m_rows) {
        box->setChecked(std::any_of(m_selected.begin(), m_selected.end(),
                                    [&](const TipRecipient &r) { return r.id == id; }));
    }
    // Counts recipients without a row too, so confirming can be possible with no box ticked.
    m_confirm->setEnabled(!m_selected.isEmpty());
}

void openRecipientPicker(QWidget *context, const QList<StaffMember> &staff,
                         const QList<TipRecipient> &current,
                         std::function<void(std::optional<QList<TipRecipient>>)> done)
{
    // Shared because the builder's callback writes it and the close handler reads it, both
    // possibly after this function has returned.
    auto chosen = std::make_shared<std::optional<QList<TipRecipient>>>();
    auto builder = [staff, current, chosen](AppDialog &dialog) -> QWidget * {
        return new RecipientPicker(dialog, staff, current, [chosen](QList<TipRecipient> selection) {
            *chosen = std::move(selection);
        });
    };
    openAppDialogOf<bool>(builder, context,
                          [chosen, done = std::move(done)](std::optional<bool> confirmed) {
                              // Anything but a true result becomes "no selection", which the
                              // caller can tell apart from a list. An empty done is allowed.
                              if (done)
                                  done(confirmed && *confirmed ? *chosen : std::nullopt);
                          });
}

} // namespace velmora::pos
