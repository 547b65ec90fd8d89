// The interface text scale on real screens: the selling screen, the order
// detail and the settings hub, open at 100 % and brought to 120 % while they
// stay open, as the root does when the scale is changed in the settings.
#include "fixtures/DialogOnScreen.h"
#include "fixtures/StandInFrame.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/auth/AuthSession.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/cart/CartNotifier.h"
#include "core/database/AppDatabase.h"
#include "core/orders/OpenOrderActions.h"
#include "core/orders/WaiterDeleteLockNotifier.h"
#include "core/realtime/AutoAcceptNotifier.h"
#include "core/settings/EndOfDayHour.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/app/FeatureModules.h"
#include "features/module/FeatureRegistry.h"
#include "features/orders/OrderDetailDialog.h"
#include "features/pos/PosScreen.h"
#include "features/settings/GeneralSettingsScreen.h"
#include "features/settings/SettingsModule.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/WidgetHelpers.h"
#include "uikit/ThemeApplication.h"
#if __has_include("core/theme/TextScale.h")
#include "theme/TextScale.h"
#include "ui/app/ScreenSizeAdapter.h"
#include "uikit/WidgetStyle.h"
// Opens real screens on a window of the terminal's size, scales that window's text and measures
// the labels through their resolved fonts. The fixture signs an owner in against a fake back end,
// and its three opening methods each fill in their own data and return the widget whose labels are
// to be read. setScale() changes the scale and then lets events run, so measurements must come
// after it. The scale reaches beyond the window to the theme's and painters' fonts, so tests and
// TearDown put it back to 1.0. Without VELMORA_HAS_TEXT_SCALE the screens are still opened and
// rendered at 100 %, but the scaling checks are left out.
#define VELMORA_HAS_TEXT_SCALE 1
#endif

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// Named: the test folders of a program are built as one unit.
namespace text_scale_test {

// The window takes this size in SetUp, and the pages copy it from window.rect(), so the checks for
// cut text depend on it.
constexpr QSize kTerminal{1366, 768};

// A label on screen that says something, read as the person sees it.
bool shownText(const QLabel *label)
{
    // isVisible() is also false when a parent is hidden, so labels on closed pages are skipped.
    // Labels that hold a picture or have no width yet have no text to measure.
    return label->isVisible() && !label->text().trimmed().isEmpty() && label->pixmap().isNull()
            && label->width() > 0;
}

// Why a label's text does not show whole in its box, or nothing: a line
// wider than the box (unless the label wraps and its lines fit the height),
// or a line taller than the box. A text cut with "…" that names the whole in
// its tooltip counts as shown.
QString cutOf(const QLabel *label)
{
    const QRect box = label->contentsRect();
    const QFontMetrics metrics(label->font());
    const QString text = label->text();
    // Comes before the measuring, since an elided text is accepted for its tooltip whatever its
    // box measures.
    if (text.endsWith(QChar(0x2026)) && !label->toolTip().isEmpty())
        return {};
    if (label->wordWrap()) {
        // For a wrapping label the width decides the number of lines, so the height needed at the
        // present width is what counts. This and the checks below allow one pixel for rounding.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height() + 1)
            return QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(label->height());
        return {};
    }
    int widest = 0;
    // Each line is measured by itself, because a line break in the text starts a new line even in
    // a label that does not wrap.
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest > box.width() + 1)
        return QStringLiteral("needs %1 px of width, has %2").arg(widest).arg(box.width());
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // Equals one font height plus one line spacing for each further line. With a height of 20 and
    // a spacing of 24, two lines need 40 - (20 - 24) = 44 px.
    const int tall =
            metrics.height() * lines - (lines - 1) * (metrics.height() - metrics.lineSpacing());
    if (tall > box.height() + 1)
        return QStringLiteral("needs %1 px of height, has %2").arg(tall).arg(box.height());
    return {};
}

// Where a widget sits, for messages: its names up to the screen.
std::string pathOf(const QWidget *w, const QWidget *root)
{
    QString path;
    // Climbs from the widget and prepends, so the path reads from the outside in. The root itself
    // is left out, and a widget without an object name is shown by its class name.
    for (; w && w != root; w = w->parentWidget())
        path.prepend(QLatin1Char('/')
                     + (w->objectName().isEmpty()
                                ? QString::fromLatin1(w->metaObject()->className())
                                : w->objectName()));
    return path.toStdString();
}

