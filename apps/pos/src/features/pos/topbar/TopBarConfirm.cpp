#include "TopBarConfirm.h"

#include "core/i18n/TranslationsProvider.h"
#include "core/theme/AppIcons.h"
#include "core/theme/AppTheme.h"
#include "features/pos/topbar/TopBarStyle.h"
#include "i18n/TextKeys.h"
#include "ui/kit/AppDialog.h"
#include "ui/theme/WidgetLook.h"
#include "ui/kit/DataLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct Question
{
    QString name; // object name of the content; its buttons are "<name>No" and "<name>Yes"
    QString title;
    QString body;
    QString no;
    QString yes;
    bool destructive = false; // the red sign-out icon and a red confirming button
};

void ask(QWidget *context, const Question &q, std::function<void(bool)> done)
{
    auto builder = [q](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(q.name);
        content->setFixedWidth(420);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 22, 24, 16);
        column->setSpacing(12);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(10);
        if (q.destructive) {
            auto *icon = new QLabel(content);
            icon->setPixmap(
                    AppIcons::named(QStringLiteral("logout"))
                            .pixmap(24, TopBarStyle::kDanger, content->devicePixelRatioF()));
            titleRow->addWidget(icon);
        }
        auto *title = new DataLabel(q.title, content);
        title->setObjectName(QStringLiteral("dialogTitle"));
        setTextStyle(title, 20, QFont::DemiBold);
        titleRow->addWidget(title, 1);
        column->addLayout(titleRow);
        auto *body = new DataLabel(q.body, content);
        body->setObjectName(QStringLiteral("dialogBody"));
        body->setWordWrap(true);
        column->addWidget(body);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto *no = new QPushButton(q.no, content);
        no->setObjectName(q.name + QStringLiteral("No"));
        no->setFlat(true);
        auto *yes = new QPushButton(q.yes, content);
        yes->setObjectName(q.name + QStringLiteral("Yes"));
        yes->setProperty("destructive", q.destructive);
        for (QPushButton *button : {no, yes}) {
            button->setMinimumHeight(AppTheme::kMinTouchSize);
            buttons->addWidget(button);
        }
        QObject::connect(no, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.closeWith(QVariant(false)); });
        QObject::connect(yes, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.closeWith(QVariant(true)); });
        column->addLayout(buttons);
        return content;
    };
    openAppDialogOf<bool>(builder, context, [done = std::move(done)](std::optional<bool> answer) {
        if (done)
            done(answer.value_or(false));
    });
}

} // namespace

void askToClearCart(QWidget *context, std::function<void(bool)> done)
{
    const Translations &texts = translationsProvider().state();
    ask(context,
        Question{.name = QStringLiteral("newOrderConfirm"),
                 .title = texts.t(tr::posNewOrderTitle),
                 .body = texts.t(tr::posNewOrderConfirmClearAlt),
                 .no = texts.t(tr::commonNo),
                 .yes = texts.t(tr::commonYes)},
        std::move(done));
}

void askToSignOut(QWidget *context, const std::optional<QString> &userName, bool dropsCartLines,
                  std::function<void(bool)> done)
{
    const Translations &texts = translationsProvider().state();
    const QString name = userName.value_or(QString());
    QString body = texts.t(tr::navLogoutConfirmBody)
                           .arg(name.isEmpty() ? texts.t(tr::navDefaultUser) : name);
    if (dropsCartLines)
        body += QStringLiteral("\n\n") + texts.t(tr::navLogoutClearsCart);
    ask(context,
        Question{.name = QStringLiteral("logoutConfirm"),
                 .title = texts.t(tr::authLogout),
                 .body = body,
                 .no = texts.t(tr::commonCancel),
                 .yes = texts.t(tr::authLogout),
                 .destructive = true},
        std::move(done));
}
