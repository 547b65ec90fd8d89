/*
 * Asks the bar's yes-or-no questions in a dialog and hands the answer to a callback. The two
 * public functions only choose the texts; the shared ask builds the content, gives each button its
 * result and turns the dialog's optional answer into a plain bool. The texts are read when the
 * question is asked, so an open dialog keeps the language it was opened in.
 */
#include "TopBarConfirm.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/auth.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/nav.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Holds its texts by value, so the dialog's builder can keep a whole copy of the question.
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
    // Captures the question by value, because q is a temporary of the caller and the builder must
    // not depend on it.
    auto builder = [q](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(q.name);
        content->setFixedWidth(420);
        DialogScaffold scaffold(*content, dialog);
        if (q.destructive)
            scaffold.setIcon(AppIcons::named(QStringLiteral("logout")),
                             AppTheme::color(Semantic::danger));
        scaffold.title()->setWordWrap(false);
        scaffold.setTitle(q.title);
        auto *body = new DataLabel(q.body, content);
        body->setObjectName(QStringLiteral("dialogBody"));
        body->setWordWrap(true);
        scaffold.body()->addWidget(body);

        scaffold.actions()->addStretch(1);
        // The result is a QVariant holding a bool, which has to match the type openAppDialogOf is
        // asked for below. For the name "logoutConfirm" the buttons are called "logoutConfirmNo"
        // and "logoutConfirmYes".
        QPushButton *no = scaffold.addClosingAction(ButtonRole::text, q.name + QStringLiteral("No"),
                                                    q.no, QVariant(false));
        QPushButton *yes = scaffold.addClosingAction(
                q.destructive ? ButtonRole::destructive : ButtonRole::primary,
                q.name + QStringLiteral("Yes"), q.yes, QVariant(true));
        for (QPushButton *button : {no, yes})
            button->setMinimumHeight(AppTheme::kMinTouchSize);
        return content;
    };
    // A dialog closed without either button gives no value, which counts as false, so nothing is
    // cleared or signed out without an explicit yes. An empty callback is allowed.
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
    // A missing name and an empty one are treated alike: both put the default user text into the
    // body's placeholder.
    QString body = texts.t(tr::navLogoutConfirmBody)
                           .arg(name.isEmpty() ? texts.t(tr::navDefaultUser) : name);
    // Added only after the name has been filled in, as a paragraph of its own below a blank line.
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

} // namespace velmora::pos
