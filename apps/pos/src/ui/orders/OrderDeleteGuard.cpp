#include "ui/orders/OrderDeleteGuard.h"

#include "core/auth/AuthService.h"
#include "core/orders/OrderDeleteGuard.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/theme/AppIcons.h"
#include "core/theme/AppPalette.h"
#include "core/theme/AppTheme.h"
#include "ui/kit/AppDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr char32_t kLockGlyph = 0xE897;

QWidget *refusalContent(AppDialog &dialog)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orderDeleteRefusal"));
    content->setFixedWidth(440);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("orderDeleteRefusalIcon"));
    AppIcon lock;
    lock.family = AppIcon::Family::material;
    lock.codepoint = kLockGlyph;
    icon->setPixmap(lock.pixmap(26, QColor::fromRgba(kDangerRed), content->devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(OrderDeleteRefusal::title(), content);
    title->setObjectName(QStringLiteral("orderDeleteRefusalTitle"));
    QFont font = AppTheme::current().textTheme.titleLarge.font();
    font.setBold(true);
    title->setFont(font);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto *message = new QLabel(OrderDeleteRefusal::message(), content);
    message->setObjectName(QStringLiteral("orderDeleteRefusalMessage"));
    message->setWordWrap(true);
    column->addWidget(message);

    auto *button = new QPushButton(OrderDeleteRefusal::acknowledge(), content);
    button->setObjectName(QStringLiteral("orderDeleteRefusalButton"));
    button->setMinimumHeight(44);
    QObject::connect(button, &QPushButton::clicked, &dialog,
                     [&dialog] { dialog.closeWith(std::nullopt); });
    column->addWidget(button, 0, Qt::AlignRight);
    content->adjustSize();
    return content;
}
} // namespace

namespace OrderDeleteRefusal {
QString title()
{
    return QStringLiteral("İcazə yoxdur");
}

QString message()
{
    return QStringLiteral("Sifarişdən məhsul silmək və sifarişi ləğv etmək yalnız KASSİR və ADMİN "
                          "üçün açıqdır.\n\nZəhmət olmasa kassiri çağırın.\n\n(Bu qayda "
                          "Tənzimləmələr → Təhlükəsizlik bölməsindən idarə olunur.)");
}

QString acknowledge()
{
    return QStringLiteral("Aydındır");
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
    if (orderDeleteAllowed(lockOn, auth)) {
        answer(true);
        return;
    }
    showOrderDeleteRefusal(context, [answer = std::move(answer)] { answer(false); });
}

void ensureOrderDeleteAllowed(QWidget *context, std::function<void(bool)> answer)
{
    ensureOrderDeleteAllowed(context, waiterDeleteLockProvider().state(), authProvider().state(),
                             std::move(answer));
}
