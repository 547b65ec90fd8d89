/*
 * Shows a list of print targets that arrives and leaves as one string, and lets the user change
 * it. The constructor splits the string into m_targets and text() joins it again. Adding, editing
 * and removing rows all work on m_targets, then call rebuild() and only then emit changed(), so a
 * listener that reads text() gets the new list. The widget does no printing and doesn't judge
 * addresses: a test is passed on through testRequested(), and a message comes in through
 * setError().
 */
#include "features/hardware/RoutingTargetField.h"

#include "features/hardware/RoutingTexts.h"

#include "core/hardware/printer/PrintDispatch.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

// The fixed parts are built once here; the rows come from rebuild(). Filling in the starting text
// does not emit changed(), so that signal means a later edit.
RoutingTargetField::RoutingTargetField(const QString &key, const QString &title,
                                       const QString &text,
                                       std::function<QList<DiscoveredPrinter>()> knownPrinters,
                                       QWidget *parent)
    : QWidget(parent)
    , m_key(key)
    , m_targets(PrintDispatch::splitTargets(text))
    , m_knownPrinters(std::move(knownPrinters))
{
    setObjectName(QStringLiteral("routeField_") + key);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    auto *heading = new DataLabel(title, this);
    setTextStyle(heading, 14, QFont::DemiBold);
    head->addWidget(heading, 1);
    m_badge = new DataLabel(this);
    m_badge->setObjectName(QStringLiteral("routeFieldBadge"));
    setTextStyle(m_badge, 12, QFont::Bold);
    setTextColor(m_badge, AppTheme::accent());
    head->addWidget(m_badge);
    auto *test = makeBareIconButton(QStringLiteral("routeFieldTest"), AppIcons::printer(),
                                    AppTheme::textPrimary2(), 22, this);
    test->setToolTip(RoutingTexts::kTestTip);
    connect(test, &QToolButton::clicked, this, &RoutingTargetField::testRequested);
    head->addWidget(test);
    column->addLayout(head);
    // The rows have a layout of their own so that rebuild() can empty it without touching the
    // heading, the add button or the message.
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(2);
    column->addLayout(m_lines);
    QPushButton *add = makeButton(ButtonRole::text, QStringLiteral("routeFieldAdd"),
                                  QStringLiteral("+ ") + RoutingTexts::kAddPrinter, this);
    connect(add, &QPushButton::clicked, this, [this, add] {
        auto *menu = new QMenu(this);
        // popup() returns at once, so the menu must live on the heap after this handler ends. Each
        // click makes a new one, and closing it frees it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // Asked again on each click, so the menu offers the printers known at that moment. With no
        // callback or an empty list, only manual entry is left.
        const QList<DiscoveredPrinter> known =
                m_knownPrinters ? m_knownPrinters() : QList<DiscoveredPrinter>{};
        for (const DiscoveredPrinter &printer : known) {
            // Copied for the action's handler, because the list is gone by the time an entry is
            // picked.
            const QString target = printer.target;
            menu->addAction(printer.label, this, [this, target] { addTarget(target); });
        }
        if (!known.isEmpty())
            menu->addSeparator();
        menu->addAction(RoutingTexts::kManual, this, [this] {
            openTargetDialog(QString(), [this](const QString &typed) { addTarget(typed); });
        });
        menu->popup(add->mapToGlobal(QPoint(0, add->height())));
    });
    column->addWidget(add, 0, Qt::AlignLeft);
    m_error = new DataLabel(this);
    m_error->setObjectName(QStringLiteral("routeFieldError"));
    m_error->setWordWrap(true);
    setTextStyle(m_error, 12, QFont::DemiBold);
    setTextColor(m_error, AppTheme::color(Semantic::danger));
    m_error->hide();
    column->addWidget(m_error);
    rebuild();
}

QString RoutingTargetField::text() const
{
    // Two targets "a" and "b" give "a | b"; no targets give an empty string.
    return m_targets.join(QStringLiteral(" | "));
}

// Takes both menu picks and typed text. A blank target or one already listed (compared with case)
// changes nothing and emits nothing.
void RoutingTargetField::addTarget(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty() || m_targets.contains(trimmed))
        return;
    m_targets.append(trimmed);
    rebuild();
    emit changed();
}

// No value clears and hides the message. Edits to the targets leave it standing until the next
// call.
void RoutingTargetField::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

