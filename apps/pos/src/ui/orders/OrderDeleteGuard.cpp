/*
 * Decides whether an order deletion may go on and, if not, explains the refusal in a dialog.
 * ensureOrderDeleteAllowed() asks orderDeleteAllowed() and either answers at once or goes through
 * showOrderDeleteRefusal(), which builds its content with refusalContent() and reports the
 * closing. The button and a tap beside the dialog have the same outcome, since the dialog's value
 * is ignored.
 */
#include "ui/orders/OrderDeleteGuard.h"

#include "core/auth/AuthState.h"
#include "core/orders/OrderDeleteGuard.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/orderDelete.h"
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
constexpr char32_t kLockGlyph = 0xE897;

QWidget *refusalContent(AppDialog &dialog)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderDeleteRefusal"));
    content->setFixedWidth(440);
    QFont titleFont = AppTheme::current().textTheme.titleLarge.font();
    titleFont.setBold(true);
    DialogScaffold scaffold(*content, dialog,
                            {.margins = {24, 22, 24, 18}, .spacing = 14, .titleFont = titleFont});
    AppIcon lock;
    lock.family = AppIcon::Family::material;
    lock.codepoint = kLockGlyph;
    scaffold.setIcon(lock, AppTheme::color(Semantic::danger), 26)
            ->setObjectName(QStringLiteral("orderDeleteRefusalIcon"));
    scaffold.title()->setWordWrap(false);
    scaffold.setTitle(OrderDeleteRefusal::title(), QStringLiteral("orderDeleteRefusalTitle"));

    auto *message = new QLabel(OrderDeleteRefusal::message(), content);
    message->setObjectName(QStringLiteral("orderDeleteRefusalMessage"));
    message->setWordWrap(true);
    scaffold.body()->addWidget(message);

    scaffold.actions()->addStretch();
    // Closes without a value, because the dialog has nothing to choose.
    scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("orderDeleteRefusalButton"),
                              OrderDeleteRefusal::acknowledge(), std::nullopt)
            ->setMinimumHeight(AppTheme::kMinTouchSize);
    // Fixes the height now, from the 440 px width and the wrapped message.
    content->adjustSize();
    return content;
}
} // namespace

namespace OrderDeleteRefusal {
QString title()
{
    return t(tr::orderDeleteRefusalTitle);
}

QString message()
{
    return t(tr::orderDeleteRefusalMessage);
}

QString acknowledge()
{
    return t(tr::orderDeleteRefusalAcknowledge);
}
} // namespace OrderDeleteRefusal

AppDialog *showOrderDeleteRefusal(QWidget *context, std::function<void()> closed)
{
    return openAppDialog(
            refusalContent, context,
            [closed = std::move(closed)](const std::optional<QVariant> &) {
                if (closed)
                    closed();
            },
            /*barrierDismissible=*/true);
}

void ensureOrderDeleteAllowed(QWidget *context, bool lockOn, const AuthState &auth,
                              std::function<void(bool)> answer)
{
    // `auth` is used only for this check and not kept, so it need not outlive the call. `answer`
    // is called without an emptiness test on both paths and must hold a function, unlike `closed`
    // above.
    if (orderDeleteAllowed(lockOn, auth)) {
        answer(true);
        return;
    }
    showOrderDeleteRefusal(context, [answer = std::move(answer)] { answer(false); });
}

} // namespace velmora::pos
