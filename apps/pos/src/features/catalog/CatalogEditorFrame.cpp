/*
 * Provides the common shell of the catalog's editing dialogs: a header, a scrolling column of
 * fields, an error box and a footer of actions. The constructor builds the header and the scroll
 * area, the editor adds its fields, and finishLayout() then adds the error box and the buttons,
 * which setError() and setSaving() need to exist. A click on Save or Delete calls save() or
 * remove(), a write is handed to runWrite(), and every outcome ends in finishWrite(), which either
 * closes the dialog or shows the failure. Two flags, one for a running write and one for a running
 * picture upload, decide which buttons can be used.
 */
#include "CatalogEditorFrame.h"

#include "CatalogEditorParts.h"
#include "PicturePicker.h"

#include "core/catalog/CatalogRepository.h"
#include "core/catalog/PictureFileUpload.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/checkout/SellingScreenData.h"
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "platform/i18n/keys/common.h"
#include "platform/i18n/keys/set.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/BusyButton.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/TopToast.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr int kBadgeSide = 40;

} // namespace

// The categories are asked for once, at the moment the sources are put together.
CatalogEditorSources liveCatalogEditorSources(SellingScreenData &data,
                                              CatalogRepository &repository, PicturePicker &picker,
                                              NetworkImageLoader &pictures)
{
    return {repository, picker, pictures, data.categories()};
}

CatalogEditorFrame::CatalogEditorFrame(AppDialog &dialog, CatalogEditorSources sources, bool isNew,
                                       const QString &objectName, QSize maxSize, QWidget *parent)
    : QWidget(parent)
    , m_dialog(dialog)
    , m_sources(sources)
    , m_isNew(isNew)
{
    setObjectName(objectName);
    setMaximumSize(maxSize);
    // The minimum equals the maximum, so the width is fixed while the height can shrink. With a
    // maximum of 560 by 700, the dialog is 560 wide and up to 700 high.
    setMinimumWidth(maxSize.width());
    // The scaffold is a local helper that ends with the constructor. Its body layout is kept in
    // m_body because finishLayout() still has to add the footer to it.
    DialogScaffold scaffold(*this, dialog, {.margins = {0, 0, 0, 0}, .spacing = 0});
    m_body = scaffold.body();

    auto *headerRow = new QWidget(this);
    auto *header = new QHBoxLayout(headerRow);
    header->setContentsMargins(20, 12, 12, 4);
    header->setSpacing(12);
    m_badge = new RoundedPanel(QColor(), QColor(), 10, headerRow);
    m_badge->setFixedSize(kBadgeSide, kBadgeSide);
    auto *badgeLayout = new QVBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_badgeIcon = new QLabel(m_badge);
    badgeLayout->addWidget(m_badgeIcon, 0, Qt::AlignCenter);
    header->addWidget(m_badge);
    m_title = new DataLabel(headerRow);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    setTextStyle(m_title, 18, QFont::Bold);
    header->addWidget(m_title, 1);
    QToolButton *close = makeBareIconButton(objectName + QStringLiteral("Close"),
                                            AppIcons::named(QStringLiteral("close")),
                                            AppTheme::textSecondary(), 22, headerRow);
    close->setToolTip(t(tr::commonClose));
    // Usable while a write runs: the write goes on, its answer is not shown.
    connect(close, &QToolButton::clicked, this, [this] { m_dialog.closeWith(QVariant(false)); });
    header->addWidget(close);
    scaffold.body()->addWidget(headerRow);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("QFrame { background: %1; border: none; }")
                                   .arg(AppTheme::borderColor().name()));
    scaffold.body()->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(objectName + QStringLiteral("Scroll"));
    // The page follows the width of the viewport, which is why the horizontal scroll bar can be
    // switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fields stand on the dialog's own card, its edge included.
    scroll->viewport()->setAutoFillBackground(false);
    m_page = new QWidget(scroll);
    m_page->setObjectName(objectName + QStringLiteral("Page"));
    // The page is selected by its object name, so the name has to be set first. A bare QWidget
    // rule would also match the fields inside the page and clear their backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QWidget#%1"
                                         " { background: transparent; }")
                                  .arg(m_page->objectName()));
    m_page->setAutoFillBackground(false);
    m_fields = new QVBoxLayout(m_page);
    m_fields->setContentsMargins(20, 8, 20, 8);
    m_fields->setSpacing(8);
    scroll->setWidget(m_page);
    // Only the scroll area stretches: the header and the footer keep their height, and the fields
    // scroll when there is too little room.
    scaffold.body()->addWidget(scroll, 1);
}

