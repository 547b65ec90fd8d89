/*
 * Opens a dialog that lays out one audit entry as label and value rows, followed by its changed
 * values when there are any. showAuditDetail only passes a builder to openAppDialog; the builder
 * makes the content, fills the scaffold's icon, title, body and actions, and returns the finished
 * widget. The rows sit in a scroll area inside the scaffold's body, so a long entry scrolls
 * between a fixed title and button. Nothing is edited here, and the dialog's result is ignored.
 */
#include "features/audit/AuditDetailDialog.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "features/audit/AuditTiles.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// Of these 400, the label column takes 90 and the grid's horizontal spacing 10, which leaves 300
// for a value before it wraps.
constexpr int kDetailWidth = 400;
constexpr int kLabelColumn = 90;

void addAuditDetailRow(QGridLayout *grid, QWidget *parent, const QString &label,
                       const QString &value, const QString &name)
{
    // A new grid already reports one row, so the first call writes to row 1 and the next to row 2;
    // row 0 stays empty and takes no space. Each call therefore appends below the one before, and
    // the order of the calls is the order on screen.
    const int row = grid->rowCount();
    auto *labelText = new DataLabel(label, parent);
    labelText->setFixedWidth(kLabelColumn);
    setTextStyle(labelText, 13);
    setTextColor(labelText, AppTheme::textSecondary());
    // Aligned to the top so that the label stays beside the first line of a value that wraps.
    grid->addWidget(labelText, row, 0, Qt::AlignTop);
    auto *valueText = new DataLabel(value, parent);
    valueText->setObjectName(name);
    valueText->setWordWrap(true);
    valueText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(valueText, 13, QFont::DemiBold);
    grid->addWidget(valueText, row, 1);
}

} // namespace

AppDialog *showAuditDetail(QWidget *context, const AuditEntry &entry)
{
    // The entry is captured by copy, so the builder does not depend on the caller's reference
    // staying valid.
    const auto builder = [entry](AppDialog &dialog) -> QWidget * {
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("auditDetail"));
        DialogScaffold scaffold(*content, dialog, {.titleSize = 18, .titleWeight = QFont::Bold});
        const AuditActionLook look = auditActionLook(entry.action);
        scaffold.setIcon(AppIcons::named(look.icon), look.colour);
        scaffold.setTitle(entry.actionLabel() + QStringLiteral(" · ") + entry.entityLabel());

        auto *rows = new QWidget;
        rows->setFixedWidth(kDetailWidth);
        auto *column = new QVBoxLayout(rows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(8);
        grid->setColumnStretch(1, 1);
        // Stands in for an absent optional value only; one that is present but empty is shown as
        // it is.
        const QString none = QStringLiteral("—");
        // The time is printed in whatever time zone `createdAt` carries, without conversion, on a
        // 24-hour clock.
        addAuditDetailRow(grid, rows, t(tr::modAuditDetailDate),
                          entry.createdAt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                          QStringLiteral("auditDetailDate"));
        addAuditDetailRow(grid, rows, t(tr::modAuditDetailUser), entry.actorEmail.value_or(none),
                          QStringLiteral("auditDetailUser"));
        addAuditDetailRow(grid, rows, t(tr::modAuditDetailEntityId), entry.entityId.value_or(none),
                          QStringLiteral("auditDetailEntityId"));
        addAuditDetailRow(grid, rows, t(tr::modAuditDetailIp), entry.ipAddress.value_or(none),
                          QStringLiteral("auditDetailIp"));
        // Unlike the rows above, this one is left out altogether when the value is absent or
        // empty.
        if (entry.userAgent && !entry.userAgent->isEmpty())
            addAuditDetailRow(grid, rows, t(tr::modAuditDetailDevice), *entry.userAgent,
                              QStringLiteral("auditDetailDevice"));
        column->addLayout(grid);

        if (!entry.changes.isEmpty()) {
            auto *heading = new DataLabel(t(tr::modAuditDetailChanges), rows);
            setTextStyle(heading, 13, QFont::Bold);
            column->addWidget(heading);
            auto *box = new RoundedPanel(AppTheme::inputBg(), AppTheme::borderColor(), 8, rows);
            auto *boxLine = new QHBoxLayout(box);
            boxLine->setContentsMargins(10, 8, 10, 8);
            auto *changes = new DataLabel(auditPrettyChanges(entry.changes), box);
            changes->setObjectName(QStringLiteral("auditDetailChanges"));
            changes->setWordWrap(true);
            changes->setTextInteractionFlags(Qt::TextSelectableByMouse
                                             | Qt::TextSelectableByKeyboard);
            // A fixed-width font gives each character the same width, so any indentation in the
            // text lines up.
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            setTextStyle(changes, mono, 12);
            setTextColor(changes, AppTheme::textPrimary2());
            boxLine->addWidget(changes);
            column->addWidget(box);
        }
        // Takes up spare height when the scroll area is taller than the rows, which would
        // otherwise be spread apart.
        column->addStretch();

        // Taller than the window: the rows scroll, the title and button stay.
        auto *scroll = new QScrollArea(content);
        scroll->setObjectName(QStringLiteral("auditDetailScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of `rows`, which had no parent until now. Its layout has
        // to be in place before this call.
        scroll->setWidget(rows);
        // The rows lie on the dialog's card, not on a page of their own.
        scroll->viewport()->setAutoFillBackground(false);
        // Has to come after setWidget, which turns this property on for the widget it is given.
        rows->setAutoFillBackground(false);
        // The height is taken once, while the dialog is built, so resizing the window later does
        // not change it. A parent 720 high gives 720 - 220 = 500; one 300 high gives 80, which the
        // next lines raise to 160. Without a parent the limit is 480.
        const int room = dialog.parentWidget() ? dialog.parentWidget()->height() - 220 : 480;
        // The extra 12 leave space for a vertical scroll bar beside the rows, whose width is
        // fixed.
        scroll->setMinimumWidth(kDetailWidth + 12);
        scroll->setMaximumHeight(std::max(160, room));
        scaffold.body()->addWidget(scroll);

        scaffold.actions()->addStretch();
        // Closes with no value, which suits the empty result handler passed to openAppDialog
        // below.
        scaffold.addClosingAction(ButtonRole::primary, QStringLiteral("auditDetailClose"),
                                  t(tr::modAuditClose), std::nullopt);
        return content;
    };
    return openAppDialog(builder, context, [](std::optional<QVariant>) {});
}

} // namespace velmora::pos