// Holds the signed-in services and the window the screens are opened on. The services refer to one
// another (auth to cache and api, cache to api), so SetUp builds them in that order and TearDown
// releases them in reverse, after the screens that use them are deleted. A screen belongs to the
// window as its Qt parent, so a test need not delete what it opened.
class TextScaleTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        // The font is loaded before the theme is applied and before a widget is measured, so that
        // the sizes and widths come from the same font throughout.
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        // Keeps the dialog's opening animation from still running when the order detail is
        // rendered and measured.
        AppDialog::setTransitionTimeForTests(std::chrono::milliseconds(1));
        SettingsService &settings = TerminalServices::current().settings();
        // Waited for, so that the language is set before a screen is built and its labels get
        // their texts.
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("az")})));
        // The /api/v1 added here is why the answers below are registered under paths that start
        // with it.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        auth = std::make_unique<AuthService>(*api, programSecureStorage(), *cache);
        autoAccept = std::make_unique<AutoAcceptNotifier>(*api);
        // The answers are registered before the login further down, so that requests made by it or
        // after it find them.
        backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                       QJsonObject{{"users", QJsonArray{}}});
        backend.onJson(
                "GET", "/api/v1/tenants/me/features", 200,
                QJsonObject{{"data",
                             QJsonObject{{"autoAccept",
                                          QJsonObject{{"qrMenu", false}, {"waiter", true}}}}}});
        // The role given here matters later: settingsHub() makes its router session from
        // auth->state(), and the rows of the hub depend on that session.
        backend.onJson(
                "POST", "/api/v1/auth/login", 200,
                QJsonObject{{"data",
                             QJsonObject{{"tenant", QJsonObject{{"id", "t1"}, {"name", "Liman"}}},
                                         {"user",
                                          QJsonObject{{"id", "u1"},
                                                      {"fullName", "Aysel Məmmədova"},
                                                      {"role", "OWNER"}}},
                                         {"tokens",
                                          QJsonObject{{"accessToken", "a1"},
                                                      {"refreshToken", "r1"}}}}}});
        // A failed login ends SetUp here, before the window is shown. GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(waitOrThrow(auth->loginWithPin(QStringLiteral("1234"))));
        window.resize(kTerminal);
        window.show();
    }

    void TearDown() override
    {
        // The scale outlives this fixture's window in the theme and the painters' fonts, so it is
        // put back for the test that runs next in this process.
        setScale(1.0);
        // The window is a member and would delete its children only after TearDown, when the
        // services they refer to are already gone. The loop runs over a list that findChildren()
        // returned, so deleting a child does not disturb it.
        for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete child;
        frame.sellingData->cart().clear();
        (void)QTest::qWaitFor([this] { return !cache->isBusy(); }, 5000);
        // Reverse order of creation: autoAccept, auth and cache were built on api, so api goes
        // last.
        autoAccept.reset();
        auth.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // What the root does when the font scale changes; the pages stand straight
    // on the window here, so the window's font is theirs.
    void setScale(double factor)
    {
#ifdef VELMORA_HAS_TEXT_SCALE
        // Scales the fonts the pages inherit from the window as well as those they set through the
        // kit.
        applyTextScaleToWindow(&window, factor);
#else
        (void)factor;
#endif
        // Needed even when the factor stays the same: font changes and new layouts are partly
        // handled through posted events, and a label measured before them could still have its old
        // box.
        settle();
    }

    // Several rounds rather than one, because handling one event can post others, as when a
    // changed font asks for a new layout. The five waits add up to at least 100 ms.
    static void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(20);
        }
    }

