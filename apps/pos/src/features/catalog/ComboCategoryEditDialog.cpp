/*
 * Builds the form for one combo category and writes it through ComboCategoryRepository. Colour and
 * active state are held in m_color and m_active, and chooseColor and showActive bring the widgets
 * in line with them. Deleting takes several steps: remove counts the combos and asks for
 * confirmation, then deleteConfirmed runs the delete and reads the number it reports. A number
 * above zero at either point ends in showCannotDelete, with the editor still open.
 */
#include "ComboCategoryEditDialog.h"

#include "core/checkout/SellingScreenData.h"

#include "CatalogEditorParts.h"

#include "core/auth/AuthService.h"
#include "core/catalog/CatalogRepository.h"
#include "core/catalog/ComboCategoryRepository.h"
#include "core/catalog/ComboEditorInput.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/AppDialog.h"
#include "uikit/Buttons.h"
#include "uikit/DataLabel.h"
#include "uikit/DialogScaffold.h"
#include "uikit/FlowLayout.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr QSize kComboCategoryDialogMax{480, 620};

// The fill is worked out first because the sign must contrast with it. The same sign colour is
// used for a picture that cannot be shown.
ImagePickerTile::Look comboCategoryTileLook(const QColor &accent)
{
    const QColor fill = AppTheme::mix(AppTheme::surface(), accent, 0.10);
    const QColor sign = AppTheme::withContrast(accent, AppTheme::textPrimary2(), {fill}, 4.5);
    return {.height = 120, .fill = fill, .sign = sign, .broken = sign};
}

// A whole number with an optional sign; anything else is 0.
qint64 typedSortOrder(const QString &text)
{
    // " 12 " gives 12 and "-3" gives -3, while "1.5", an empty text and a number too large for 64
    // bits all leave ok false and give 0.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

ComboCategoryEditorSources liveComboCategoryEditorSources(SellingScreenData &data,
                                                          const CatalogEditorServices &services)
{
    // The tenant is looked up each time the function is called, not when the sources are made, so
    // a save sees the sign-in state of that moment. The auth object is captured by reference and
    // must outlive the returned sources.
    return {liveCatalogEditorSources(data, services.catalog, services.pictures,
                                     services.pictureLoader),
            services.comboCategories(), [&auth = services.auth] { return auth.state().tenantId; }};
}

const QStringList &ComboCategoryEditDialog::swatchColors()
{
    return comboCategorySwatchColors();
}

// The initialisers depend on order. The base copies sources.catalog before sources is moved from,
// and m_color and m_active read m_category, so it must stay declared ahead of them in the class. A
// new category starts active and with the default colour.
ComboCategoryEditDialog::ComboCategoryEditDialog(AppDialog &dialog,
                                                 ComboCategoryEditorSources sources,
                                                 std::optional<ComboCategoryEntity> category,
                                                 QWidget *parent)
    : CatalogEditorFrame(dialog, sources.catalog, !category, QStringLiteral("comboCategoryEdit"),
                         kComboCategoryDialogMax, parent)
    , m_comboSources(std::move(sources))
    , m_category(std::move(category))
    , m_color(m_category ? m_category->color() : defaultComboCategoryColor())
    , m_active(m_category ? m_category->isActive() : true)
{
    m_tile = new ImagePickerTile(QStringLiteral("comboCategoryImage"),
                                 comboCategoryTileLook(colorOfText(m_color)), m_sources.pictures,
                                 page());
    m_tile->setLabel(t(tr::catImageAdd));
    m_tile->setAddress(m_category ? m_category->imageUrl().value_or(QString()) : QString());
    m_tile->setRemovable(true);
    connect(m_tile, &ImagePickerTile::clicked, this,
            [this] { pickPicture(m_tile, QStringLiteral("combo-category.jpg")); });
    // Clears the address in the tile only; the stored category keeps its picture until save runs.
    connect(m_tile, &ImagePickerTile::removeRequested, this,
            [this] { m_tile->setAddress(QString()); });
    fields()->addWidget(m_tile);

    m_name = lineEdit(QStringLiteral("comboCategoryName"),
                      m_category ? m_category->name() : QString());
    m_name->setPlaceholderText(t(tr::catHintComboCategoryName));
    fields()->addWidget(labelled(t(tr::catFieldNameRequired), m_name));

    auto *colorCaption = new DataLabel(t(tr::catFieldColor), page());
    setTextStyle(colorCaption, 12);
    setTextColor(colorCaption, AppTheme::textSecondary());
    fields()->addWidget(colorCaption);
    auto *swatches = new QWidget(page());
    auto *flow = new FlowLayout(swatches, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &color : swatchColors()) {
        auto *swatch = new ColorSwatch(color, swatches);
        // The lambda needs its own copy of the colour, since the loop's reference is gone when a
        // swatch is tapped.
        connect(swatch, &ColorSwatch::clicked, this, [this, color] { chooseColor(color); });
        m_swatches.append(swatch);
        flow->addWidget(swatch);
    }
    fields()->addWidget(swatches);

    m_description = new QPlainTextEdit(
            m_category ? m_category->description().value_or(QString()) : QString(), page());
    m_description->setObjectName(QStringLiteral("comboCategoryDescription"));
    // Room for two lines of the current font plus 24 pixels: with a line spacing of 18 that is 2 *
    // 18 + 24 = 60.
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 24);
    fields()->addWidget(labelled(t(tr::catFieldDescription), m_description));

    m_sort = lineEdit(QStringLiteral("comboCategorySort"),
                      QString::number(m_category ? m_category->sortOrder() : 0));
    // This hint, unlike one for digits only, leaves room for a minus sign, which typedSortOrder
    // accepts. It does not validate: text that is no whole number is saved as 0 without a message.
    m_sort->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    fields()->addWidget(labelled(t(tr::catFieldSortHint), m_sort));

    auto *activeRow = new QWidget(page());
    auto *activeLine = new QHBoxLayout(activeRow);
    activeLine->setContentsMargins(0, 4, 0, 4);
    auto *activeTexts = new QVBoxLayout;
    activeTexts->setSpacing(2);
    m_activeTitle = new QLabel(activeRow);
    setTextStyle(m_activeTitle, 14, QFont::DemiBold);
    auto *activeHint = new QLabel(t(tr::catInactiveCategoryHint), activeRow);
    activeHint->setWordWrap(true);
    setTextStyle(activeHint, 12);
    setTextColor(activeHint, AppTheme::textSecondary());
    activeTexts->addWidget(m_activeTitle);
    activeTexts->addWidget(activeHint);
    activeLine->addLayout(activeTexts, 1);
    m_activeSwitch = new ToggleSwitch(activeRow);
    m_activeSwitch->setObjectName(QStringLiteral("comboCategoryActive"));
    // Set before the connection is made, so the starting state does not run the handler; the title
    // gets its first text from showActive at the end.
    m_activeSwitch->setChecked(m_active);
    connect(m_activeSwitch, &ToggleSwitch::toggled, this, [this](bool on) {
        m_active = on;
        showActive();
    });
    activeLine->addWidget(m_activeSwitch);
    fields()->addWidget(activeRow);

    finishLayout();
    // Called once the tile and all swatches exist, as it updates them. This also gives the header
    // its first title and colour.
    chooseColor(m_color);
    showActive();
}

