/*
 * Asks why a product is being removed and closes the dialog with the reason as text. Picking a
 * radio button runs choose(), which records either a preset index or the free-text mode; typing
 * and choosing both lead to refresh(), which enables the confirm button only while reason() has a
 * value. Confirming passes that same value to the dialog, and show() hands the outcome to the
 * caller's function.
 */
#include "features/orders/ItemDeletionDialog.h"

#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/orders/OrderTexts.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

ItemDeletionDialog::ItemDeletionDialog(AppDialog &dialog, const QString &productName,
                                       QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("itemDeletionDialog"));
    setMinimumWidth(420);
    DialogScaffold scaffold(*this, dialog);
    scaffold.setTitle(OrderText::deletionTitle());

    const QColor red = AppTheme::color(Semantic::danger);
    // A copy, so the background gets 10 % opacity while the icon and the text colour start from
    // the full red.
    QColor fill = red;
    fill.setAlphaF(0.1);
    auto *product = new RoundedPanel(fill, QColor(), 8, this);
    auto *productRow = new QHBoxLayout(product);
    productRow->setContentsMargins(10, 8, 10, 8);
    auto *bin = new QLabel(product);
    bin->setPixmap(AppIcons::named(QStringLiteral("delete")).pixmap(18, red, devicePixelRatioF()));
    productRow->addWidget(bin);
    auto *name = new DataLabel(productName, product);
    name->setObjectName(QStringLiteral("deletionProduct"));
    setTextColor(name, AppTheme::signalText(red));
    productRow->addWidget(name, 1);
    scaffold.body()->addWidget(product);

    m_choices = new QButtonGroup(this);
    const QStringList reasons = OrderText::deletionReasons();
    // Runs one step past the list to add the free-text choice: with four reasons, ids 0 to 3 are
    // presets and 4 is the other reason. The list is read only for the presets, so at(i) stays in
    // range.
    for (int i = 0; i <= reasons.size(); ++i) {
        const bool other = i == reasons.size();
        auto *choice = new QRadioButton(other ? OrderText::otherReason() : reasons.at(i), this);
        choice->setObjectName(QStringLiteral("deletionReason-") + QString::number(i));
        choice->setMinimumHeight(AppTheme::kMinTouchSize);
        // The id equals the reason's index, which choose() and reason() rely on.
        m_choices->addButton(choice, i);
        scaffold.body()->addWidget(choice);
    }
    connect(m_choices, &QButtonGroup::idClicked, this, &ItemDeletionDialog::choose);

    m_custom = new QLineEdit(this);
    m_custom->setObjectName(QStringLiteral("deletionCustomReason"));
    m_custom->setPlaceholderText(OrderText::customReasonHint());
    m_custom->setMaxLength(kMaxReasonLength);
    m_custom->setVisible(false);
    scaffold.body()->addWidget(m_custom);
    connect(m_custom, &QLineEdit::textChanged, this, &ItemDeletionDialog::refresh);

    scaffold.actions()->addStretch();
    scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("deletionCancel"),
                              OrderText::cancel(), std::nullopt);
    m_confirm = scaffold.addAction(ButtonRole::destructive, QStringLiteral("deletionConfirm"),
                                   OrderText::remove());
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        // Reads the reason afresh at the click and closes only if there is one, so an empty result
        // never reaches the dialog as a reason.
        if (const std::optional<QString> chosen = reason())
            m_dialog.closeWith(*chosen);
    });
    // Has to come after the confirm button is created, as refresh() uses it; with nothing chosen
    // yet, the button starts disabled.
    refresh();
}

AppDialog *ItemDeletionDialog::show(QWidget *context, const QString &productName,
                                    std::function<void(std::optional<QString>)> done)
{
    // The name is captured by value, so the builder does not depend on the caller's string staying
    // alive.
    return openAppDialogOf<QString>(
            [productName](AppDialog &dialog) -> QWidget * {
                return new ItemDeletionDialog(dialog, productName);
            },
            context, std::move(done));
}

std::optional<QString> ItemDeletionDialog::reason() const
{
    // Free text counts only after trimming, so spaces alone leave the confirm button off. A preset
    // is stored as an index and its text looked up here.
    if (m_customMode) {
        const QString typed = m_custom->text().trimmed();
        return typed.isEmpty() ? std::nullopt : std::optional<QString>(typed);
    }
    if (m_chosen)
        return OrderText::deletionReasons().at(*m_chosen);
    return std::nullopt;
}

void ItemDeletionDialog::choose(int index)
{
    m_customMode = index >= OrderText::deletionReasons().size();
    // Clears the preset in free-text mode. Typed text is kept when switching back to a preset, but
    // reason() then ignores it.
    m_chosen = m_customMode ? std::nullopt : std::optional<int>(index);
    m_custom->setVisible(m_customMode);
    if (m_customMode)
        m_custom->setFocus();
    // Switching the choice does not change the typed text, so textChanged would not update the
    // button.
    refresh();
    // Follows the visibility change, because showing or hiding the text field alters the height
    // the content needs.
    m_dialog.fitContent();
}

void ItemDeletionDialog::refresh()
{
    m_confirm->setEnabled(reason().has_value());
}

} // namespace velmora::pos