// The constructor leaves the badge, its icon and the title blank; this fills all three and can be
// called again to change them. `tint` is the share of `colour` mixed into the badge's background,
// while the icon takes the colour undiluted.
void CatalogEditorFrame::setHeader(const QString &icon, const QColor &colour, qreal tint,
                                   const QString &title)
{
    m_badge->setColors(AppTheme::mix(AppTheme::surface(), colour, tint), QColor());
    m_badgeIcon->setPixmap(AppIcons::named(icon).pixmap(24, colour, devicePixelRatioF()));
    m_title->setText(title);
}

// Wraps a field under a caption and returns the wrapper, which the caller still has to place in a
// layout. The field becomes a child of the wrapper, so hiding or deleting the wrapper takes the
// field with it.
QWidget *CatalogEditorFrame::labelled(const QString &label, QWidget *field)
{
    auto *holder = new QWidget(m_page);
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new DataLabel(label, holder);
    // The caption's name is derived from the field's, so the field must be named before it is
    // passed in: a field called "price" gives "priceLabel".
    caption->setObjectName(field->objectName() + QStringLiteral("Label"));
    setTextStyle(caption, 13, QFont::DemiBold);
    setTextColor(caption, AppTheme::textSecondary());
    column->addWidget(caption);
    field->setParent(holder);
    column->addWidget(field);
    return holder;
}

QLineEdit *CatalogEditorFrame::lineEdit(const QString &objectName, const QString &text,
                                        const QString &suffix)
{
    auto *edit = new QLineEdit(text, m_page);
    edit->setObjectName(objectName);
    edit->setMinimumHeight(AppTheme::kMinTouchSize);
    // The unit is a label laid out inside the edit itself, pushed to the right by the stretch. It
    // is not part of the edit's text, so text() returns only what was typed.
    if (!suffix.isEmpty()) {
        auto *unit = new QLabel(suffix, edit);
        setTextColor(unit, AppTheme::textSecondary());
        auto *row = new QHBoxLayout(edit);
        row->setContentsMargins(0, 0, 12, 0);
        row->addStretch();
        row->addWidget(unit);
        // Keeps typed text from running under the unit. The 28 is made of the row's 12 at the edge
        // and 16 for the unit, so a wider suffix needs a larger margin.
        edit->setTextMargins(0, 0, 28, 0);
    }
    return edit;
}