// Keeping an emptied text removes the target, while cancelling leaves it as it was.
void RoutingTargetField::editTarget(int index)
{
    openTargetDialog(m_targets.value(index), [this, index](const QString &typed) {
        // The list may have shrunk before the dialog answers: index 1 is past the end once a
        // single target remains.
        if (index >= m_targets.size())
            return;
        if (typed.isEmpty())
            m_targets.removeAt(index);
        else
            m_targets[index] = typed;
        // Changing "a" to "b" in the list a, b gives b, b, which shrinks to a single b.
        m_targets.removeDuplicates(); // a target twice keeps its first place
        rebuild();
        emit changed();
    });
}

// Calls done with the trimmed text only if the dialog closes with a value. A kept empty text still
// counts as a value, so the callers decide what it means: addTarget() ignores it, editTarget()
// removes the row.
void RoutingTargetField::openTargetDialog(const QString &initial, std::function<void(QString)> done)
{
    openAppDialog(
            [initial](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("routeTargetDialog"));
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(initial.isEmpty() ? RoutingTexts::kAddPrinter
                                                    : RoutingTexts::kEditPrinter);
                auto *caption = new DataLabel(RoutingTexts::kPrinterAddress, content);
                scaffold.body()->addWidget(caption);
                auto *field = new QLineEdit(initial, content);
                field->setObjectName(QStringLiteral("routeTargetInput"));
                field->setPlaceholderText(RoutingTexts::kTargetHint);
                field->setMinimumWidth(420);
                field->setMinimumHeight(AppTheme::kMinTouchSize);
                scaffold.body()->addWidget(field);
                for (const QString &line :
                     {RoutingTexts::kGuideNetwork, RoutingTexts::kGuideSystem}) {
                    auto *guide = new DataLabel(line, content);
                    setTextStyle(guide, 12);
                    setTextColor(guide, AppTheme::textMuted());
                    scaffold.body()->addWidget(guide);
                }
                scaffold.actions()->addStretch(1);
                scaffold.addClosingAction(ButtonRole::secondary,
                                          QStringLiteral("routeTargetCancel"),
                                          RoutingTexts::kCancel, std::nullopt);
                QPushButton *keep =
                        scaffold.addAction(ButtonRole::primary, QStringLiteral("routeTargetKeep"),
                                           RoutingTexts::kKeep);
                QObject::connect(keep, &QPushButton::clicked, &dialog,
                                 [&dialog, field] { dialog.closeWith(field->text().trimmed()); });
                // Enter goes through the button's click, so both ways of keeping share one path.
                QObject::connect(field, &QLineEdit::returnPressed, keep, &QPushButton::click);
                return content;
            },
            this,
            [done](std::optional<QVariant> value) {
                if (value)
                    done(value->toString());
            });
}

// Draws all rows anew from m_targets. It must run after every change to the list, because the row
// buttons hold indexes into it.
void RoutingTargetField::rebuild()
{
    // Later: the button that asked for this may be one of them.
    while (QLayoutItem *item = m_lines->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The old widget stays a child of this one until its deferred deletion, so without
            // hiding it could still show among the new rows.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting that does not delete its widget.
        delete item;
    }
    // The badge has text from two targets on; with none or one it is blank.
    m_badge->setText(m_targets.size() >= 2
                             ? QString::number(m_targets.size()) + RoutingTexts::kParallel
                             : QString());
    if (m_targets.isEmpty()) {
        auto *none = new DataLabel(RoutingTexts::kNoTargets, this);
        none->setObjectName(QStringLiteral("routeFieldEmpty"));
        setTextStyle(none, 12);
        setTextColor(none, AppTheme::textMuted());
        m_lines->addWidget(none);
        return;
    }
    for (int i = 0; i < m_targets.size(); ++i) {
        // One widget holds the whole row, so the clearing loop above finds it through
        // item->widget() and its buttons go with it.
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        QPushButton *target = makeButton(ButtonRole::quiet, QStringLiteral("routeFieldTarget"),
                                         m_targets.at(i), line);
        connect(target, &QPushButton::clicked, this, [this, i] { editTarget(i); });
        row->addWidget(target, 1);
        auto *remove = makeBareIconButton(QStringLiteral("routeFieldRemove"),
                                          AppIcons::named(QStringLiteral("close")),
                                          AppTheme::textSecondary(), 18, line);
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // Guards against an index beyond the list, since the number was fixed when the row was
            // built.
            if (i < m_targets.size()) {
                m_targets.removeAt(i);
                rebuild();
                emit changed();
            }
        });
        row->addWidget(remove);
        m_lines->addWidget(line);
    }
}

} // namespace velmora::pos
