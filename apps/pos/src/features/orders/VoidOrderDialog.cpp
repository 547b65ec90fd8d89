/*
 * Builds the dialog that collects the reason for voiding an order and passes it back as a string.
 * A row of chips and a free text field feed one value: a chip may write its fixed text into the
 * field, and only the field is read on confirm. Each change of the text goes through refresh(),
 * which enables the confirm button while the trimmed text is not empty.
 */
#include "features/orders/VoidOrderDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderTexts.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/ops.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// The position in this list is the chip's identity: the constructor uses it for the object name
// and the click handler, and tap() uses it to find both the entry and its button. Reordering the
// list therefore renames the buttons as well.
QList<VoidOrderDialog::Chip> VoidOrderDialog::chips()
{
    return {{tr::opsVoidReasonCustomerRefused, OrderText::voidCustomerRefused(), true},
            {tr::opsVoidReasonWrongOrder, OrderText::voidWrongOrder(), true},
            {tr::opsVoidReasonOutOfStock, OrderText::voidOutOfStock(), true},
            {tr::opsVoidReasonQuality, OrderText::voidQuality(), true},
            {tr::opsVoidReasonTest, OrderText::voidTest(), true},
            {tr::opsVoidReasonOther, OrderText::voidOther(), false}};
}

VoidOrderDialog::VoidOrderDialog(AppDialog &dialog, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("voidOrderDialog"));
    setMinimumWidth(460);
    DialogScaffold scaffold(*this, dialog);
    const QColor red = AppTheme::color(Semantic::danger);
    scaffold.setIcon(AppIcons::named(QStringLiteral("warning")), red);
    scaffold.setTitle(t(tr::opsVoidOrderTitle));

    auto *warning = new QLabel(t(tr::opsVoidOrderWarning), this);
    warning->setWordWrap(true);
    scaffold.body()->addWidget(warning);

    auto *chipArea = new QWidget(this);
    auto *flow = new FlowLayout(chipArea, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    const QList<Chip> all = chips();
    for (int i = 0; i < all.size(); ++i) {
        QPushButton *chip = makeChip(QStringLiteral("voidChip-") + QString::number(i),
                                     t(all.at(i).key), chipArea);
        connect(chip, &QPushButton::clicked, this, [this, i] { tap(i); });
        flow->addWidget(chip);
        m_chipButtons << chip;
    }
    scaffold.body()->addWidget(chipArea);

    scaffold.body()->addWidget(new QLabel(t(tr::opsVoidReasonField), this));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("voidReasonField"));
    // Tab moves on to the next control instead of typing a tab character into the reason.
    m_field->setTabChangesFocus(true);
    const int line = QFontMetrics(m_field->font()).lineSpacing();
    // Room for two lines of the field's font plus 16 pixels: a line spacing of 17 gives a height
    // of 50.
    m_field->setFixedHeight(2 * line + 16);
    scaffold.body()->addWidget(m_field);
    // refresh() uses m_confirm, which is created further down, so the field's text must not be
    // changed between this line and that one.
    connect(m_field, &QPlainTextEdit::textChanged, this, &VoidOrderDialog::refresh);

    scaffold.actions()->addStretch();
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("voidCancel"),
                              t(tr::commonCancelShort), std::nullopt);
    m_confirm = scaffold.addAction(ButtonRole::destructive, QStringLiteral("voidConfirm"),
                                   t(tr::opsVoidConfirm));
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        const QString reason = m_field->toPlainText().trimmed();
        // The button is disabled for blank text, and the handler checks again so that closeWith()
        // gets a reason with content.
        if (!reason.isEmpty())
            m_dialog.closeWith(reason);
    });
    refresh();
}

AppDialog *VoidOrderDialog::show(QWidget *context, std::function<void(std::optional<QString>)> done)
{
    return openAppDialogOf<QString>(
            [](AppDialog &dialog) -> QWidget * { return new VoidOrderDialog(dialog); }, context,
            std::move(done));
}

// Moving from a filling chip to the last one keeps the earlier text: index 1 writes its value,
// index 5 then changes only the colours, and confirm stays enabled.
void VoidOrderDialog::tap(int index)
{
    m_chosen = index;
    const Chip chip = chips().at(index);
    if (chip.fills)
        m_field->setPlainText(chip.value);
    // A void reason is a warning: the chosen chip is filled in the error red.
    for (int i = 0; i < m_chipButtons.size(); ++i)
        setButtonRole(m_chipButtons.at(i),
                      i == index ? ButtonRole::destructive : ButtonRole::secondary);
    refresh();
}

void VoidOrderDialog::refresh()
{
    m_confirm->setEnabled(!m_field->toPlainText().trimmed().isEmpty());
}

} // namespace velmora::pos
