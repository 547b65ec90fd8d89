#include "OrderNoteDialog.h"

#include "core/cart/CartNotifier.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/theme/AppTheme.h"
#include "i18n/TextKeys.h"
#include "ui/kit/AppDialog.h"
#include "ui/theme/WidgetLook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("orderNoteTitle"));
    setTextStyle(m_title, 18, QFont::Bold);
    column->addWidget(m_title);

    // The first control of the dialog, so it has the keyboard as soon as it opens.
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("orderNoteText"));
    m_text->setTabChangesFocus(true);
    m_text->setPlainText(note);
    m_text->setFixedHeight(kVisibleLines * m_text->fontMetrics().lineSpacing() + 24);
    m_text->moveCursor(QTextCursor::End);
    column->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("orderNoteCancel"));
    m_cancel->setProperty("outlined", true);
    m_cancel->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(std::nullopt); });
    buttons->addWidget(m_cancel, 1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("orderNoteSave"));
    m_save->setMinimumHeight(AppTheme::kMinTouchSize + 4);
    connect(m_save, &QPushButton::clicked, this,
            [this] { m_dialog.closeWith(QVariant(m_text->toPlainText())); });
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    connect(&translationsProvider(), &TranslationsProvider::changed, this,
            &OrderNoteDialog::refresh);
    refresh();
}

void OrderNoteDialog::refresh()
{
    m_title->setText(t(tr::cartOrderNote));
    m_text->setPlaceholderText(t(tr::cartNoteToKitchen));
    m_cancel->setText(t(tr::commonCancelShort));
    m_save->setText(t(tr::commonSave));
}

void showOrderNoteDialog(QWidget *context)
{
    const QString note = CartNotifier::instance().state().notes.value_or(QString());
    openAppDialogOf<QString>(
            [note](AppDialog &dialog) -> QWidget * { return new OrderNoteDialog(dialog, note); },
            context,
            [](std::optional<QString> saved) {
                CartNotifier &cart = CartNotifier::instance();
                if (!saved)
                    return;
                if (saved->isEmpty())
                    cart.clearOrderNotes();
                else
                    cart.setOrderNotes(*saved);
            });
}
