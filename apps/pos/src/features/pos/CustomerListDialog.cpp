/*
 * Shows customers as a scrolling column of buttons and passes the picked one to a callback. The
 * dialog's result is a row number rather than a customer: each button closes the dialog with its
 * position, and the handler at the end looks that position up in its own copy of the list. Builder
 * and handler must therefore see the same list in the same order.
 */
#include "features/pos/CustomerListDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/pos.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"
#include "uikit/DataLabel.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

void showCustomerListDialog(QWidget *context, const QString &title,
                            const QList<CustomerEntity> &customers,
                            std::function<void(std::optional<CustomerEntity>)> done)
{
    // Title and list are captured by copy, so the builder does not depend on the caller's
    // arguments staying alive.
    auto builder = [title, customers](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("selectCustomerDialog"));
        content->setFixedWidth(460);
        DialogScaffold scaffold(*content, dialog);
        scaffold.setTitle(title);
        QVBoxLayout *column = scaffold.body();
        // Without customers there is no button to tap, so this dialog can only end without a
        // choice.
        if (customers.isEmpty()) {
            auto *none = new QLabel(t(tr::posNoCustomers), content);
            none->setObjectName(QStringLiteral("noCustomers"));
            none->setWordWrap(true);
            setTextColor(none, AppTheme::textMuted());
            column->addWidget(none);
            return content;
        }
        auto *scroll = new QScrollArea(content);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list takes the width of the scroll area, which is why the horizontal bar can stay
        // off.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        for (int i = 0; i < customers.size(); ++i) {
            const CustomerEntity &customer = customers[i];
            QString line = customer.fullName();
            // A missing phone and an empty one are treated alike: the row is the name alone,
            // without a dash.
            if (const QString phone = customer.phone().value_or(QString()); !phone.isEmpty())
                line += QStringLiteral(" — ") + phone;
            auto *choice =
                    makeButton(ButtonRole::text, QStringLiteral("customerChoice"), line, list);
            choice->setMinimumHeight(AppTheme::kMinTouchSize);
            // The row number is captured by value because the loop variable is gone by the time of
            // a tap.
            QObject::connect(choice, &QPushButton::clicked, &dialog,
                             [&dialog, i] { dialog.closeWith(QVariant(i)); });
            rows->addWidget(choice);
        }
        rows->addStretch(1);
        scroll->setWidget(list);
        // Counts 48 pixels a row plus 8, up to 420: three customers give 152, eight give 392, and
        // nine would give 440, so from there on the list scrolls.
        scroll->setFixedHeight(std::min(420, int(customers.size()) * 48 + 8));
        column->addWidget(scroll);
        return content;
    };
    openAppDialogOf<int>(builder, context,
                         [customers, done = std::move(done)](std::optional<int> chosen) {
                             if (!done)
                                 return;
                             // The range check keeps the lookup below inside the list; a result
                             // outside it counts as no choice.
                             if (!chosen || *chosen < 0 || *chosen >= customers.size())
                                 done(std::nullopt);
                             else
                                 done(customers[*chosen]);
                         });
}

} // namespace velmora::pos