public:
    // The three screens, each open on the window (the case table names them).
    QWidget *sellingScreen()
    {
        // Fills the store and the cart before the screen is built. The data is varied on purpose
        // of measuring: a long category name, a cart line with a note and a discount, and one with
        // a modifier.
        AppDatabase &db = TerminalServices::current().database();
        QCoro::waitFor(db.transaction([&db](Session &s) {
            const char *categories[][3] = {{"ts-c1", "İsti yeməklər", "#E67E22"},
                                           {"ts-c2", "Şorbalar", "#27AE60"},
                                           {"ts-c3", "Soyuq içkilər və kokteyllər", "#3C6EF5"},
                                           {"ts-c4", "Desertlər", "#9B59B6"}};
            qint64 order = 0;
            for (const auto &c : categories)
                db.categories().insertOnConflictUpdate(
                        s,
                        CategoriesCompanion::insert(
                                QString::fromLatin1(c[0]), QStringLiteral("t1"),
                                QString::fromUtf8(c[1]),
                                {.color = QString::fromLatin1(c[2]), .sortOrder = ++order}));
        }));
        CartNotifier &cart = frame.sellingData->cart();
        // Starts from an empty cart, which also makes the soup line number 0 for the discount
        // below.
        cart.clear();
        cart.addProduct(CartProduct{.id = QStringLiteral("soup"),
                                    .tenantId = QStringLiteral("t1"),
                                    .name = QStringLiteral("Mərci şorbası"),
                                    .price = 4.5},
                        {.notes = QStringLiteral("Az duzlu"), .quantity = 2});
        // Goes by position, so it has to stay after the soup is added.
        cart.applyDiscountToItem(0, 10);
        cart.addProduct(CartProduct{.id = QStringLiteral("tea"),
                                    .tenantId = QStringLiteral("t1"),
                                    .name = QStringLiteral("Çay"),
                                    .price = 2.0},
                        {.modifiers = {ModifierSelection{QStringLiteral("m1"),
                                                         QStringLiteral("Limon"), 0.5}}});
        auto *screen = new PosScreen(*auth, frame.pos(),
                                     PosScreenDeps{.go = [](const QString &) {},
                                                   .push = [](const QString &) {},
                                                   .afterFirstFrame = [] {}},
                                     &window);
        // The window has no layout, so a page gets its size by hand, here and in the other opening
        // methods.
        screen->setGeometry(window.rect());
        screen->show();
        QTest::qWait(300); // the category grid loads from the store
        settle();
        return screen;
    }

    // The detail of a served dine-in order with two kitchen batches and a payment.
    QWidget *orderDetail()
    {
        // An empty page for the dialog to open over. The dialog is what the method returns, so the
        // labels are looked for there and not on this page.
        auto *under = new QWidget(&window);
        under->setGeometry(window.rect());
        under->show();
        // One fixed time from which the order's other times are counted, so the ages shown do not
        // depend on the hour at which the test runs.
        const QDateTime noon(QDate::currentDate(), QTime(12, 0));
        // Each line is 2 x 4 = 8, so the three lines make the 24 of the order's total. The minute
        // sets the batch: two lines are sent at 12:00:05 and the third at 12:14:05.
        const auto line = [&](const char *id, const char *name, int minute) {
            return OrderItemEntity(OrderItemEntity::Data{.id = QString::fromLatin1(id),
                                                         .orderId = QStringLiteral("o"),
                                                         .productId = QStringLiteral("p"),
                                                         .productName = QString::fromUtf8(name),
                                                         .quantity = 2,
                                                         .unitPrice = 4,
                                                         .totalAmount = 8,
                                                         .status = QStringLiteral("SENT"),
                                                         .createdAt = noon.addSecs(60 * minute),
                                                         .sentAt = noon.addSecs(60 * minute + 5)});
        };
        // The amounts agree with the lines and the payment below: 24 in all and 10 paid, which
        // leaves 14. If a line or the payment is changed, these have to follow.
        OrderSnapshot snapshot{OrderEntity(OrderEntity::Data{.id = QStringLiteral("o"),
                                                             .serverId = QStringLiteral("srv-o"),
                                                             .tenantId = QStringLiteral("t1"),
                                                             .orderType = QStringLiteral("DINE_IN"),
                                                             .status = QStringLiteral("PREPARING"),
                                                             .subtotal = 24,
                                                             .totalAmount = 24,
                                                             .paidAmount = 10,
                                                             .openedAt = noon.addSecs(-5 * 60)}),
                               {},
                               {},
                               {}};
        snapshot.lines = {line("l1", "Plov", 0), line("l2", "Dolma", 0),
                          line("l3", "Mərci şorbası", 14)};
        snapshot.payments = {
                PaymentEntity(PaymentEntity::Data{.id = QStringLiteral("p1"),
                                                  .orderId = QStringLiteral("o"),
                                                  .method = QStringLiteral("CASH"),
                                                  .amount = 10,
                                                  .paidByName = QStringLiteral("Leyla")})};
        // The functions keep their own copies of snapshot and noon, because the dialog stays open
        // after this method and its locals are gone. The clock is held at 12:40, 45 minutes after
        // the order was opened.
        OrderDetailDialog::show(
                under, QStringLiteral("o"),
                OrderDetailSources{.read = [snapshot](QString)
                                           -> QCoro::Task<Result<std::optional<OrderSnapshot>>> {
                                       co_return std::optional<OrderSnapshot>(snapshot);
                                   },
                                   .auth =
                                           [] {
                                               AuthState auth;
                                               auth.role = QStringLiteral("MANAGER");
                                               return auth;
                                           },
                                   .now = [noon] { return noon.addSecs(40 * 60); }});
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("orderDetailDialog"));
        settle();
        return dialog;
    }

    // The hub with the rows the program's modules give an owner.
    QWidget *settingsHub()
    {
        // Kept in the fixture, like endOfDay, because the rows function below reads both through
        // this whenever the hub calls it, which can be after this method has returned. Calling the
        // method again replaces them, so an earlier hub must be deleted first.
        registry = std::make_unique<FeatureRegistry>();
        registry->install(featureModules(frame.services(),
                                         TerminalServices::current().featureServices(),
                                         frame.pictures, frame.pictureLoader));
        endOfDay = std::make_unique<EndOfDayHour>(*api);
        auto *hub = new GeneralSettingsScreen(
                GeneralSettingsSources{
                        .auth = *auth,
                        .deleteLock = TerminalServices::current().waiterDeleteLock(),
                        .autoAccept = *autoAccept,
                        .settings = TerminalServices::current().settings(),
                        .rows =
                                [this] {
                                    // Works the rows out anew at each call from the present
                                    // sign-in state, so auth must be signed in when the hub asks.
                                    return settingsHubRows(
                                            *registry, AuthSession::toRouterSession(auth->state()),
                                            *endOfDay, TerminalServices::current().router());
                                },
                        .go = [](const QString &) {},
                        .wipeLocalData = []() -> QCoro::Task<Result<>> { co_return Result<>{}; }},
                &window);
        hub->setGeometry(window.rect());
        hub->show();
        settle();
        return hub;
    }

