/*
 * Lets the staff edit the kitchen note of the whole order. The widget itself does not know the
 * cart: it is given the text and closes its AppDialog with a string or with nothing.
 * showOrderNoteDialog stands on both sides of it, reading the note before opening and writing the
 * answer to the cart afterwards.
 */
#include "OrderNoteDialog.h"

#include "core/cart/CartNotifier.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cart.h"
#include "platform/i18n/keys/common.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {
constexpr int kVisibleLines = 3;
}

OrderNoteDialog::OrderNoteDialog(AppDialog &dialog, const QString &note, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
{
    setObjectName(QStringLiteral("orderNoteDialog"));
    setMinimumWidth(400);
    setMaximumWidth(480);
    DialogScaffold scaffold(*this, m_dialog,
                            {.margins = {24, 20, 24, 20},
                             .spacing = 14,
                             .titleSize = 18,
                             .titleWeight = QFont::Bold,
                             .actionSpacing = 12});
    // The title and the buttons are created with empty texts, which refresh fills in at the end of
    // the constructor.
    m_title = scaffold.setTitle(QString(), QStringLiteral("orderNoteTitle"));
    m_title->setWordWrap(false);

    // The first control of the dialog, so it has the keyboard as soon as it opens.
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("orderNoteText"));
    m_text->setTabChangesFocus(true);
    m_text->setPlainText(note);
    m_text->setFixedHeight(kVisibleLines * m_text->fontMetrics().lineSpacing() + 24);
    // Puts the cursor behind the existing note, so typing continues it.
    m_text->moveCursor(QTextCursor::End);
    scaffold.body()->addWidget(m_text);

    // Closes with no value at all, which the caller can tell apart from an emptied note.
    m_cancel = scaffold.addClosingAction(ButtonRole::secondary, QStringLiteral("orderNoteCancel"),
                                         QString(), std::nullopt, 1);
    m_save = scaffold.addAction(ButtonRole::primary, QStringLiteral("orderNoteSave"), QString(), 1);
    for (QPushButton *button : {m_cancel, m_save})
        button->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_save, &QPushButton::clicked, this,
            [this] { m_dialog.closeWith(QVariant(m_text->toPlainText())); });

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &OrderNoteDialog::refresh);
    refresh();
}

// Leaves the note's own text alone, so a change of language does not lose what has been typed.
void OrderNoteDialog::refresh()
{
    m_title->setText(t(tr::cartOrderNote));
    m_text->setPlaceholderText(t(tr::cartNoteToKitchen));
    m_cancel->setText(t(tr::commonCancelShort));
    m_save->setText(t(tr::commonSave));
}

void showOrderNoteDialog(QWidget *context, CartNotifier &cart)
{
    const QString note = cart.state().notes.value_or(QString());
    openAppDialogOf<QString>(
            [note](AppDialog &dialog) -> QWidget * { return new OrderNoteDialog(dialog, note); },
            context,
            // Answered only while `context`, and so the page holding the cart, lives.
            [&cart](std::optional<QString> saved) {
                // No answer means cancelled and changes nothing, while an empty text is a real
                // answer that clears the note. The text is not trimmed, so one of blanks alone is
                // stored as a note.
                if (!saved)
                    return;
                if (saved->isEmpty())
                    cart.clearOrderNotes();
                else
                    cart.setOrderNotes(*saved);
            });
}

} // namespace velmora::pos
