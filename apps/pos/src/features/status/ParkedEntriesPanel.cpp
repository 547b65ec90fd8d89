/*
 * Shows the sync entries that are parked, each with its kind, time and reason, and lets a
 * permitted user send them again. reload fetches the entries and passes them to show, which
 * rebuilds the rows or hides the whole panel when there are none. A successful sendAgain leads
 * back into reload, so the rows follow the stored entries and are not edited in place.
 */
#include "features/status/ParkedEntriesPanel.h"

#include "platform/i18n/TranslationsProvider.h"
#include "core/sync/SyncVocabulary.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/st.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// What an entry is about in the reader's words; a word this terminal does not
// know (an entry handed over by another terminal) as it is stored.
QString entryKindText(const QString &entityType)
{
    // An unknown word gives no value here, and the stored word itself is then shown, so the entry
    // still has a description.
    const std::optional<SyncEntity> entity = syncEntityFromWord(entityType);
    if (!entity)
        return entityType;
    switch (*entity) {
    case SyncEntity::order: return t(tr::stEntryOrder);
    case SyncEntity::orderItems: return t(tr::stEntryOrderItems);
    case SyncEntity::orderStatus: return t(tr::stEntryOrderStatus);
    case SyncEntity::payment: return t(tr::stEntryPayment);
    case SyncEntity::tip: return t(tr::stEntryTip);
    case SyncEntity::customer: return t(tr::stEntryCustomer);
    }
    // Reached only by a value outside the cases above; it falls back to the stored word as well.
    return entityType;
}

DataLabel *textLine(const QString &objectName, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new DataLabel(QString(), parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    setTextStyle(label, size);
    setTextColor(label, colour);
    return label;
}

} // namespace

ParkedEntriesPanel::ParkedEntriesPanel(ParkedEntriesSources sources, QWidget *parent)
    : RoundedPanel(AppTheme::surface(), AppTheme::borderColor(), 12, parent)
    , m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("statusParked"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    m_title = textLine(QStringLiteral("statusParked_title"), 15, AppTheme::textPrimary2(), this);
    setTextStyle(m_title, 15, QFont::Bold);
    column->addWidget(m_title);
    column->addWidget(
            textLine(QStringLiteral("statusParked_hint"), 13, AppTheme::textSecondary(), this));
    // The hint's pointer was not kept, so the label is looked up by its object name. Both strings
    // must match, or the lookup returns null.
    findChild<DataLabel *>(QStringLiteral("statusParked_hint"))->setText(t(tr::stParkedHint));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    m_note = textLine(QStringLiteral("statusParked_note"), 13, AppTheme::textSecondary(), this);
    m_note->hide();
    column->addWidget(m_note);
    m_sendAgain = makeButton(ButtonRole::secondary, QStringLiteral("statusParkedSendAgain"),
                             t(tr::stParkedSendAgain), this);
    connect(m_sendAgain, &QPushButton::clicked, this, &ParkedEntriesPanel::sendAgain);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    actions->addWidget(m_sendAgain);
    column->addLayout(actions);
    // The panel starts hidden and appears only once show receives at least one entry.
    hide();
}

void ParkedEntriesPanel::reload()
{
    QCoro::connect(m_sources.load(), this, [this](std::optional<QList<ParkedEntry>> entries) {
        // Unreadable: the queue row already says it does not know.
        show(entries.value_or(QList<ParkedEntry>()));
    });
}

// This overload hides QWidget's show() inside the class, which is why visibility is set through
// setVisible. The note is left alone, so the result of sending again survives the reload that
// follows it.
void ParkedEntriesPanel::show(const QList<ParkedEntry> &entries)
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    setVisible(!entries.isEmpty());
    if (entries.isEmpty())
        return;
    m_title->setText(QStringLiteral("%1 (%2)").arg(t(tr::stParkedTitle)).arg(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const ParkedEntry &entry = entries.at(i);
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("statusParkedEntry%1").arg(i));
        auto *lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        DataLabel *what = textLine(row->objectName() + QStringLiteral("_what"), 13,
                                   AppTheme::textPrimary2(), row);
        // Both values go in with one arg call, so a stored word that happens to contain "%2" is
        // not taken for a placeholder.
        what->setText(QStringLiteral("%1 · %2").arg(
                entryKindText(entry.entityType),
                entry.createdAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
        lines->addWidget(what);
        DataLabel *reason = textLine(row->objectName() + QStringLiteral("_reason"), 12,
                                     AppTheme::textSecondary(), row);
        reason->setText(entry.reason);
        lines->addWidget(reason);
        m_rows->addWidget(row);
    }
    // The permission is asked anew on each rebuild, and a missing callback counts as no. The
    // button also needs a send callback, because sendAgain calls it without testing it.
    const bool mayManage = m_sources.mayManage && m_sources.mayManage();
    m_sendAgain->setVisible(mayManage && bool(m_sources.sendAgain));
    m_sendAgain->setEnabled(true);
}

void ParkedEntriesPanel::sendAgain()
{
    // Disabled while the request runs, so a second tap cannot start another one; the handler
    // enables it again after success and failure alike.
    m_sendAgain->setEnabled(false);
    QCoro::connect(m_sources.sendAgain(), this, [this](Result<int> sent) {
        m_sendAgain->setEnabled(true);
        m_note->setText(sent ? t(tr::stParkedSentAgain).arg(sent.value()) : sent.failure().message);
        m_note->show();
        // After a failure the rows stay as they are, with the failure's message in the note, and
        // the user can try again.
        if (!sent)
            return;
        // The reload runs asynchronously, so sentAgain may reach its listeners before the rows are
        // refreshed. If no entries remain, the panel hides, and the note with it.
        reload();
        emit sentAgain();
    });
}

} // namespace velmora::pos