protected:
    void render(const QString &name)
    {
        const QString out = testOutputPath(QStringLiteral("text_scale"));
        // An ASSERT in a helper returns from the helper alone: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(QDir().mkpath(out));
        // Takes the whole window, so a picture shows the page at the terminal's size even when the
        // screen under test is a dialog.
        EXPECT_TRUE(window.grab().save(out + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    FakeBackend backend;
    StandInFrame frame;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<AutoAcceptNotifier> autoAccept;
    std::unique_ptr<FeatureRegistry> registry;
    std::unique_ptr<EndOfDayHour> endOfDay;
    // Declared last and so destroyed first, before the members that its pages could refer to.
    QWidget window;
};

struct ScreenCase
{
    const char *name;
    // A pointer to a member function, called on the running test. It is taken outside the class,
    // which is why the opening methods are public.
    QWidget *(TextScaleTest::*open)();
};

const ScreenCase kScreens[] = {{"selling_screen", &TextScaleTest::sellingScreen},
                               {"order_detail", &TextScaleTest::orderDetail},
                               {"settings_hub", &TextScaleTest::settingsHub}};

} // namespace text_scale_test

using text_scale_test::TextScaleTest;

// Each screen open at 100 %, then brought to 120 % as it stays open: every
// label it shows grows by the factor (to the whole pixel), and none is cut
// on the terminal's 1366 x 768 window. The renders of both sizes are kept.
TEST_F(TextScaleTest, OpenScreensGrowEveryLabelByTheFactorAndCutNone)
{
    // One window serves the three cases in turn, so each pass has to end with the window empty and
    // the scale back at 100 %.
    for (const text_scale_test::ScreenCase &c : text_scale_test::kScreens) {
        SCOPED_TRACE(c.name);
        setScale(1.0);
        QWidget *screen = (this->*c.open)();
        ASSERT_NE(screen, nullptr);
        render(QString::fromLatin1(c.name) + QStringLiteral("_100"));
#ifdef VELMORA_HAS_TEXT_SCALE
        // A QPointer turns null when its label is deleted. That is how the loop below tells a
        // screen that kept its labels from one that was rebuilt, whose new labels could have the
        // right size by another way.
        std::vector<std::pair<QPointer<QLabel>, int>> before;
        for (QLabel *label : screen->findChildren<QLabel *>())
            if (text_scale_test::shownText(label))
                before.emplace_back(label, QFontInfo(label->font()).pixelSize());
        // Keeps the test from passing on a screen that opened empty, where the loops below would
        // have nothing to check.
        ASSERT_GT(before.size(), 5u);

        setScale(1.2);
        render(QString::fromLatin1(c.name) + QStringLiteral("_120"));
        for (const auto &[label, pixels] : before) {
            ASSERT_TRUE(label) << "the screen was built anew instead of following the scale";
            const int grown = QFontInfo(label->font()).pixelSize();
            // The tolerance covers rounding to whole pixels: 14 px should become 16.8, and both 16
            // and 17 pass. A label that stayed at 14 fails.
            EXPECT_NEAR(grown, pixels * 1.2, 1.0) << text_scale_test::pathOf(label, screen) << " \""
                                                  << label->text().toStdString() << "\"";
        }
        // The labels are searched again instead of taken from the first list, so those that came
        // into view with the larger text are checked too.
        for (QLabel *label : screen->findChildren<QLabel *>()) {
            if (!text_scale_test::shownText(label))
                continue;
            const QString cut = text_scale_test::cutOf(label);
            EXPECT_TRUE(cut.isEmpty())
                    << text_scale_test::pathOf(label, screen) << " \""
                    << label->text().toStdString() << "\": " << cut.toStdString();
        }
#endif
        // Removes the finished page so that the next one does not open on top of it, and before
        // settingsHub() could replace what a hub reads. If an ASSERT leaves the loop earlier,
        // TearDown does this.
        for (QWidget *child : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            delete child;
        setScale(1.0);
    }
}

#ifdef VELMORA_HAS_TEXT_SCALE
// The kit's ways of sizing text, at 100 % and 120 %: the label helper (also
// for a label made before the change), the painters' font, the type scale, the
// style sheet's buttons and the font a window hands down. A preview's exact
// size stays as it was given.
TEST_F(TextScaleTest, TheKitsTextsFollowTheScaleExceptAnExactPreview)
{
    // The texts are placed by hand at different heights, since the page has no layout; only their
    // font sizes are compared, not their boxes.
    auto *page = new QWidget(&window);
    page->setGeometry(window.rect());
    auto *label = new DataLabel(QStringLiteral("Cəmi"), page);
    setTextStyle(label, 15, QFont::Bold);
    auto *exact = new DataLabel(QStringLiteral("Nümunə"), page);
    exact->move(0, 40);
    // Given 18 because the label of 15 also reaches 18 at 120 %. An exact text that wrongly
    // followed the scale would come to about 22.
    setExactTextStyle(exact, 18, QFont::Bold);
    auto *plain = new QLabel(QStringLiteral("Qeyd"), page);
    plain->move(0, 80);
    auto *push = new QPushButton(QStringLiteral("Ödə"), page);
    push->move(0, 120);
    page->show();
    // Also lets the style reach the new widgets, so the sizes taken next are the final ones at 100
    // %.
    setScale(1.0);
    // These three sizes come from the window, the style sheet and the theme and are not set here,
    // so they are measured first and compared with themselves later.
    const int plain100 = QFontInfo(plain->font()).pixelSize();
    const int push100 = QFontInfo(push->font()).pixelSize();
    const int body100 = QFontInfo(AppTheme::current().textTheme.bodyMedium.font()).pixelSize();
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 15);
    EXPECT_EQ(QFontInfo(fontOf(QFont(), 14, QFont::Normal)).pixelSize(), 14);

    setScale(1.2);
    // 15 x 1.2 = 18, for a label whose size was set before the scale changed.
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 18);
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(QFontInfo(exact->font()).pixelSize(), 18);
    EXPECT_NEAR(QFontInfo(plain->font()).pixelSize(), plain100 * 1.2, 1.0);
    EXPECT_NEAR(QFontInfo(push->font()).pixelSize(), push100 * 1.2, 1.0);
    EXPECT_NEAR(QFontInfo(AppTheme::current().textTheme.bodyMedium.font()).pixelSize(),
                body100 * 1.2, 1.0);
    // 14 x 1.2 = 16.8 gives 17, so the size is rounded to the nearest pixel and not cut to 16.
    EXPECT_EQ(QFontInfo(fontOf(QFont(), 14, QFont::Normal)).pixelSize(), 17);
    // Made while the scale is already 1.2: the 10 passed in is the size at 100 %, so it shows at
    // 12 now and at 10 once the scale is back.
    auto *later = new DataLabel(QStringLiteral("Sonra"), page);
    setTextStyle(later, 10);
    later->show();
    EXPECT_EQ(QFontInfo(later->font()).pixelSize(), 12);

    setScale(1.0);
    // Back to exactly 15, which shows that each change starts from the size first given. Scaling
    // the present size again and again would gather rounding errors.
    EXPECT_EQ(QFontInfo(label->font()).pixelSize(), 15);
    EXPECT_EQ(QFontInfo(later->font()).pixelSize(), 10);
    EXPECT_EQ(QFontInfo(push->font()).pixelSize(), push100);
}
#endif