AppDialog *ComboCategoryEditDialog::show(QWidget *context, ComboCategoryEditorSources sources,
                                         std::optional<ComboCategoryEntity> category,
                                         std::function<void(std::optional<bool>)> done)
{
    // The builder keeps its own copies of the sources and the category, so nothing in it refers to
    // this function's arguments. A missing callback becomes one that does nothing.
    return openAppDialogOf<bool>(
            [sources, category = std::move(category)](AppDialog &dialog) -> QWidget * {
                return new ComboCategoryEditDialog(dialog, sources, category);
            },
            context, done ? std::move(done) : [](std::optional<bool>) {}, false);
}

AppDialog *ComboCategoryEditDialog::show(QWidget *context, SellingScreenData &data,
                                         const CatalogEditorServices &services,
                                         std::optional<ComboCategoryEntity> category,
                                         std::function<void(std::optional<bool>)> done)
{
    // Goes through the other overload, so both ways of opening build the same dialog and differ
    // only in where the sources come from. The data is tied to the dialog afterwards because that
    // needs the finished dialog.
    AppDialog *dialog = show(context, liveComboCategoryEditorSources(data, services),
                             std::move(category), std::move(done));
    keepSellingData(*dialog, data);
    return dialog;
}

void ComboCategoryEditDialog::showActive()
{
    m_activeTitle->setText(m_active ? t(tr::catActive) : t(tr::catInactive));
}

void ComboCategoryEditDialog::chooseColor(const QString &color)
{
    // The text is stored unchanged and is what save writes; the QColor made from it is for
    // display.
    m_color = color;
    const QColor shown = colorOfText(color);
    setHeader(QStringLiteral("dining"),
              AppTheme::withContrast(shown, AppTheme::textPrimary2(), {AppTheme::surface()}, 3.0),
              0.15, m_isNew ? t(tr::catComboCategoryNew) : t(tr::catComboCategoryEdit));
    m_tile->setLook(comboCategoryTileLook(shown));
    // Only the same text marks a swatch: a stored colour none of them has
    // marks none and stays until one is tapped.
    for (ColorSwatch *swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->colorText() == color);
}

