/*
 * Builds the loading, list, empty and failure pages once, in the constructor, and hands each to
 * `m_faces`; the show methods then only switch between them. A caller gives the list its model and
 * delegate, may add the pull gesture, and reports each load by calling showLoading at its start
 * and showRows or showFailure at its end. No model signal is connected here, so a change in the
 * rows alters the choice between list and empty text only at the next showRows. Colours and
 * translated texts are read at construction, so a new theme or language needs a new view.
 */
#include "features/audit/AuditAreaView.h"

#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/mod.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/LoadStates.h"
#include "uikit/PullToReload.h"
#include "uikit/WidgetStyle.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

// `parent` must not be null: its pixel ratio is read to render the icon for the screen it is on.
QLabel *areaGlyph(const QString &icon, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(AppIcons::named(icon).pixmap(size, colour, parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

AuditAreaView::AuditAreaView(const QString &name, const QString &emptyText,
                             std::function<void()> retry, QWidget *parent)
    : QWidget(parent)
    , m_faces(this)
{
    setObjectName(name);
    QWidget *loading = makeLoadingPage(QString(), this, QSize(120, 6));
    loading->setObjectName(name + QStringLiteral("Loading"));
    m_faces.setPage(LoadStates::State::loading, loading);

    m_list = new QListView(this);
    m_list->setObjectName(name + QStringLiteral("List"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses that size for the rest, so the delegate must give every
    // row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are laid out again when the view is resized; with the horizontal bar off, a row left
    // too wide could not be scrolled into view.
    m_list->setResizeMode(QListView::Adjust);
    m_faces.setPage(LoadStates::State::content, m_list);

    const QColor grey = AppTheme::textSecondary();
    m_empty = new QWidget(this);
    m_empty->setObjectName(name + QStringLiteral("Empty"));
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(areaGlyph(QStringLiteral("inbox"), grey, 48, m_empty), 0,
                           Qt::AlignHCenter);
    auto *emptyLabel = new DataLabel(emptyText, m_empty);
    emptyLabel->setObjectName(name + QStringLiteral("EmptyText"));
    setTextColor(emptyLabel, grey);
    emptyLayout->addWidget(emptyLabel, 0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    m_faces.setPage(LoadStates::State::empty, m_empty);

    m_failure = new QWidget(this);
    m_failure->setObjectName(name + QStringLiteral("Failure"));
    auto *failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setSpacing(8);
    failureLayout->addStretch();
    const QColor danger = AppTheme::color(Semantic::danger);
    failureLayout->addWidget(areaGlyph(QStringLiteral("cloud_off"), danger, 44, m_failure), 0,
                             Qt::AlignHCenter);
    auto *title = new DataLabel(t(tr::modAuditLoadFailed), m_failure);
    setTextStyle(title, 15, QFont::Bold);
    failureLayout->addWidget(title, 0, Qt::AlignHCenter);
    m_failureText = new DataLabel(m_failure);
    m_failureText->setObjectName(name + QStringLiteral("FailureText"));
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setMaximumWidth(460);
    setTextColor(m_failureText, AppTheme::textSecondary());
    // Centred by stretches, not by alignment, so the wrapped text gets the
    // height its lines need.
    auto *textLine = new QHBoxLayout;
    textLine->addStretch();
    textLine->addWidget(m_failureText, 100);
    textLine->addStretch();
    failureLayout->addLayout(textLine);
    m_retry = makeButton(ButtonRole::secondary, QString(), t(tr::modAuditRefresh), m_failure);
    m_retry->setObjectName(name + QStringLiteral("Retry"));
    m_retry->setIcon(AppIcons::named(QStringLiteral("refresh")).icon(AppTheme::controlText()));
    // The callback is moved into the connection, which lives as long as the button and this view.
    // With an empty `retry` a click does nothing.
    connect(m_retry, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    failureLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch();
    m_faces.setPage(LoadStates::State::failed, m_failure);
}

// Leaves the visible page as it is: showRows has to follow before the list or the empty text
// appears.
void AuditAreaView::setList(QAbstractItemModel *model, QAbstractItemDelegate *delegate)
{
    m_list->setModel(model);
    m_list->setItemDelegate(delegate);
}

void AuditAreaView::setPullToRefresh(std::function<void()> pulled)
{
    m_pull = new PullToReload(m_list);
    // With `this` as the context object, the connection ends with the view, so `pulled` is not
    // called after that.
    connect(m_pull, &PullToReload::reloadRequested, this, std::move(pulled));
}

void AuditAreaView::showLoading()
{
    m_faces.show(LoadStates::State::loading);
}

void AuditAreaView::showRows()
{
    // A list without a model counts as empty, so calling this before setList shows the empty text.
    const bool any = m_list->model() && m_list->model()->rowCount() > 0;
    m_faces.show(any ? LoadStates::State::content : LoadStates::State::empty);
    // `m_pull` stays null unless setPullToRefresh was called. Both outcomes of a load end the
    // pull; showLoading leaves it running.
    if (m_pull)
        m_pull->finished();
}

void AuditAreaView::showFailure(const QString &message)
{
    m_failureText->setText(message);
    // With no message the label is hidden, so the title and the retry button close up instead of
    // keeping a blank line between them.
    m_failureText->setVisible(!message.isEmpty());
    m_faces.show(LoadStates::State::failed);
    if (m_pull)
        m_pull->finished();
}

} // namespace velmora::pos
