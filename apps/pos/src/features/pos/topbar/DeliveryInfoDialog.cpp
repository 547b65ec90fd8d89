#include "DeliveryInfoDialog.h"

#include "core/theme/AppPalette.h"
#include "core/theme/AppTheme.h"
#include "ui/kit/AppDialog.h"
#include "ui/theme/WidgetLook.h"
#include "ui/kit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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
    QString kept;
    int cursor = field->cursorPosition();
    for (int i = 0; i < typed.size(); ++i) {
        if (isPhoneCharacter(typed[i]))
            kept += typed[i];
        else if (i < field->cursorPosition())
            --cursor;
    }
    if (kept == typed)
        return;
    field->setText(kept);
    field->setCursorPosition(std::max(0, cursor));
}

// Two lines high: long addresses wrap instead of scrolling sideways.
int twoLineHeight(const QPlainTextEdit *field)
{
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
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(10);

    auto *title = new DataLabel(channelName + QStringLiteral(" — çatdırılma məlumatı"), content);
    title->setObjectName(QStringLiteral("deliveryTitle"));
    title->setWordWrap(true);
    setTextStyle(title, 18, QFont::Bold);
    column->addWidget(title);

    auto *error = new QLabel(content);
    error->setObjectName(QStringLiteral("deliveryError"));
    error->setWordWrap(true);
    setTextColor(error, QColor::fromRgba(kDangerRed));
    setTextStyle(error, 13, QFont::DemiBold);
    // Its line is kept from the start, empty: the card is sized once, when
    // it opens, so a line appearing later would squeeze the fields.
    error->setMinimumHeight(error->fontMetrics().height());
    column->addWidget(error);

    column->addWidget(fieldLabel(QStringLiteral("Ünvan"), content));
    auto *addressField = new QPlainTextEdit(content);
    addressField->setObjectName(QStringLiteral("deliveryAddress"));
    addressField->setPlaceholderText(QStringLiteral("Nizami küç. 25, ev 4, mənzil 12"));
    addressField->setPlainText(address);
    addressField->setTabChangesFocus(true);
    addressField->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // No hint that stops automatic capitals: an on-screen keyboard starts
    // each sentence with one.
    addressField->setInputMethodHints(Qt::ImhNone);
    addressField->setFixedHeight(twoLineHeight(addressField));
    column->addWidget(addressField);

    column->addWidget(fieldLabel(QStringLiteral("Telefon"), content));
    auto *phoneField = new QLineEdit(phone, content);
    phoneField->setObjectName(QStringLiteral("deliveryPhone"));
    phoneField->setPlaceholderText(QStringLiteral("+994 50 123 45 67"));
    phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    QObject::connect(
            phoneField, &QLineEdit::textEdited, phoneField,
            [phoneField](const QString &typed) { keepPhoneCharacters(phoneField, typed); });
    column->addWidget(phoneField);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("İmtina"), content);
    cancel->setObjectName(QStringLiteral("deliveryCancel"));
    cancel->setFlat(true);
    auto *confirm = new QPushButton(QStringLiteral("Təsdiqlə"), content);
    confirm->setObjectName(QStringLiteral("deliveryConfirm"));
    for (QPushButton *button : {cancel, confirm}) {
        button->setMinimumHeight(AppTheme::kMinTouchSize);
        buttons->addWidget(button);
    }
    column->addSpacing(6);
    column->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.closeWith(std::nullopt); });
    QObject::connect(
            confirm, &QPushButton::clicked, &dialog, [&dialog, addressField, phoneField, error] {
                const QString typed = addressField->toPlainText().trimmed();
                if (typed.isEmpty()) {
                    error->setText(QStringLiteral("Ünvan boş ola bilməz"));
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
                if (!values || values->size() != 2)
                    done(std::nullopt);
                else
                    done(DeliveryInfo{values->at(0), values->at(1)});
            });
}