// Call this once, after the last field has been added: the error box goes to the end of the field
// column, and the stretch behind it holds everything at the top. Until then the error box and the
// buttons do not exist, so setError(), setSaving() and refreshActions() must not be called
// earlier.
void CatalogEditorFrame::finishLayout()
{
    const QColor danger = AppTheme::color(Semantic::danger);
    m_errorBox = new RoundedPanel(AppTheme::mix(AppTheme::surface(), danger, 0.10), QColor(), 10,
                                  m_page);
    m_errorBox->setObjectName(objectName() + QStringLiteral("ErrorBox"));
    auto *line = new QHBoxLayout(m_errorBox);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(10);
    auto *glyph = new QLabel(m_errorBox);
    glyph->setPixmap(AppIcons::named(QStringLiteral("error_outline"))
                             .pixmap(20, danger, devicePixelRatioF()));
    line->addWidget(glyph, 0, Qt::AlignTop);
    m_error = new DataLabel(m_errorBox);
    m_error->setObjectName(objectName() + QStringLiteral("Error"));
    m_error->setWordWrap(true);
    setTextColor(m_error, AppTheme::signalText(danger));
    setTextStyle(m_error, 13, QFont::DemiBold);
    line->addWidget(m_error, 1);
    m_errorBox->hide();
    m_fields->addWidget(m_errorBox);
    m_fields->addStretch();

    auto *footer = new QWidget(this);
    auto *actions = new QHBoxLayout(footer);
    actions->setContentsMargins(20, 8, 20, 12);
    actions->setSpacing(8);
    // A new record has nothing to delete, so m_delete stays null and has to be tested wherever it
    // is used.
    if (!m_isNew) {
        m_delete = makeButton(ButtonRole::secondary, objectName() + QStringLiteral("Delete"),
                              t(tr::commonDelete), footer);
        m_delete->setIcon(AppIcons::named(QStringLiteral("delete_outline")).icon(danger));
        m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1;"
                                               " border-radius: 10px; padding: 8px 14px;"
                                               " background: transparent; }")
                                        .arg(AppTheme::signalText(danger).name()));
        m_delete->setFixedHeight(AppTheme::kMinTouchSize);
        connect(m_delete, &QPushButton::clicked, this, [this] {
            // Only a running write holds a delete back. A picture upload does not, which matches
            // refreshActions().
            if (!m_saving)
                remove();
        });
        actions->addWidget(m_delete);
    }
    actions->addStretch();
    m_cancel = makeButton(ButtonRole::text, objectName() + QStringLiteral("Cancel"),
                          t(tr::commonCancelShort), footer);
    // Gives the same answer as the header's close button, but refreshActions() disables this one
    // while a write runs.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_dialog.closeWith(QVariant(false)); });
    actions->addWidget(m_cancel);
    m_save = makeButton(ButtonRole::primary, objectName() + QStringLiteral("Save"),
                        t(tr::commonSave), footer);
    m_save->setIcon(AppIcons::named(QStringLiteral("check")).icon(AppTheme::onControl()));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // Saving also waits for a picture upload, because the tile gets its new address only when
        // the upload has succeeded.
        if (!m_saving && !m_uploading)
            save();
    });
    actions->addWidget(m_save);
    m_body->addWidget(footer);
}

// Returns the message on show, or an empty string when there is none or the box has not been built
// yet. isVisibleTo() asks whether the box would show if the frame did, so the answer is right even
// while the dialog itself is not on screen.
QString CatalogEditorFrame::errorText() const
{
    return m_errorBox && m_errorBox->isVisibleTo(const_cast<CatalogEditorFrame *>(this))
            ? m_error->text()
            : QString();
}

// An empty text clears the message and hides the box. The delayed scroll belongs to m_scroll, so
// it is dropped if the dialog goes away first.
void CatalogEditorFrame::setError(const QString &text)
{
    m_error->setText(text);
    m_errorBox->setVisible(!text.isEmpty());
    // The message stands below the last field: on a short screen it is out of
    // view, and Save would seem to do nothing. Scrolled to once laid out.
    if (!text.isEmpty())
        QTimer::singleShot(0, m_scroll, [this] { m_scroll->ensureWidgetVisible(m_errorBox); });
}

// The flag is set before refreshActions() runs, since the button states are computed from it.
void CatalogEditorFrame::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setText(saving ? t(tr::setSaving) : t(tr::commonSave));
    setButtonBusy(m_save, saving, AppTheme::onControl());
    refreshActions();
}

// The one place that turns the two flags into button states: a running write disables Delete,
// Cancel and Save, while an upload alone disables just Save. Call it after changing either flag.
void CatalogEditorFrame::refreshActions()
{
    if (m_delete)
        m_delete->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving && !m_uploading);
}

// Lets the user pick a file, uploads it and puts the resulting address on the tile. The tile is
// captured as a plain pointer, so it must live as long as this frame.
void CatalogEditorFrame::pickPicture(ImagePickerTile *tile, const QString &fallbackName)
{
    // There is a single upload flag for the whole frame, so a second upload must not start while
    // one is running: the first to finish would clear the flag for both.
    if (m_uploading)
        return;
    // The picker can answer after the dialog has been closed. The guarded pointer is null by then,
    // and the answer is ignored just like a pick without a path.
    QPointer<CatalogEditorFrame> self(this);
    m_sources.picker.pick(this, [self, tile, fallbackName](std::optional<QString> path) {
        if (!self || !path)
            return;
        self->m_uploading = true;
        tile->setUploading(true);
        self->refreshActions();
        // The frame is the context here, so the result of an upload that outlasts it is dropped.
        QCoro::connect(uploadPictureFile(self->m_sources.repository, *path, fallbackName),
                       self.data(), [self, tile](const Result<QString> &uploaded) {
                           // The flag and the tile are reset before the result is looked at, so
                           // Save becomes usable again after a failed upload too.
                           self->m_uploading = false;
                           tile->setUploading(false);
                           self->refreshActions();
                           if (uploaded) {
                               tile->setAddress(uploaded.value());
                               return;
                           }
                           // The picture shown before stays.
                           self->setError(t(tr::catImageUploadFailedPrefix) + QStringLiteral(": ")
                                          + uploaded.failure().message);
                       });
    });
}