void ComboCategoryEditDialog::save()
{
    // The trimmed name is both checked and stored: "  Lunch " is saved as "Lunch", and a name of
    // spaces only is refused.
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        setError(t(tr::catErrorComboCategoryNameEmpty));
        return;
    }
    // An unset tenantId function counts as no tenant. The check comes before both branches, so it
    // stops an update too, although only create passes the tenant on.
    const std::optional<QString> tenant =
            m_comboSources.tenantId ? m_comboSources.tenantId() : std::nullopt;
    if (!tenant || tenant->isEmpty()) {
        setError(t(tr::catErrorTenantNotFound));
        return;
    }
    const QString address = m_tile->address();
    // The picture address goes in as it is, even when empty. An update therefore receives an empty
    // string for a removed picture, while the create branch below turns the same empty address
    // into nullopt.
    ComboCategoryForm form{.name = name,
                           .description = m_description->toPlainText(),
                           .color = m_color,
                           .imageUrl = address,
                           .isActive = m_active,
                           .sortOrder = typedSortOrder(m_sort->text())};
    ComboCategoryRepository &categories = m_comboSources.categories;
    if (m_category) {
        runWrite(categories.update(m_category->id(), form));
    } else {
        if (address.isEmpty())
            form.imageUrl = std::nullopt;
        runWrite(categories.create(form, *tenant));
    }
}

void ComboCategoryEditDialog::remove()
{
    if (!m_category)
        return;
    // Counting comes first, so the question is asked only when the category is empty. With `this`
    // as context the callback does not run once the dialog is destroyed. A failed count shows its
    // message and ends the attempt.
    QCoro::connect(m_comboSources.categories.countCombosIn(m_category->id()), this,
                   [this](const Result<int> &counted) {
                       if (!counted) {
                           setError(counted.failure().message);
                           return;
                       }
                       // With 2 combos the user gets the explanation straight away and no
                       // confirmation; with 0 the code goes on to ask.
                       if (counted.value() > 0) {
                           showCannotDelete(counted.value());
                           return;
                       }
                       const QString body = QLatin1Char('"') + m_category->name() + QLatin1Char('"')
                               + t(tr::catDeleteComboCategoryBody);
                       confirmDelete(t(tr::catDeleteCategoryTitle), body,
                                     [this] { deleteConfirmed(); });
                   });
}

void ComboCategoryEditDialog::deleteConfirmed()
{
    // Entered before the delete starts and left only on the paths where the dialog stays open; on
    // success the dialog closes instead. An older error is cleared so that it does not stand
    // beside the new outcome.
    setSaving(true);
    setError({});
    QCoro::connect(m_comboSources.categories.hardDelete(m_category->id()), this,
                   [this](const Result<int> &deleted) {
                       // A successful result carries a number of combos, not of deleted rows: 0
                       // means the category is gone and the dialog can answer true, while 1 or
                       // more means it was kept.
                       if (deleted && deleted.value() == 0) {
                           m_dialog.closeWith(QVariant(true));
                           return;
                       }
                       setSaving(false);
                       if (!deleted)
                           setError(deleted.failure().message);
                       else
                           showCannotDelete(deleted.value()); // a combo was saved meanwhile
                   });
}

void ComboCategoryEditDialog::showCannotDelete(int combos)
{
    // The number sits directly between the two translated parts, so any spaces around it have to
    // be in those texts.
    const QString body = t(tr::catCannotDeleteComboCategoryPrefix) + QString::number(combos)
            + t(tr::catCannotDeleteComboCategorySuffix);
    // Opened over the editor, which stays as it was underneath. The answer is ignored because the
    // dialog only informs. The text is captured by value, so the builder needs nothing from the
    // editor.
    openAppDialogOf<bool>(
            [body](AppDialog &dialog) -> QWidget * {
                auto *content = new QWidget;
                content->setObjectName(QStringLiteral("comboCategoryCannotDelete"));
                content->setMaximumWidth(440);
                // The scaffold is a local object and ends with the builder; `content` is what
                // lives on in the dialog.
                DialogScaffold scaffold(*content, dialog);
                scaffold.setTitle(t(tr::catCannotDeleteTitle));
                auto *text = new DataLabel(body, content);
                text->setObjectName(QStringLiteral("comboCategoryCannotDeleteText"));
                text->setWordWrap(true);
                scaffold.body()->addWidget(text);
                // The stretch goes in before the button and takes up the free space, which pushes
                // the button to the end of the row.
                scaffold.actions()->addStretch();
                scaffold.addClosingAction(ButtonRole::primary,
                                          QStringLiteral("comboCategoryCannotDeleteOk"),
                                          t(tr::catUnderstood), true);
                return content;
            },
            this, [](std::optional<bool>) {});
}

} // namespace velmora::pos
