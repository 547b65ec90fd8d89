/*
 * Builds the form for one category, reads it back on save and hands the write to the frame it
 * derives from. The constructor fills the fields from a CategoryFields, and save collects them
 * into the same type, so both directions share one set of texts. The chosen colour lives in
 * m_color, not in a widget; chooseColor stores it and repaints header, tile and swatches together.
 * Whether m_category holds a value decides between update and create, and whether remove does
 * anything.
 */
#include "CategoryEditDialog.h"

#include "CatalogEditorParts.h"

#include "core/catalog/CatalogEditorInput.h"
#include "core/catalog/CatalogRepository.h"
#include "platform/i18n/TranslationsProvider.h"
#include "theme/AppTheme.h"
#include "platform/i18n/keys/cat.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/FlowLayout.h"
#include "uikit/WidgetStyle.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QUuid>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace velmora::pos {

namespace {

constexpr QSize kCategoryDialogMax{480, 700};

// The sign is adjusted against the tinted fill and not the plain surface, because the fill is what
// it is drawn on. The ratio asked for is 4.5, stricter than the 3.0 chooseColor asks for the
// header.
ImagePickerTile::Look categoryTileLook(const QColor &accent)
{
    const QColor fill = AppTheme::mix(AppTheme::surface(), accent, 0.10);
    const QColor sign = AppTheme::withContrast(accent, AppTheme::textPrimary2(), {fill}, 4.5);
    return {.height = 120, .fill = fill, .sign = sign, .broken = sign};
}

} // namespace

// The base is initialised before the members, so `!category` is read before the value is moved
// into m_category. In the body only m_category may be used.
CategoryEditDialog::CategoryEditDialog(AppDialog &dialog, CatalogEditorSources sources,
                                       std::optional<CategoryEntity> category, QWidget *parent)
    : CatalogEditorFrame(dialog, sources, !category, QStringLiteral("categoryEdit"),
                         kCategoryDialogMax, parent)
    , m_category(std::move(category))
{
    // Also called for a new category, with an empty optional, so the starting texts of both cases
    // come from here.
    const CategoryFields initial = categoryFieldsOf(m_category);
    m_color = initial.color;

    m_tile =
            new ImagePickerTile(QStringLiteral("categoryImage"),
                                categoryTileLook(colorOfText(m_color)), m_sources.pictures, page());
    m_tile->setLabel(t(tr::catImageUpload));
    m_tile->setAddress(initial.imageUrl.value_or(QString()));
    m_tile->setRemovable(true);
    connect(m_tile, &ImagePickerTile::clicked, this,
            [this] { pickPicture(m_tile, QStringLiteral("category.jpg")); });
    // Only empties the tile. Nothing is written until save, which turns the empty address into no
    // picture.
    connect(m_tile, &ImagePickerTile::removeRequested, this,
            [this] { m_tile->setAddress(QString()); });
    fields()->addWidget(m_tile);

    m_name = lineEdit(QStringLiteral("categoryName"), initial.name);
    fields()->addWidget(labelled(t(tr::catFieldNameRequired), m_name));

    auto *colorCaption = new DataLabel(t(tr::catFieldColor), page());
    setTextStyle(colorCaption, 12);
    setTextColor(colorCaption, AppTheme::textSecondary());
    fields()->addWidget(colorCaption);
    auto *swatches = new QWidget(page());
    auto *flow = new FlowLayout(swatches, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &color : categorySwatchColors()) {
        auto *swatch = new ColorSwatch(color, swatches);
        // The colour is captured by value, as the loop variable is a reference and the click comes
        // much later.
        connect(swatch, &ColorSwatch::clicked, this, [this, color] { chooseColor(color); });
        m_swatches.append(swatch);
        flow->addWidget(swatch);
    }
    fields()->addWidget(swatches);

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_vat = lineEdit(QStringLiteral("categoryVat"), initial.vat, QStringLiteral("%"));
    // The hint steers the on-screen keyboard and checks nothing; the raw text still goes through
    // categoryFormOf on save.
    m_vat->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    pair->addWidget(labelled(t(tr::catFieldVat), m_vat), 1);
    m_sort = lineEdit(QStringLiteral("categorySort"), initial.sort);
    m_sort->setInputMethodHints(Qt::ImhDigitsOnly);
    pair->addWidget(labelled(t(tr::catFieldSort), m_sort), 1);
    fields()->addLayout(pair);

    m_description = new QPlainTextEdit(initial.description, page());
    m_description->setObjectName(QStringLiteral("categoryDescription"));
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing() + 24);
    fields()->addWidget(labelled(t(tr::catFieldDescription), m_description));

    finishLayout();
    // Has to come after the widgets are built: it dereferences m_tile and walks m_swatches.
    chooseColor(m_color);
}

