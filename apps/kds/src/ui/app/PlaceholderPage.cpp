/*
 * Lays out a page from a title, a location and an optional back action: a row with the button and
 * heading, then the location, held at the top by a stretch. The constructor does all the work and
 * keeps the title for later. Leaving the page is up to the given function.
 */
#include "ui/app/PlaceholderPage.h"

#include "ui/app/FrameTexts.h"
#include "uikit/DataLabel.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/WidgetStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace velmora::uikit;

namespace velmora::kds {

PlaceholderPage::PlaceholderPage(const QString &title, const QString &location,
                                 std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setObjectName(QStringLiteral("PlaceholderPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 24);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    if (back) {
        auto *backButton = new QPushButton(texts::kBack, this);
        backButton->setObjectName(QStringLiteral("placeholderBack"));
        backButton->setFlat(true);
        backButton->setMinimumSize(AppTheme::kMinTouchSize, AppTheme::kMinTouchSize);
        // With the page as context the connection ends with the page, so the action is not called
        // after it.
        connect(backButton, &QPushButton::clicked, this, std::move(back));
        top->addWidget(backButton);
    }
    auto *heading = new DataLabel(title, this);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    setTextStyle(heading, AppTheme::kEmphasisText, QFont::Bold);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    auto *where = new DataLabel(location, this);
    setTextColor(where, AppTheme::label());
    layout->addWidget(where);
    layout->addStretch(1);
}

} // namespace velmora::kds
