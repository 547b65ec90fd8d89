/*
 * Builds the form that asks for a delivery address and phone, and turns its answer into a
 * DeliveryInfo. showDeliveryInfoDialog hands buildForm to the dialog helper as a callback; the
 * confirm button refuses an empty address and otherwise closes the dialog with a two-item string
 * list. The result callback maps that list to the caller's struct, or to nothing when there is no
 * list. The order, address then phone, is shared by both ends and has to change in both together.
 */
#include "DeliveryInfoDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/delivery.h"
#include "uikit/AppDialog.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Only ASCII digits pass; digits of other scripts, which QChar::isDigit would accept, are dropped
// like letters.
bool isPhoneCharacter(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
            || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char(' ')
            || c == QLatin1Char('-');
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("secondary", true);
    setTextStyle(label, 13, QFont::DemiBold);
    return label;
}

// Drops every character a phone number cannot hold as it is typed or pasted,
// keeping the cursor where the kept characters put it.
void keepPhoneCharacters(QLineEdit *field, const QString &typed)
{
    // The cursor steps back once for each dropped character in front of it: for "05a0" with the
    // cursor at 3, the "a" at index 2 goes, which leaves "050" and cursor 2. The loop compares
    // with the field's own position, which stays put until setText, not with the shrinking copy.
    QString kept;
    int cursor = field->cursorPosition();
    for (int i = 0; i < typed.size(); ++i) {
        if (isPhoneCharacter(typed[i]))
            kept += typed[i];
        else if (i < field->cursorPosition())
            --cursor;
    }
    // Leaving early spares the field's undo history, which setText clears.
    if (kept == typed)
        return;
    // setText moves the cursor to the end, so the position is restored after it, not before.
    field->setText(kept);
    field->setCursorPosition(std::max(0, cursor));
}

// Two lines high: long addresses wrap instead of scrolling sideways.
int twoLineHeight(const QPlainTextEdit *field)
{
    // With a line spacing of 17, no contents margins and a document margin of 4 this gives 34 + 0
    // + 8 + 28 = 70. The font is read once, so a later font change does not resize the field.
    const QMargins margins = field->contentsMargins();
    return 2 * field->fontMetrics().lineSpacing() + margins.top() + margins.bottom()
            + 2 * int(field->document()->documentMargin()) + 28;
}

QWidget *buildForm(AppDialog &dialog, const QString &channelName, const QString &address,
                   const QString &phone)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("deliveryInfoDialog"));
    content->setFixedWidth(460);
    DialogScaffold scaffold(*content, dialog,
                            {.spacing = 10, .titleSize = 18, .titleWeight = QFont::Bold});
    scaffold.setTitle(t(tr::deliveryTitle).arg(channelName), QStringLiteral("deliveryTitle"));
    QVBoxLayout *column = scaffold.body();

    auto *error = new QLabel(content);
    error->setObjectName(QStringLiteral("deliveryError"));
    error->setWordWrap(true);
    setTextColor(error, AppTheme::color(Semantic::danger));
    setTextStyle(error, 13, QFont::DemiBold);
    // Its line is kept from the start, empty: the card is sized once, when
    // it opens, so a line appearing later would squeeze the fields.
    error->setMinimumHeight(error->fontMetrics().height());
    column->addWidget(error);

    column->addWidget(fieldLabel(t(tr::deliveryAddress), content));
    auto *addressField = new QPlainTextEdit(content);
    addressField->setObjectName(QStringLiteral("deliveryAddress"));
    addressField->setPlaceholderText(t(tr::deliveryAddressExample));
    addressField->setPlainText(address);
    // Without this, Tab would be typed into the address instead of moving on to the phone field.
    addressField->setTabChangesFocus(true);
    addressField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // No hint that stops automatic capitals: an on-screen keyboard starts
    // each sentence with one.
    addressField->setInputMethodHints(Qt::ImhNone);
    addressField->setFixedHeight(twoLineHeight(addressField));
    column->addWidget(addressField);

    column->addWidget(fieldLabel(t(tr::deliveryPhone), content));
    auto *phoneField = new QLineEdit(phone, content);
    phoneField->setObjectName(QStringLiteral("deliveryPhone"));
    phoneField->setPlaceholderText(QStringLiteral("+994 50 123 45 67"));
    phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // textEdited fires for the user's edits but not for setText, so the rewrite in
    // keepPhoneCharacters does not trigger itself again.
    QObject::connect(
            phoneField, &QLineEdit::textEdited, phoneField,
            [phoneField](const QString &typed) { keepPhoneCharacters(phoneField, typed); });
    column->addWidget(phoneField);
    column->addSpacing(6);

    scaffold.actions()->addStretch(1);
    QPushButton *cancel =
            scaffold.addClosingAction(ButtonRole::text, QStringLiteral("deliveryCancel"),
                                      t(tr::deliveryCancel), std::nullopt);
    QPushButton *confirm = scaffold.addAction(
            ButtonRole::primary, QStringLiteral("deliveryConfirm"), t(tr::commonConfirmShort));
    for (QPushButton *button : {cancel, confirm})
        button->setMinimumHeight(AppTheme::kMinTouchSize);

    QObject::connect(
            confirm, &QPushButton::clicked, &dialog, [&dialog, addressField, phoneField, error] {
                const QString typed = addressField->toPlainText().trimmed();
                // An address of blanks alone is empty after trimming. The dialog then stays open
                // with the message shown; the phone is not checked, so it may come back empty.
                if (typed.isEmpty()) {
                    error->setText(t(tr::deliveryAddressEmpty));
                    addressField->setFocus();
                    return;
                }
                dialog.closeWith(QVariant(QStringList{typed, phoneField->text().trimmed()}));
            });
    return content;
}

} // namespace

void showDeliveryInfoDialog(QWidget *context, const QString &channelName,
                            const std::optional<QString> &address,
                            const std::optional<QString> &phone,
                            std::function<void(std::optional<DeliveryInfo>)> done)
{
    // The form does not tell an absent value from an empty one. The build callback captures these
    // strings by value, so it does not depend on the caller's arguments.
    const QString startAddress = address.value_or(QString());
    const QString startPhone = phone.value_or(QString());
    openAppDialogOf<QStringList>(
            [channelName, startAddress, startPhone](AppDialog &dialog) {
                return buildForm(dialog, channelName, startAddress, startPhone);
            },
            context,
            [done = std::move(done)](std::optional<QStringList> values) {
                if (!done)
                    return;
                // The size check keeps at(1) inside the list; a list of another length is reported
                // like a dialog closed without confirming.
                if (!values || values->size() != 2)
                    done(std::nullopt);
                else
                    done(DeliveryInfo{values->at(0), values->at(1)});
            });
}

} // namespace velmora::pos