// Shows the write as running and removes the message of an earlier attempt. Both are done before
// connecting, because a task that has already finished can answer at once, and a later
// setSaving(true) would leave the dialog busy.
void CatalogEditorFrame::runWrite(QCoro::Task<Result<CatalogWritten>> write)
{
    setSaving(true);
    setError({});
    QCoro::connect(std::move(write), this,
                   [this](const Result<CatalogWritten> &written) { finishWrite(written); });
}

// For writes that return no value. Success becomes a default CatalogWritten and a failure is
// passed on unchanged, so finishWrite() has one type to deal with.
void CatalogEditorFrame::runWrite(QCoro::Task<Result<>> write)
{
    setSaving(true);
    setError({});
    QCoro::connect(std::move(write), this, [this](const Result<> &done) {
        finishWrite(done ? Result<CatalogWritten>(CatalogWritten{})
                         : Result<CatalogWritten>(done.failure()));
    });
}

// For writes that answer with a string; the string is not used, only whether the write succeeded.
void CatalogEditorFrame::runWrite(QCoro::Task<Result<QString>> write)
{
    setSaving(true);
    setError({});
    QCoro::connect(std::move(write), this, [this](const Result<QString> &done) {
        finishWrite(done ? Result<CatalogWritten>(CatalogWritten{})
                         : Result<CatalogWritten>(done.failure()));
    });
}

// On failure the dialog stays open with its fields as they were and the buttons enabled, so the
// user can correct and try again. On success m_saving is left set, which keeps Save blocked until
// the dialog is gone.
void CatalogEditorFrame::finishWrite(const Result<CatalogWritten> &written)
{
    if (!written) {
        setSaving(false);
        setError(written.failure().message);
        return;
    }
    // The server holds the change: another save would make a second
    // record. The local menu follows at the next pull.
    if (written.value().refreshFailure)
        TopToast::showSnack(window(),
                            SnackBar{.content = t(tr::catSavedRefreshLater),
                                     .backgroundColor = AppTheme::color(Semantic::warning)});
    // Closes with true even if the refresh failed, since the write itself succeeded. The other
    // ways out in this frame, Cancel and the close button, answer false.
    m_dialog.closeWith(QVariant(true));
}

// Asks in a second dialog opened from this one and calls `confirmed` only on a clear yes.
// `confirmed` must not be empty, as it is called without a test.
void CatalogEditorFrame::confirmDelete(const QString &title, const QString &body,
                                       std::function<void()> confirmed)
{
    // The texts and the object name are copied into the builder, so it does not depend on the
    // caller's strings. The bool asked for here matches the false and true given to the two
    // closing actions.
    openAppDialogOf<bool>(
            [title, body, name = objectName()](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(name + QStringLiteral("DeleteConfirm"));
                content->setMaximumWidth(440);
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(title);
                auto *text = new DataLabel(body, content);
                text->setWordWrap(true);
                scaffold.body()->addWidget(text);
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::secondary, name + QStringLiteral("DeleteNo"),
                                          t(tr::commonCancelShort), false);
                scaffold.addClosingAction(ButtonRole::destructive,
                                          name + QStringLiteral("DeleteYes"), t(tr::commonDelete),
                                          true);
                return content;
            },
            this,
            [confirmed = std::move(confirmed)](std::optional<bool> yes) {
                // Dismissing the question gives no value, which counts as no.
                if (yes.value_or(false))
                    confirmed();
            });
}

} // namespace velmora::pos
