/*
 * Builds a plain page with a back button, a large title and the location in a column, pushed to
 * the top by a stretch. notFound() uses the same layout with a translated error title, so both
 * cases differ only in their text.
 */
#include "PlaceholderPage.h"

#include "platform/i18n/TranslationsProvider.h"
#include "platform/i18n/keys/route.h"
#include "uikit/DataLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::platform;
using namespace velmora::uikit;

namespace velmora::pos {

PlaceholderPage::PlaceholderPage(const QString &title, const QString &location,
                                 std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("PlaceholderPage"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    auto *backButton = new QPushButton(QStringLiteral("←"), this);
    backButton->setObjectName(QStringLiteral("placeholderBack"));
    backButton->setFlat(true);
    // The button is always created, and hidden when there is nowhere to go back to.
    backButton->setVisible(bool(back));
    connect(backButton, &QPushButton::clicked, this, [back] {
        if (back)
            back();
    });
    top->addWidget(backButton);
    auto *heading = new DataLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    // Doubled in the unit the font was set in, so 16 px becomes 32 px. Doubling the point size of
    // a pixel-sized font would give -2, which is not a valid size.
    QFont font = heading->font();
    // The theme's font is set in pixels (its point size reads as -1).
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 2);
    else
        font.setPointSizeF(font.pointSizeF() * 2.0);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    // Selectable, so the location can be copied from the screen.
    auto *where = new DataLabel(location, this);
    where->setProperty("secondary", true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    layout->addStretch(1);
}

PlaceholderPage *PlaceholderPage::notFound(const QString &location, std::function<void()> back)
{
    return new PlaceholderPage(translationsProvider().state().t(tr::routeNotFound), location,
                               std::move(back));
}

} // namespace velmora::pos
