// Every button role as the theme draws it, enabled and disabled, in all six
// themes: a disabled button looks different from an enabled one (a disabled
// "Ödəniş al" must not look tappable) and its text still reads at 3:1.
#include "theme/AppTheme.h"
#include "uikit/Buttons.h"
#include "uikit/ThemeApplication.h"

#include "TestPaths.h"

#include <QApplication>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

struct RoleCase
{
    ButtonRole role;
    const char *name;
};
constexpr RoleCase kButtonRoleCases[] = {
        {ButtonRole::primary, "primary"},
        {ButtonRole::secondary, "secondary"},
        {ButtonRole::text, "text"},
        {ButtonRole::quiet, "quiet"},
        {ButtonRole::destructive, "destructive"},
        {ButtonRole::accent, "accent"},
};

// What a user sees of a button: its ground (sampled clear of the text and
// the outline) and its text (the pixel that stands out most from the ground;
// anti-aliasing only lowers it, so a pass here is a pass on screen).
struct SeenButton
{
    QColor ground;
    QColor text;
};

SeenButton seenButton(const QImage &picture, const QRect &button)
{
    SeenButton result;
    result.ground = picture.pixelColor(button.center().x(), button.top() + 4);
    double best = 0;
    // Clear of the rounded ends, where an outline curves through.
    const int end = button.height() / 2;
    for (int y = button.top() + 6; y < button.bottom() - 6; ++y) {
        for (int x = button.left() + end; x < button.right() - end; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const double ratio = AppTheme::contrast(c, result.ground);
            if (ratio > best) {
                best = ratio;
                result.text = c;
            }
        }
    }
    return result;
}

class ButtonRolesLookTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        AppTheme::setVariant(ThemeVariant::orvanta);
        qApp->setStyleSheet(QString());
    }
};

TEST_F(ButtonRolesLookTest, EveryRoleHasAReadableDisabledLookInEveryTheme)
{
    const QString out = testOutputPath(QStringLiteral("pos_theme"));
    ASSERT_TRUE(QDir().mkpath(out));
    for (ThemeVariant variant : kAllThemeVariants) {
        SCOPED_TRACE(toString(variant).toStdString());
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        // On the page and on a card: buttons stand on both.
        const QColor grounds[] = {AppTheme::isDark() ? AppTheme::pageBg() : AppTheme::lightBg(),
                                  AppTheme::surface()};
        QWidget sheet;
        auto *grid = new QGridLayout(&sheet);
        grid->setSpacing(12);
        QList<std::pair<QPushButton *, QPushButton *>> pairs;
        int row = 0;
        for (const QColor &ground : grounds) {
            auto *host = new QWidget(&sheet);
            host->setAutoFillBackground(true);
            QPalette palette = host->palette();
            palette.setColor(QPalette::Window, ground);
            host->setPalette(palette);
            auto *line = new QHBoxLayout(host);
            for (const RoleCase &r : kButtonRoleCases) {
                QPushButton *on = makeButton(r.role, QStringLiteral("on"),
                                             QStringLiteral("Ödəniş al — 68.50"), host);
                QPushButton *off = makeButton(r.role, QStringLiteral("off"),
                                              QStringLiteral("Ödəniş al — 68.50"), host);
                off->setEnabled(false);
                auto *column = new QVBoxLayout;
                column->addWidget(on);
                column->addWidget(off);
                line->addLayout(column);
                pairs.append(std::make_pair(on, off));
            }
            grid->addWidget(host, row++, 0);
        }
        // Every button at its full width (a window opens at most 2/3 of the screen).
        sheet.resize(sheet.sizeHint());
        sheet.show();
        QApplication::processEvents();
        const QImage picture = sheet.grab().toImage();
        EXPECT_TRUE(
                picture.save(out + QStringLiteral("/buttons-%1.png").arg(themeVariantId(variant))));
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const RoleCase &r = kButtonRoleCases[i % std::size(kButtonRoleCases)];
            SCOPED_TRACE(r.name);
            const auto geometry = [&sheet](QWidget *w) {
                return QRect(w->mapTo(&sheet, QPoint(0, 0)), w->size());
            };
            const SeenButton enabled = seenButton(picture, geometry(pairs[i].first));
            const SeenButton disabled = seenButton(picture, geometry(pairs[i].second));
            EXPECT_TRUE(enabled.ground != disabled.ground || enabled.text != disabled.text)
                    << "looks enabled: " << disabled.ground.name().toStdString() << " / "
                    << disabled.text.name().toStdString();
            EXPECT_GE(AppTheme::contrast(disabled.text, disabled.ground), 3.0)
                    << disabled.text.name().toStdString() << " on "
                    << disabled.ground.name().toStdString();
        }
    }
}

// A drop-down list opens with rows a finger can hit, tall enough for all of them.
TEST_F(ButtonRolesLookTest, DropDownRowsAreFingerSizedAndTheListHoldsThem)
{
    for (ThemeVariant variant : {ThemeVariant::orvanta, ThemeVariant::obsidian}) {
        SCOPED_TRACE(toString(variant).toStdString());
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        QWidget window;
        window.resize(600, 700);
        auto *combo = new QComboBox(&window);
        combo->setGeometry(20, 20, 300, 52);
        const QStringList rows = {"Nağd", "Kart", "Bölünmüş", "Hesaba", "Kupon"};
        combo->addItems(rows);
        window.show();
        QApplication::processEvents();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 3000));
        QApplication::processEvents();
        for (int i = 0; i < rows.size(); ++i) {
            const QRect row = list->visualRect(combo->model()->index(i, 0));
            EXPECT_GE(row.height(), AppTheme::kMinTouchSize) << i;
            EXPECT_TRUE(list->viewport()->rect().contains(row)) << "row " << i << " is cut";
        }
        if (variant == ThemeVariant::obsidian) {
            const QString out = testOutputPath(QStringLiteral("pos_theme"));
            QDir().mkpath(out);
            EXPECT_TRUE(
                    list->window()->grab().save(out + QStringLiteral("/dropdown-obsidian.png")));
        }
        combo->hidePopup();
    }
}

} // namespace