AppDialog *CategoryEditDialog::show(QWidget *context, CatalogEditorSources sources,
                                    std::optional<CategoryEntity> category,
                                    std::function<void(std::optional<bool>)> done)
{
    // The category is moved into the builder and copied from there into the dialog, as a lambda
    // that is not mutable cannot move its captures out. An empty `done` is replaced by one that
    // does nothing.
    return openAppDialogOf<bool>(
            [sources, category = std::move(category)](AppDialog &dialog) -> QWidget * {
                return new CategoryEditDialog(dialog, sources, category);
            },
            context, done ? std::move(done) : [](std::optional<bool>) {}, false);
}

void CategoryEditDialog::chooseColor(const QString &color)
{
    // The text is kept as given and the QColor serves display only, so a save sends back the same
    // spelling.
    m_color = color;
    const QColor shown = colorOfText(color);
    setHeader(QStringLiteral("category"),
              AppTheme::withContrast(shown, AppTheme::textPrimary2(), {AppTheme::surface()}, 3.0),
              0.15, m_isNew ? t(tr::catCategoryNew) : t(tr::catCategoryEdit));
    m_tile->setLook(categoryTileLook(shown));
    // Only the same text marks a swatch: a colour set elsewhere marks none.
    for (ColorSwatch *swatch : std::as_const(m_swatches))
        swatch->setChecked(swatch->colorText() == color);
}

void CategoryEditDialog::save()
{
    CategoryFields typed;
    typed.name = m_name->text();
    typed.description = m_description->toPlainText();
    typed.color = m_color;
    const QString address = m_tile->address();
    typed.imageUrl = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
    typed.vat = m_vat->text();
    typed.sort = m_sort->text();
    // The result holds either a refusal text or a CategoryForm. With a refusal the message is
    // shown and no write starts.
    auto form = categoryFormOf(typed, m_category);
    if (const QString *refusal = std::get_if<QString>(&form)) {
        setError(*refusal);
        return;
    }
    CatalogRepository &repository = m_sources.repository;
    if (m_category) {
        runWrite(repository.updateCategory(m_category->id(), std::get<CategoryForm>(form)));
    } else {
        const CategoryForm &create = std::get<CategoryForm>(form);
        // Saving "Tea" twice unchanged sends the same key both times; changing it to "Teas" makes
        // a new one. Going back to "Tea" makes a third, since only the last form is remembered.
        if (m_createKey.isEmpty() || m_createKeyForm != create) {
            m_createKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_createKeyForm = create;
        }
        runWrite(repository.createCategory(create, m_createKey));
    }
}

void CategoryEditDialog::remove()
{
    if (!m_category)
        return;
    const QString body =
            QLatin1Char('"') + m_category->name() + QLatin1Char('"') + t(tr::catDeleteCategoryBody);
    confirmDelete(t(tr::catDeleteCategoryTitle), body,
                  [this] { runWrite(m_sources.repository.deleteCategory(m_category->id())); });
}

} // namespace velmora::pos
