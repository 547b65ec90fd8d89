// Renders a small sample screen under each theme variant to PNG files for
// people to look at (not compared pixel by pixel).
#include "theme/AppIcons.h"
#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"
#include "uikit/AnimatedAmount.h"
#include "uikit/ToggleSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "TestPaths.h"

using namespace velmora::theme;
using namespace velmora::uikit;

namespace {
// A label without a parent yet; the layout it is added to hands it one. `role` names a dynamic
// property set to true, which style sheet selectors can match; null leaves the label without one.
QLabel *label(const QString &text, const AppTextStyle &style, const char *role = nullptr)
{
    auto *l = new QLabel(text);
    l->setFont(style.font());
    if (role)
        l->setProperty(role, true);
    return l;
}

// Builds the sample from the variant in force at the call: fonts, icon colours and the style sheet
// are read once here, so AppTheme::setVariant has to come first. The caller owns the returned
// widget, and its children go with it.
QWidget *sample()
{
    const AppToolkitTheme theme = AppTheme::current();
    const AppTextTheme &text = theme.textTheme;
    auto *root = new QWidget;
    root->setAutoFillBackground(true);
    auto *page = new QVBoxLayout(root);
    // No child reaches into the 16 pixels left free at the bottom, which is where the test samples
    // the page colour.
    page->setContentsMargins(0, 0, 0, 16);
    page->setSpacing(16);

    auto *appBar = new QWidget;
    appBar->setProperty("appBar", true);
    // Lets a plain QWidget paint the background that a style sheet gives it.
    appBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(appBar);
    bar->setContentsMargins(16, 12, 16, 12);
    bar->addWidget(label(QStringLiteral("Velmora · %1").arg(toString(AppTheme::variant())),
                         text.titleLarge, "appBarTitle"));
    bar->addStretch();
    for (const AppIcon &icon :
         {AppIcons::home(), AppIcons::dashboard(), AppIcons::viewGrid(), AppIcons::viewList(),
          AppIcons::favoriteOff(), AppIcons::printer(), AppIcons::reports(), AppIcons::history(),
          AppIcons::receipts(), AppIcons::settings()}) {
        auto *l = new QLabel;
        // The colour is baked into the pixmap, so these icons would not follow a later change of
        // variant.
        l->setPixmap(icon.pixmap(24, AppTheme::textSecondary()));
        bar->addWidget(l);
    }
    page->addWidget(appBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    body->setSpacing(16);
    page->addLayout(body);

    auto *card = new QFrame;
    card->setProperty("card", true);
    auto *c = new QVBoxLayout(card);
    c->setContentsMargins(16, 16, 16, 16);
    c->addWidget(label(QStringLiteral("Masa 12 — 3 qonaq"), text.titleMedium));
    c->addWidget(label(QStringLiteral("Plov, Dolma ×2, Ayran"), text.bodyMedium, "secondary"));
    c->addWidget(label(QStringLiteral("18:42 · Ofisiant: Leyla"), text.labelSmall, "hint"));
    // Two decimals and the suffix make this read 1234.50 ₼.
    auto *amount =
            new AnimatedAmount(1234.5, QStringLiteral(" ₼"), text.headlineSmall.withWeight(700), 2);
    c->addWidget(amount);
    auto *progress = new QProgressBar;
    // The bar keeps its default range of 0 to 100, so 60 fills three fifths of it.
    progress->setValue(60);
    progress->setTextVisible(false);
    c->addWidget(progress);
    body->addWidget(card, 1);

    // This layout has no parent until it joins `body` below; its widgets get theirs at that point.
    auto *controls = new QVBoxLayout;
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Məhsul axtar"));
    controls->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("Ödə")));
    auto *outlined = new QPushButton(QStringLiteral("Çap et"));
    // The outlined look hangs on a dynamic property, while the flat button below uses Qt's own
    // flat flag.
    outlined->setProperty("outlined", true);
    buttons->addWidget(outlined);
    auto *flat = new QPushButton(QStringLiteral("Ləğv et"));
    flat->setFlat(true);
    buttons->addWidget(flat);
    controls->addLayout(buttons);
    auto *chips = new QHBoxLayout;
    for (const char *name : {"Hamısı", "İçkilər", "Desertlər"}) {
        // The names are plain char literals with letters outside ASCII, hence the decoding from
        // UTF-8.
        auto *chip = new QLabel(QString::fromUtf8(name));
        chip->setProperty("chip", true);
        chips->addWidget(chip);
    }
    chips->addStretch();
    controls->addLayout(chips);
    auto *check = new QCheckBox(QStringLiteral("Mətbəxə göndər"));
    check->setChecked(true);
    controls->addWidget(check);
    auto *toggle = new ToggleSwitch;
    toggle->setChecked(true);
    controls->addWidget(toggle);
    auto *tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Açıq"));
    tabs->addTab(QStringLiteral("Hazır"));
    tabs->addTab(QStringLiteral("Ödənilib"));
    controls->addWidget(tabs);
    // The same stretch of 1 as the card, so both columns get an equal share of the spare width.
    body->addLayout(controls, 1);

    // As the root application does: on the whole application.
    applyThemeToApplication(theme);
    return root;
}
} // namespace

TEST(ThemeSample, RendersUnderEveryVariant)
{
    const QString dir = testOutputPath(QStringLiteral("pos_theme"));
    ASSERT_TRUE(QDir().mkpath(dir));
    for (ThemeVariant v : kAllThemeVariants) {
        AppTheme::setVariant(v);
        // Deleted at the end of each round, before the next variant is set, so no widget from one
        // theme lives on under another.
        std::unique_ptr<QWidget> widget(sample());
        widget->resize(900, 420);
        widget->show();
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QImage image = widget->grab().toImage();
        const QString path = dir + QStringLiteral("/theme-%1.png").arg(themeVariantId(v));
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // The page is painted in the variant's background colour.
        const QRgb expected =
                AppTheme::isDark() ? AppTheme::palette().pageBg : AppTheme::palette().lightBg;
        // Two pixels in from the bottom right corner, inside the free bottom margin. The position
        // comes from the image's own size, so it holds even if the layout needs more than 900 by
        // 420.
        EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), expected)
                << toString(v).toStdString();
    }
    // The variant and the application's style sheet outlive this test, so both are put back for
    // tests that run later in the same process.
    AppTheme::setVariant(ThemeVariant::orvanta);
    qApp->setStyleSheet(QString());
}
