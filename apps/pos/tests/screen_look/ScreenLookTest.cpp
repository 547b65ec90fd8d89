/*
 * Renders the program's pages and dialogs under each theme variant and judges the resulting pixels
 * for contrast and the widgets for finger size. A table of Screen rows pairs a page builder with
 * an optional dialog opener; ScreenLookTest builds the pages over fake servers and canned data,
 * and walkTheme() sets the theme, shows a page, waits for animations, grabs it, saves the picture
 * and checks it. Data has to be registered on the fake server or written to the local database
 * before a page is built, because the builders wait for loading to end before they hand the page
 * over. Theme, settings, cart and print journal are shared between renders, so the fixture sets or
 * restores them explicitly. Further fixtures run the same walk by screen group, for audit,
 * inventory, expenses and recipes, and separate tests cover self-painted stock rows, language
 * switching and the raw palette colours.
 */
#include "fixtures/ShownTexts.h"
#include "fixtures/OwnerServices.h"
#include "EventWait.h"
#include "fixtures/FakeLanSync.h"
#include "FakeBackend.h"
#include "core/app/TerminalServices.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/loyalty/LoyaltyHolders.h"
#include "core/loyalty/LoyaltyRepository.h"
#include "features/loyalty/CustomerLoyaltyDetailScreen.h"
#include "features/loyalty/LoyaltyScreen.h"
#include <QSettings>
#include "RenderFile.h"
#include "TempHome.h"
#include "platform/api/ApiClient.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "ui/router/PlaceholderPage.h"
#include "core/router/AppRouter.h"
#include "ui/startup/FatalErrorPage.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "uikit/ThemeApplication.h"
#include "uikit/AppDialog.h"
#include "features/auth/AuthParts.h"
#include "features/auth/BrandSetupScreen.h"
#include "features/auth/EmailSetupScreen.h"
#include "features/auth/LoginScreen.h"
#include "features/dashboard/DashboardScreen.h"
#include "features/inventory/AddToStockDialog.h"
#include "features/inventory/InventoryListScreen.h"
#include "features/inventory/InventoryStyle.h"
#include "features/inventory/LowStockScreen.h"
#include "features/inventory/MovementHistoryScreen.h"
#include "features/inventory/StockCategoriesScreen.h"
#include "features/inventory/StockMovementDialog.h"
#include "features/inventory/StockProductCreateDialog.h"
#include "features/modifiers/ModifiersScreen.h"
#include "features/tables/TableStatusScreen.h"
#include "features/salesetup/PaymentMethodsSettingsScreen.h"
#include "features/restaurantinfo/RestaurantInfoScreen.h"
#include "features/themesettings/ThemeSettingsScreen.h"
#include "features/settings/MainScreenSettingsScreen.h"
#include "core/settings/LoginBackgroundService.h"
#include "platform/async/Caught.h"
#include "platform/async/Detached.h"
#include "features/support/SupportSettingsScreen.h"
#include "features/status/StatusScreen.h"
#include "core/realtime/SocketStatusNotifier.h"
#include "platform/connectivity/ConnectionStatusNotifier.h"
#include "core/support/SupportLauncher.h"
#include "core/theme/ThemeService.h"
#include "core/settings/SettingsService.h"
#include "features/salesetup/SalesChannelsScreen.h"
#include "core/payments/PaymentMethods.h"
#include "features/display/UiScaleSettingsScreen.h"
#include "fixtures/StandInFrame.h"
#include "core/orders/TableStatusOverride.h"
#include "core/inventory/InventoryService.h"
#include "core/inventory/StockListModel.h"
#include "features/orders/OpenOrdersScreen.h"
#include "core/catalog/ModifiersService.h"
#include "core/checkout/SellingScreenData.h"
#include "core/database/AppDatabase.h"
#include "features/pos/PosScreen.h"
#include "features/catalog/AddChoiceDialog.h"
#include "features/catalog/CategoryEditDialog.h"
#include "features/catalog/ComboCategoryEditDialog.h"
#include "features/catalog/ComboEditScreen.h"
#include "features/catalog/ComboListModel.h"
#include "features/catalog/CombosListScreen.h"
#include "features/catalog/ProductEditDialog.h"
#include "features/pos/cart/CartLineRow.h"
#include "features/pos/topbar/TopNavBar.h"
#include "features/printcenter/PrintCenterScreen.h"
#include "features/reports/ReportPrintDialog.h"
#include "features/reports/ReportSettingsDialog.h"
#include "features/reports/ReportsScreen.h"
#include "features/reports/ExpenseDialogs.h"
#include "features/reports/ExpensesScreen.h"
#include "core/reports/ExpensesService.h"
#include "core/reports/ReportsService.h"
#include "features/integrations/BotSettingsScreen.h"
#include "features/integrations/DeliveryScreens.h"
#include "features/integrations/EkassaReceiptsScreen.h"
#include "features/integrations/IntegrationsHubScreen.h"
#include "core/integrations/bot/BotSettingsClient.h"
#include "core/integrations/delivery/DeliveryIntegrationService.h"
#include "core/integrations/ekassa/EkassaService.h"
#include "features/splash/SplashScreen.h"
#include "features/terminals/TerminalsScreen.h"
#include "features/servicemode/ServiceModeScreen.h"
#include "features/servicemode/ServicePanel.h"
#include "core/hardware/config/HardwareConfigService.h"
#include "core/hardware/config/PrintRoutingService.h"
#include "core/hardware/diagnostics/ServiceModePassword.h"
#include "platform/support/DiagnosticsLog.h"
#include "core/cart/CartNotifier.h"
#include "core/featureflags/FeatureFlagsService.h"
#include "core/orderprinting/JournalReprint.h"
#include "printing/PrintJournal.h"
#include "core/hardware/printer/PrintLedger.h"
#include "core/orders/OrderService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/payments/SalesChannelService.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/PreferenceKeys.h"
#include "platform/storage/PreferenceStore.h"
#include "uikit/ClampedText.h"
#include "core/audit/AuditService.h"
#include "features/audit/AuditScreen.h"
#include <QTabBar>
#include "uikit/SlideFadeIn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <iterator>
#include <unordered_map>
#include <vector>
#include "TestPaths.h"

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

// Walks every screen built so far, and the dialogs, under every theme variant:
// what is drawn must be readable and what a finger presses big enough. The
// checks work on the rendered pixels, so a colour set anywhere (palette, style
// sheet, painter) counts. The renders are kept for people to look at.
namespace {

// Keeps the event loop turning for at least the given time, so that layouts, paints, timers and
// animations go on. A plain sleep would hold the thread and leave the page exactly as it was.
void pump(int ms)
{
    // The deadline is looked at between rounds of event handling, so a slow handler can stretch
    // the wait beyond ms. Callers may count on the minimum, not on an exact duration.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        processOrAwaitEvents(10);
}

// The colour covering most of an area (what lies under a text or a control);
// of colours covering as much, the lowest value. Neighbouring pixels mostly
// share a colour, so a run of them is counted at once.
QRgb dominant(const QImage &image, const QRect &area)
{
    // Total number of pixels per colour over the whole area, filled run by run. In a row of red,
    // red, blue the change to blue adds 2 to red, and the end of the row adds 1 to blue.
    std::unordered_map<QRgb, int> counts;
    // Clipping keeps image.pixel() within bounds when an area sticks out of the render. If nothing
    // is left, both loops are skipped, the map stays empty and the result is 0.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb run = 0;
        int length = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            // Alpha is forced to opaque so that two pixels with the same red, green and blue count
            // as one colour, and so that the result compares directly with the colours collected
            // in strongest().
            const QRgb pixel = image.pixel(x, y) | 0xFF000000;
            // The length test covers the first pixel of a row: run still holds its starting 0
            // there and stands for no pixel, so nothing may be booked for it.
            if (length > 0 && pixel != run) {
                counts[run] += length;
                length = 0;
            }
            run = pixel;
            ++length;
        }
        // The last run of a row meets no differing pixel that would book it, so it is added here.
        // Without this a row of a single colour would not be counted at all.
        if (length > 0)
            counts[run] += length;
    }
    // Starting most at -1 lets the first entry win whatever its count. The tie rule is needed
    // because an unordered_map has no fixed iteration order: without it two colours covering 50
    // pixels each could give a different background from one run to the next.
    QRgb best = 0;
    int most = -1;
    for (const auto &[colour, count] : counts)
        if (count > most || (count == most && colour < best)) {
            most = count;
            best = colour;
        }
    return best;
}

// The strongest contrast any of `colours` reaches against `background`. Each
// distinct colour is measured once: an area holds thousands of pixels but
// only the few colours of its glyphs' edges, and each measure costs six powers.
double strongestOf(std::vector<QRgb> colours, QRgb background)
{
    // std::unique removes only neighbouring duplicates, so the list has to be sorted first. It is
    // taken by value, which lets callers move their list in and leaves this function free to
    // reorder it.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    // 1.0 is the contrast of a colour with itself, the lowest there is. An empty list therefore
    // returns 1.0 and fails a 3:1 check instead of slipping through it.
    double best = 1.0;
    for (QRgb colour : colours)
        best = std::max(best,
                        AppTheme::contrast(QColor::fromRgb(colour), QColor::fromRgb(background)));
    return best;
}

// The strongest contrast any pixel of the area reaches against `background`:
// the cores of glyphs and of indicators carry their full colour.
double strongest(const QImage &image, const QRect &area, QRgb background)
{
    // Collects the area's colours and leaves the measuring to strongestOf(). One strong pixel is
    // enough: thin glyph edges are blended towards the background, and an average over the area
    // would understate a text that reads well.
    std::vector<QRgb> colours;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Alpha plays no part in the contrast.
            const QRgb pixel = image.pixel(x, y) | 0xFF000000;
            // Skipping a pixel equal to the one before keeps the list short, since flat fills make
            // long runs. Repeats further apart still get in and are removed by the sorting in
            // strongestOf().
            if (colours.empty() || colours.back() != pixel)
                colours.push_back(pixel);
        }
    return strongestOf(std::move(colours), background);
}

// Decides which widgets must meet the 44 pixel minimum in walkTheme(). Any button type counts
// through QAbstractButton, while a label counts only if its text holds a link.
bool clickable(QWidget *w)
{
    if (qobject_cast<QAbstractButton *>(w))
        return true;
    auto *label = qobject_cast<QLabel *>(w);
    // A label is clickable when it carries a link (every label may follow links).
    return label && label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
}

// Large text (24 px, or 18.66 px bold) reads at 3:1, the rest at 4.5:1.
double neededContrast(const QFont &font)
{
    // QFontInfo reports the size of the font really in use, so a font set in points or replaced by
    // a fallback is still judged in pixels. Whole pixels make 18.66 a limit of 19: 19 px bold
    // needs 3.0, 19 px regular needs 4.5, and 24 px of any weight needs 3.0.
    const int pixels = QFontInfo(font).pixelSize();
    const bool large = pixels >= 24 || (pixels >= 19 && font.weight() >= QFont::Bold);
    return large ? 3.0 : 4.5;
}

// One row of a walk: how to build a page, what to open over it and which parts to judge. The
// functions run only when the walk reaches the row, so building the list itself loads nothing and
// draws nothing.
struct Screen
{
    // Serves as the end of the render's file name and in the failure trace, and kScreenGroups
    // finds the start of a group by it. Names should therefore differ within a list, or a later
    // render would be saved over an earlier one.
    const char *name;
    // Returns a page the caller owns: walkTheme() puts it into a unique_ptr and deletes it before
    // the next row. What the page refers to has to live longer than that, which is why the fixture
    // keeps the services and fake servers as members.
    std::function<QWidget *()> make;
    // Opens a dialog over the screen's window, or nothing.
    std::function<void(QWidget &)> openDialog;
    // The parts of the screen the walk checks; none: all of it.
    std::function<QList<QWidget *>(QWidget &)> parts = {};
};

// The widgets of a scrolling screen that show whole in its window: what lies
// below the fold is not in the render, so it is not judged from it.
QList<QWidget *> onScreenParts(QWidget &page)
{
    // Gathers leaf widgets only. A container reaching below the fold would be dropped as a whole,
    // whereas its visible leaves can still be judged one by one.
    QList<QWidget *> parts;
    const QRect window(QPoint(0, 0), page.size());
    for (QWidget *w : page.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        // Sizes and positions are brought into page coordinates, the same ones the grabbed picture
        // uses. On a page 768 high, a widget at y 750 with a height of 40 would end at 790 and is
        // left out.
        QRect area(w->mapTo(&page, QPoint(0, 0)), w->size());
        bool whole = window.contains(area);
        // Each scroll area between the widget and the page has to show it in full as well: a
        // widget can lie within the window and still be cut by the viewport of a list. The loop
        // ends at the first ancestor that cuts it.
        for (QWidget *up = w->parentWidget(); up && whole && up != &page; up = up->parentWidget())
            if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up))
                whole = QRect(scroll->viewport()->mapTo(&page, QPoint(0, 0)),
                              scroll->viewport()->size())
                                .contains(area);
        // A widget with children is passed over here because its children come up in the same loop
        // on their own.
        if (whole && w->findChildren<QWidget *>().isEmpty())
            parts << w;
    }
    return parts;
}

// The selling screen as it is at work: a cart with a note, a discount and
// modifiers, the channels a restaurant names, delivery on and a channel chosen.
// Two occupied tables (one waiting past two hours) and a take-away order, for
// the open-tables board; written once, the board shows them under every theme.
void fillOpenTables()
{
    // The ids are fixed, so the call made for each theme writes the same five rows, two tables and
    // three orders, instead of piling up new ones. Tables go in before the orders that name them.
    AppDatabase &db = TerminalServices::current().database();
    const QString tenant = QStringLiteral("t1");
    const QDateTime now = QDateTime::currentDateTime();
    // waitFor() runs an event loop until the transaction is done, so the rows are in place when
    // the function returns. Capturing db by reference works because the call does not return
    // earlier than that.
    QCoro::waitFor(db.transaction([&db, tenant, now](Session &s) {
        db.restaurantTables().insertOnConflictUpdate(
                s,
                RestaurantTablesCompanion::insert(
                        QStringLiteral("look-t1"), tenant, QStringLiteral("1"),
                        {.floor = QStringLiteral("Terras"), .status = QStringLiteral("OCCUPIED")}));
        db.restaurantTables().insertOnConflictUpdate(
                s,
                RestaurantTablesCompanion::insert(
                        QStringLiteral("look-t2"), tenant, QStringLiteral("12"),
                        {.floor = QStringLiteral("Zal"), .status = QStringLiteral("OCCUPIED")}));
        // Minutes count back from now: 125 gives an opening time 7500 seconds ago, past the
        // two-hour mark, while 10 and 5 stay well below it. The null table of the take-away order
        // becomes an empty optional further down, not an empty id.
        const struct
        {
            const char *id;
            const char *table;
            const char *type;
            int minutes;
            double total;
        } orders[] = {{"look-o1", "look-t1", "DINE_IN", 125, 42.5},
                      {"look-o2", "look-t2", "DINE_IN", 10, 18},
                      {"look-o3", nullptr, "TAKEAWAY", 5, 7.5}};
        for (const auto &o : orders)
            db.orders().insertOnConflictUpdate(
                    s,
                    OrdersCompanion::insert(
                            QString::fromLatin1(o.id), tenant, QString::fromLatin1(o.type),
                            {.status = QStringLiteral("PREPARING"),
                             .tableId = o.table
                                     ? std::optional<QString>(QString::fromLatin1(o.table))
                                     : std::nullopt,
                             .waiterName = QStringLiteral("Aysel"),
                             .totalAmount = o.total,
                             .openedAt = now.addSecs(-60 * o.minutes)}));
    }));
}

// Brings the settings, feature flags, sales channels and the given cart into one known state. It
// can be called again for each theme, as it overwrites the stored values and empties the cart
// before filling it.
void fillSellingScreenData(CartNotifier &cart)
{
    SettingsService &settings = TerminalServices::current().settings();
    // The language is fixed first because the names in this data are Azerbaijani and
    // TheSellingScreenSpeaksTheChosenLanguage starts from that locale. The wait makes sure the
    // change is complete before anything is built on it.
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = QStringLiteral("az")})));
    const QJsonObject flags{{"takeaway", QJsonObject{{"enabled", true}}},
                            {"delivery", QJsonObject{{"enabled", true}}}};
    // The flags are stored before loadCache() is called, since that call is what makes the service
    // take up the stored text. In the other order the service would go on with what it had.
    PreferenceStore::setValue(PreferenceKeys::kFeatureFlags,
                              QString::fromUtf8(QJsonDocument(flags).toJson()));
    QCoro::waitFor(TerminalServices::current().featureFlags().loadCache());
    const QJsonArray channels{
            QJsonObject{{"id", "phone"}, {"name", "Telefon sifarişi"}, {"requiresAddress", false}},
            QJsonObject{{"id", "wolt"}, {"name", "Wolt"}, {"requiresAddress", true}},
            QJsonObject{{"id", "bolt"}, {"name", "Bolt Food"}, {"requiresAddress", true}}};
    // Same order as for the flags: store the list, then reload. The id "phone" in it is the one
    // chosen for the cart below, so the two must be kept the same.
    PreferenceStore::setValue(PreferenceKeys::kSalesChannelsCache,
                              QString::fromUtf8(QJsonDocument(channels).toJson()));
    QCoro::waitFor(TerminalServices::current().salesChannels().reload());

    cart.clear();
    cart.addProduct(CartProduct{.id = QStringLiteral("soup"),
                                .tenantId = QStringLiteral("t1"),
                                .name = QStringLiteral("Mərci şorbası"),
                                .price = 4.5},
                    {.notes = QStringLiteral("Az duzlu"), .quantity = 2});
    // Index 0 is the soup, the only line at this point. The discount therefore relies on the
    // clear() above and on being applied before or after the tea without regard to it, as long as
    // the soup was added first.
    cart.applyDiscountToItem(0, 10);
    cart.addProduct(
            CartProduct{.id = QStringLiteral("tea"),
                        .tenantId = QStringLiteral("t1"),
                        .name = QStringLiteral("Çay"),
                        .price = 2.0},
            {.modifiers = {ModifierSelection{QStringLiteral("m1"), QStringLiteral("Limon"), 0.5}}});
    // Chosen after the products are in, with the id and name of the first channel stored above, so
    // that the cart shows a channel the channel list also holds.
    cart.setSalesChannel(QStringLiteral("phone"), QStringLiteral("Telefon sifarişi"));
}

// The local menu the modifier dialog offers: a few categories and products.
void fillModifierChoices()
{
    // Writes three categories and four products under fixed ids, so repeated calls update them.
    // Modifiers, combos and recipes refer to these ids: look-c1 and look-p2 in the modifiers,
    // look-p1 to look-p4 in the combos, look-p1 in a recipe.
    AppDatabase &db = TerminalServices::current().database();
    const QString tenant = QStringLiteral("t1");
    QCoro::waitFor(db.transaction([&db, tenant](Session &s) {
        const char *categories[][2] = {
                {"look-c1", "İçkilər"}, {"look-c2", "Salatlar"}, {"look-c3", "Desertlər"}};
        // Ids are plain ASCII and go through fromLatin1(), names go through fromUtf8(): read as
        // Latin-1, the bytes of letters such as ə and İ would each turn into two wrong characters.
        for (const auto &c : categories)
            db.categories().insertOnConflictUpdate(
                    s,
                    CategoriesCompanion::insert(QString::fromLatin1(c[0]), tenant,
                                                QString::fromUtf8(c[1])));
        const char *products[][2] = {{"look-p1", "Çay"},
                                     {"look-p2", "Limonad"},
                                     {"look-p3", "Yunan salatı"},
                                     {"look-p4", "Tiramisu"}};
        for (const auto &p : products)
            db.products().insertOnConflictUpdate(
                    s,
                    ProductsCompanion::insert(QString::fromLatin1(p[0]), tenant,
                                              QString::fromUtf8(p[1]), 3.5));
    }));
}

// A reports screen's own server and store: what it shows is set per render.
struct ReportsLook
{
    // Declaration order matters in this struct. The database file lies in dir, api needs the
    // address of backend, and service refers to api and db. Members are destroyed in reverse, so
    // the service goes first and the folder is removed only after the database object is gone.
    QTemporaryDir dir;
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    AppDatabase db{dir.filePath(QStringLiteral("velmora.sqlite"))};
    ReportsService service{api, db};

    // Registers one GET answer below the common API prefix. The status can be set so that the same
    // helper serves a failed load.
    void answer(const char *path, const char *json, int status = 200)
    {
        // A QJsonDocument holds either an array or an object, and some of the report answers are
        // bare arrays. Asking for object() on such a document would give an empty object, hence
        // the choice when the answer is registered.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
        backend.onJson("GET", QStringLiteral("/api/v1") + QString::fromLatin1(path), status,
                       document.isArray() ? QJsonValue(document.array())
                                          : QJsonValue(document.object()));
    }
};

// Selects the answers reportsScreen() registers. Owner and manager get the same figures and differ
// only in seesProfit, which is false for the manager alone.
enum class ReportsLookKind { owner, manager, empty, failed };

// The expenses screen's own server: three expenses of today and two categories.
struct ExpensesLook
{
    // The members build on one another from top to bottom: the server's address goes into api, and
    // api into service. Reordering them would use one before it is constructed.
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    ExpensesService service{api};
    NetworkImageLoader pictures{{}};

    ExpensesLook()
    {
        const auto answer = [this](const char *path, const char *json) {
            backend.onJson("GET", QStringLiteral("/api/v1") + QString::fromLatin1(path), 200,
                           QJsonDocument::fromJson(QByteArray(json)).object());
        };
        // The answers are stamped with the real current date because sources() hands the page the
        // real clock. With a fixed date the three expenses would drop out of today's list on the
        // following day.
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        answer("/expenses",
               QByteArray(R"({"data":[{"expenseDate":")" + today
                          + R"(T09:40:00","amount":350,"paymentMethod":"BANK_TRANSFER",
                  "category":{"name":"Kirayə","color":"#EF4444"},"createdByName":"Aysel Owner",
                  "note":"Dekabr ayının kirayəsi","invoiceImageUrl":"https://cdn.example/q.png"},
                  {"expenseDate":")"
                          + today
                          + R"(T08:15:00","amount":42.8,"paymentMethod":"CASH","affectsCash":true,
                  "category":{"name":"Bazarlıq","color":"#10B981"},"createdByName":"Rauf Manager"},
                  {"expenseDate":")"
                          + today + R"(T07:05:00","amount":18,"paymentMethod":"CARD"}]})")
                       .constData());
        answer("/expense-categories", R"({"data":[{"id":"c1","name":"Kirayə","color":"#EF4444"},
                  {"id":"c2","name":"Bazarlıq","color":"#10B981"}]})");
    }

    // The returned sources refer to this object's service and pictures, so it must outlive the
    // page built on them. The fixture keeps each one in expensesLooks for that reason. The
    // constant idempotency key is enough here, as the walk submits no form.
    ExpensesSources sources()
    {
        return ExpensesSources{.service = service,
                               .pictures = pictures,
                               .now = [] { return QDateTime::currentDateTime(); },
                               .isManager = [] { return true; },
                               .newIdempotencyKey = [] { return QStringLiteral("look"); },
                               .pickImage = {},
                               .back = [] {}};
    }
};
// Two combo groups (one inactive) and three combos over the products above:
// one inactive, one whose component is no longer on sale.
void fillCombos()
{
    // The combos name products look-p1 to look-p4, so those rows are written first. look-gone is
    // deliberately given no product row, which produces the combo with a missing component.
    fillModifierChoices();
    AppDatabase &db = TerminalServices::current().database();
    QCoro::waitFor(db.transaction([&db](Session &s) {
        db.comboCategories().insertOnConflictUpdate(
                s,
                ComboCategoriesCompanion::insert("look-g1", "t1", "Gündüz menyusu",
                                                 {.color = QStringLiteral("#10B981")}));
        db.comboCategories().insertOnConflictUpdate(
                s, ComboCategoriesCompanion::insert("look-g2", "t1", "Gecə", {.isActive = false}));
        // Components are stored as JSON text in the combo row itself. This one takes one look-p3
        // and two look-p1, both of which exist.
        db.combos().insertOnConflictUpdate(
                s,
                CombosCompanion::insert(
                        "look-k1", "t1", "Gündüz seti", 10.0,
                        R"([{"productId":"look-p3","quantity":1},{"productId":"look-p1","quantity":2}])",
                        {.categoryId = QStringLiteral("look-g1")}));
        db.combos().insertOnConflictUpdate(
                s,
                CombosCompanion::insert(
                        "look-k2", "t1", "Şirin set", 7.5,
                        R"([{"productId":"look-p4","quantity":1},{"productId":"look-gone","quantity":1}])",
                        {.categoryId = QStringLiteral("look-g1")}));
        db.combos().insertOnConflictUpdate(
                s,
                CombosCompanion::insert(
                        "look-k3", "t1", "Yay seti", 6.0,
                        R"([{"productId":"look-p2","quantity":3}])",
                        {.categoryId = QStringLiteral("look-g1"), .isActive = false}));
    }));
}

// Reads one combo back for the editor. The result is dereferenced without a check, so fillCombos()
// must have run and the id must be one of its three; the combo editor row sees to that by calling
// it while building its page.
ComboEntity lookCombo(const QString &id)
{
    AppDatabase &db = TerminalServices::current().database();
    return *QCoro::waitFor(db.combos().getSingleOrNull(db.combos().col("id").eq(id)));
}

// The status screen's sources: no network and a realtime client that is
// connected.
class LookNoNetwork : public NetworkMonitor
{
public:
    // Answers at once without asking the operating system, so the status page draws the same
    // network row on every machine.
    QCoro::Task<QStringList> activeKinds() override { co_return QStringList{"none"}; }
};

// A realtime client that keeps no callback, so no event ever reaches the page. Every registration
// gets the handle 1, which does no harm because the remove methods ignore their argument.
// isConnected() is constantly true, giving the page its connected state.
class LookStatusSocket final : public RealtimeListeners
{
public:
    Handle addOrderListener(OrderCallback) override { return 1; }
    void removeOrderListener(Handle) override { }
    Handle addItemsAddedListener(ItemsAddedCallback) override { return 1; }
    void removeItemsAddedListener(Handle) override { }
    Handle addItemDeletedListener(ItemDeletedCallback) override { return 1; }
    void removeItemDeletedListener(Handle) override { }
    Handle addLowStockListener(LowStockCallback) override { return 1; }
    void removeLowStockListener(Handle) override { }
    Handle addStatusListener(StatusCallback) override { return 1; }
    void removeStatusListener(Handle) override { }
    bool isConnected() const override { return true; }
};

// Holds the services and fake servers the pages refer to, the builders that load a page before
// handing it over, and the walk that judges it. GoogleTest creates a new fixture for each test, so
// services built on first use are shared by the renders of one test and not beyond it.
class ScreenLookTest : public TempHomeTest
{
protected:
    // The base class goes first, then the in-memory store, so that the clients created below write
    // their secrets there. The font is loaded before any page exists because text height and the
    // contrast limit both depend on it.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        AppFonts::loadInter();
        // api, cache and auth are built in the order in which each takes the one before by
        // reference. TearDown() releases the three in the opposite order.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        auth = std::make_unique<AuthService>(*api, programSecureStorage(), *cache);
        // The folder is made up front because each render is saved there. A fatal failure in
        // SetUp() keeps the test body from running, so one clear message replaces a failed save
        // per screen.
        ASSERT_TRUE(QDir().mkpath(outputDir));
    }
    // Restores what outlives the test, the cart contents and the theme, then releases the services
    // explicitly. Objects that refer to another one go first, such as the loyalty notifiers before
    // their repository, and auth, cache and api come last.
    void TearDown() override
    {
        standIns.sellingData->cart().clear();
        // The variant is set through static functions and applied to the application, so it would
        // otherwise carry over into the next test. Setting the variant and applying it are
        // separate steps, and both are needed.
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        modifiers.reset();
        inventory.reset();
        reportsLooks.clear();
        expensesLooks.clear();
        bot.reset();
        delivery.reset();
        ekassa.reset();
        reprint.reset();
        loyaltyCustomers.reset();
        loyaltyConfig.reset();
        loyaltyRepository.reset();
        statusRealtime.reset();
        statusConnection.reset();
        auth.reset();
        cache.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Every row answered: the queue holds three changes, the printers answer.
    QWidget *statusScreen()
    {
        // The two notifiers are built once and shared by the status renders of this test. They are
        // members because the page keeps references to them while it is on show.
        if (!statusConnection) {
            statusConnection = std::make_unique<ConnectionStatusNotifier>(
                    *api, statusNetwork,
                    ConnectionStatusNotifier::Options{.checkIntervalMs = 60'000,
                                                      .healthTimeoutMs = 100});
            statusRealtime = std::make_unique<SocketStatusNotifier>(statusSocket);
        }
        // The unsent count and the printer check are coroutines that return fixed values, so both
        // rows get their answer without a real queue or printer. Hardware, routing and LAN come
        // from the running terminal services.
        return new StatusScreen(StatusScreenSources{
                .connection = *statusConnection,
                .socket = *statusRealtime,
                .hardware = TerminalServices::current().hardwareConfig(),
                .routing = TerminalServices::current().printRouting(),
                .lan = TerminalServices::current().lanSync(),
                .version = QStringLiteral("2.8.0"),
                .unsentCount = []() -> QCoro::Task<std::optional<qint64>> { co_return 3; },
                .checkPrinter = [](QString) -> QCoro::Task<std::optional<bool>> { co_return true; },
                .back = [] {}});
    }

    // The print centre on one of its own tabs, with a journal to show.
    QWidget *printCenter(int tab)
    {
        // The print journal belongs to the whole program, so it is cleared and filled only on the
        // first call of a test. Filling it again for each tab would add the same two entries once
        // more per render.
        if (!reprint) {
            reprint = std::make_unique<JournalReprint>(programPrintJournal(),
                                                       TerminalServices::current().printLedger(),
                                                       TerminalServices::current().orderService());
            programPrintJournal().clear();
            // One entry is recorded with false and one with true, so the journal shows both
            // outcomes side by side.
            programPrintJournal().record("x", QStringLiteral("Mətbəx bileti #12"), false,
                                         QStringLiteral("network:10.0.0.6"));
            programPrintJournal().record("y", QStringLiteral("Çek #12"), true,
                                         QStringLiteral("network:10.0.0.5"));
        }
        return new PrintCenterScreen(
                PrintCenterDeps{.settings = TerminalServices::current().settings(),
                                .hardware = TerminalServices::current().hardwareConfig(),
                                .routing = TerminalServices::current().printRouting(),
                                .journal = programPrintJournal(),
                                .reprint = *reprint,
                                .dispatch = TerminalServices::current().printDispatch(),
                                .api = *api},
                tab);
    }

    // The full list for the grouped walk. Its order carries meaning: kScreenGroups cuts it at
    // certain names, so moving a row can place it in another test, and renaming or removing a
    // group's first row makes that group fail. Several rows build the same page again because a
    // dialog is opened on a fresh page.
    std::vector<Screen> screens()
    {
        // Swallows navigation requests, so a page asking for another route stays on show. It is
        // copied into the lambdas, since it goes out of scope when this function returns while
        // they run later.
        auto noNav = [](const QString &) {};
        return {
                {"brand",
                 [=, this] {
                     return new BrandSetupScreen(*auth,
                                                 TerminalServices::current().backgroundPictures(),
                                                 TerminalServices::current().settings(), noNav);
                 },
                 {}},
                {"email",
                 [=, this] {
                     return new EmailSetupScreen(*auth,
                                                 TerminalServices::current().backgroundPictures(),
                                                 TerminalServices::current().settings(), noNav);
                 },
                 {}},
                {"setup_about",
                 [=, this] {
                     return new BrandSetupScreen(*auth,
                                                 TerminalServices::current().backgroundPictures(),
                                                 TerminalServices::current().settings(), noNav);
                 },
                 [](QWidget &w) { showSetupAbout(&w); }},
                {"login",
                 [=, this] {
                     return new LoginScreen(*auth, TerminalServices::current().backgroundPictures(),
                                            TerminalServices::current().settings(),
                                            LoginScreenDeps{}, noNav);
                 },
                 {}},
                {"login_change_restaurant",
                 [=, this] {
                     return new LoginScreen(*auth, TerminalServices::current().backgroundPictures(),
                                            TerminalServices::current().settings(),
                                            LoginScreenDeps{}, noNav);
                 },
                 [](QWidget &w) { static_cast<LoginScreen &>(w).confirmChangeBrand(); }},
                {"login_about",
                 [=, this] {
                     return new LoginScreen(*auth, TerminalServices::current().backgroundPictures(),
                                            TerminalServices::current().settings(),
                                            LoginScreenDeps{}, noNav);
                 },
                 [](QWidget &w) { static_cast<LoginScreen &>(w).showAbout(); }},
                {"splash",
                 [this] {
                     return new SplashScreen(router, standIns.session,
                                             TerminalServices::current().designScale());
                 },
                 {}},
                {"modifiers", [this] { return modifiersScreen(); }, {}},
                {"modifiers_dialog", [this] { return modifiersScreen(); },
                 [](QWidget &w) {
                     // The cast relies on the row's own builder having returned this type, as do
                     // the similar casts in the other rows. Taking the first record needs a
                     // non-empty list, which holds because modifiersScreen() waits for its three
                     // records.
                     auto &screen = static_cast<ModifiersScreen &>(w);
                     screen.openEditor(screen.records().first());
                 }},
                {"table_status", [this] { return tableStatusScreen(); }, {}},
                {"sales_channels", [this] { return salesChannelsScreen(); }, {}},
                {"sales_channel_dialog", [this] { return salesChannelsScreen(); },
                 [](QWidget &w) {
                     auto &screen = static_cast<SalesChannelsScreen &>(w);
                     screen.edit(screen.channels().first());
                 }},
                {"support",
                 [this] {
                     return new SupportSettingsScreen(
                             SupportSettingsSources{.launcher = supportLauncher, .back = [] {}});
                 },
                 {}},
                {"status", [this] { return statusScreen(); }, {}},
                {"theme_settings",
                 [] {
                     return new ThemeSettingsScreen(ThemeSettingsSources{
                             .variants = TerminalServices::current().themeVariant(),
                             .back = [] {}});
                 },
                 {}},
                {"restaurant_info",
                 [] {
                     return new RestaurantInfoScreen(RestaurantInfoSources{
                             .settings = TerminalServices::current().settings(), .back = [] {}});
                 },
                 {}},
                {"payment_methods",
                 [this] {
                     // The service is a fixture member and keeps its state between themes. Setting
                     // the three enabled methods before each build gives every render the same
                     // starting point.
                     paymentMethods.setEnabled({QStringLiteral("CASH"), QStringLiteral("CARD"),
                                                QStringLiteral("M10")});
                     return new PaymentMethodsSettingsScreen(
                             PaymentMethodsSources{.service = paymentMethods, .back = [] {}});
                 },
                 {}},
                {"ui_scale",
                 [this] { return new UiScaleSettingsScreen(standIns.display, [] {}); },
                 {}},
                // The sign-in background: its settings with a template chosen, and
                // the staff sign-in screen drawing that template.
                {"main_screen_settings",
                 [] {
                     static LoginBackgroundService backgrounds(
                             TerminalServices::current().settings(), QDir::tempPath());
                     auto *screen = new MainScreenSettingsScreen(MainScreenSettingsSources{
                             .settings = TerminalServices::current().settings(),
                             .backgrounds = backgrounds,
                             .pickFile = {},
                             .back = [] {}});
                     // Choosing a template is finished only once the screen is no longer busy. The
                     // wait keeps the render from catching a half-applied choice.
                     screen->selectTemplate(QStringLiteral("velvet"));
                     (void)QTest::qWaitFor([screen] { return !screen->isBusy(); });
                     return static_cast<QWidget *>(screen);
                 },
                 {}},
                {"login_template_background",
                 [=, this] {
                     SettingsService &settings = TerminalServices::current().settings();
                     // Taken before the change and captured by value below. By the time the screen
                     // is destroyed, the settings themselves hold only the template.
                     const QString before = settings.state().loginBackground;
                     (void)QCoro::waitFor(caught(
                             settings.update(settings.state().copyWith(
                                     {.loginBackground = QStringLiteral("template:sunset")})),
                             "look background"));
                     auto *login = new LoginScreen(
                             *auth, TerminalServices::current().backgroundPictures(),
                             TerminalServices::current().settings(), LoginScreenDeps{}, noNav);
                     // The other sign-in renders keep the default background. Put back
                     // once the screen is gone: while it is being destroyed it still
                     // listens to the settings, and the change would call into it.
                     QObject::connect(login, &QObject::destroyed, [before] {
                         QTimer::singleShot(0, qApp, [before] {
                             SettingsService &s = TerminalServices::current().settings();
                             startDetached(
                                     s.update(s.state().copyWith({.loginBackground = before})),
                                     "look background back");
                         });
                     });
                     return static_cast<QWidget *>(login);
                 },
                 {}},
                {"table_status_confirm", [this] { return tableStatusScreen(); },
                 [](QWidget &w) {
                     // Reads the table back from the database, because changeStatus() wants the
                     // full row and not just an id. The dereference relies on tableStatusScreen()
                     // having written look-t1 while it built the page.
                     AppDatabase &db = TerminalServices::current().database();
                     const std::optional<RestaurantTableEntity> table =
                             QCoro::waitFor(db.restaurantTables().getSingleOrNull(
                                     db.restaurantTables().col("id").eq("look-t1")));
                     static_cast<TableStatusScreen &>(w).changeStatus(*table,
                                                                      QStringLiteral("CLEANING"));
                 }},
                {"dashboard",
                 [this] {
                     return new DashboardScreen(*standIns.sellingData, standIns.emptyLowStock,
                                                standIns.customerPicker,
                                                TerminalServices::current().authService(),
                                                TerminalServices::current().router());
                 },
                 {}},
                {"open_orders",
                 [this] {
                     // Written on each build so that the opening times are counted from the
                     // present moment and the 125 minute table stays at that age in every theme.
                     fillOpenTables();
                     OpenOrdersSources sources = liveOpenOrdersSources(
                             *standIns.sellingData,
                             orderScreenServicesOf(TerminalServices::current()));
                     // Replaced by a coroutine that ends at once, so the board shows the rows just
                     // written and its refresh asks no server.
                     sources.refresh = []() -> QCoro::Task<> { co_return; };
                     return new OpenOrdersScreen(sources);
                 },
                 {}},
                {"fatal",
                 [] {
                     return new FatalErrorPage(QStringLiteral("database disk image is malformed"),
                                               QStringLiteral("#0 AppDatabase::initialize"));
                 },
                 {}},
                {"placeholder",
                 [] {
                     return new PlaceholderPage(QStringLiteral("Hesabatlar"),
                                                QStringLiteral("/reports"));
                 },
                 {}},
                {"reports", [this] { return reportsScreen(ReportsLookKind::owner); }, {}},
                {"reports_manager", [this] { return reportsScreen(ReportsLookKind::manager); }, {}},
                {"reports_empty", [this] { return reportsScreen(ReportsLookKind::empty); }, {}},
                {"reports_failed", [this] { return reportsScreen(ReportsLookKind::failed); }, {}},
                {"reports_zreport",
                 [this] {
                     auto *screen =
                             static_cast<ReportsScreen *>(reportsScreen(ReportsLookKind::owner));
                     // The report arrives asynchronously, so the row waits for a named widget that
                     // exists once it is drawn. The wait sits in the builder and not in openDialog
                     // because the report is part of the page: walkTheme() expects a dialog from
                     // every row with an opener.
                     screen->openZReport();
                     (void)QTest::qWaitFor(
                             [screen] {
                                 return screen->findChild<QWidget *>(
                                         QStringLiteral("zReportHeader"));
                             },
                             10000);
                     return static_cast<QWidget *>(screen);
                 },
                 {}},
                {"reports_risky",
                 [this] {
                     auto *screen =
                             static_cast<ReportsScreen *>(reportsScreen(ReportsLookKind::owner));
                     // As with the daily report, the row is finished once its content exists, here
                     // the first list row fed by the item deletions answer.
                     screen->openRiskyOperations();
                     (void)QTest::qWaitFor(
                             [screen] {
                                 return screen->findChild<QWidget *>(QStringLiteral("riskyRow"));
                             },
                             10000);
                     return static_cast<QWidget *>(screen);
                 },
                 {}},
                {"reports_hours", [this] { return reportsScreen(ReportsLookKind::owner); },
                 [](QWidget &w) { static_cast<ReportsScreen &>(w).openReportSettings(); }},
                {"reports_hours_overnight",
                 [this] { return reportsScreen(ReportsLookKind::owner); },
                 [](QWidget &w) {
                     static_cast<ReportsScreen &>(w).openReportSettings();
                     // The settings dialog is a child of the page, so it can be found there right
                     // after opening. From 9 to 3 the second hour is smaller than the first, which
                     // is the case of a period running past midnight.
                     if (auto *d = w.findChild<ReportSettingsDialog *>())
                         d->applyPreset(9, 3);
                 }},
                {"reports_hours_invalid", [this] { return reportsScreen(ReportsLookKind::owner); },
                 [](QWidget &w) {
                     static_cast<ReportsScreen &>(w).openReportSettings();
                     // Both hours are 8, so start and end coincide. The render shows how the
                     // dialog presents that choice.
                     if (auto *d = w.findChild<ReportSettingsDialog *>())
                         d->applyPreset(8, 8);
                 }},
                {"reports_print", [this] { return reportsScreen(ReportsLookKind::owner); },
                 [](QWidget &w) { static_cast<ReportsScreen &>(w).openPrintDialog(); }},
                {"print_center_behavior", [this] { return printCenter(3); }, {}},
                {"print_center_services", [this] { return printCenter(4); }, {}},
                {"print_center_reports", [this] { return printCenter(6); }, {}},
                {"terminals_master",
                 [this] {
                     // Role and peers are set on a fixture member that the service mode rows below
                     // also hand to their pages. Those rows set nothing themselves, so in the
                     // order of the list they show the LAN state left by this one.
                     masterLan.currentRole = LanRole::master;
                     masterLan.peerList = {FakeLanSync::peer(QStringLiteral("pos-1710000000000"),
                                                             QStringLiteral("192.168.1.31"), 119),
                                           FakeLanSync::peer(QStringLiteral("pos-1720000000000"),
                                                             QStringLiteral("192.168.1.32"), 3600)};
                     return new TerminalsScreen(TerminalsSources{.lan = masterLan});
                 },
                 {}},
                {"service_mode_gate",
                 [this] {
                     return new ServiceModeScreen(ServiceModeDeps{
                             .password = servicePassword,
                             .log = DiagnosticsLog::instance(),
                             .lan = masterLan,
                             .hardware = TerminalServices::current().hardwareConfig(),
                             .routing = TerminalServices::current().printRouting(),
                             .dispatch = TerminalServices::current().printDispatch(),
                             .version = QStringLiteral("2.8.0"),
                             .back = [] {}});
                 },
                 {}},
                {"service_mode_panel",
                 [this] {
                     // The log is a single instance for the program, so this entry is added before
                     // the panel is built and gives it at least one line to show.
                     DiagnosticsLog::instance().add(QStringLiteral("printer"),
                                                    QStringLiteral("error"),
                                                    QStringLiteral("Mətbəx printeri cavab vermir"));
                     return new ServicePanel(ServicePanelDeps{
                             .log = DiagnosticsLog::instance(),
                             .lan = masterLan,
                             .hardware = TerminalServices::current().hardwareConfig(),
                             .routing = TerminalServices::current().printRouting(),
                             .dispatch = TerminalServices::current().printDispatch(),
                             .version = QStringLiteral("2.8.0"),
                             .back = [] {}});
                 },
                 {}},
                {"pos",
                 [this] {
                     // Cart, channels and flags are put in place before the screen exists, so it
                     // is built from the finished state and draws its chips and lines in the first
                     // render.
                     fillSellingScreenData(standIns.sellingData->cart());
                     return new PosScreen(*auth, standIns.pos(),
                                          PosScreenDeps{.go = [](const QString &) {},
                                                        .push = [](const QString &) {},
                                                        .afterFirstFrame = [] {}});
                 },
                 {},
                 // The top bar and the cart's lines.
                 [](QWidget &page) {
                     // The parts are asked for only after the page is shown and its rows have slid
                     // in, so rows() already holds the lines of both products. The walk adds the
                     // children of each part itself.
                     auto &pos = static_cast<PosScreen &>(page);
                     QList<QWidget *> parts{pos.topBar()};
                     for (CartLineRow *row : pos.cartPanel()->lines()->rows())
                         parts << row;
                     return parts;
                 }},
                {"category_editor",
                 [] {
                     // A plain page serves as the backdrop. The row is about the editor, and
                     // building the selling screen under it would only add loading time and data
                     // to prepare.
                     return new PlaceholderPage(QStringLiteral("Kassa"), QStringLiteral("/pos"));
                 },
                 [this](QWidget &w) {
                     // The page is passed as the parent, which makes the dialog part of the page's
                     // own widget tree. The walk depends on that: it looks the dialog up among the
                     // page's children and grabs both in one picture.
                     CategoryEditDialog::show(
                             &w,
                             liveCatalogEditorSources(
                                     *standIns.sellingData,
                                     TerminalServices::current().catalogRepository(),
                                     standIns.pictures, standIns.pictureLoader),
                             CategoryEntity(CategoryEntity::Data{
                                     .id = QStringLiteral("cat_soup"),
                                     .tenantId = QStringLiteral("t1"),
                                     .name = QStringLiteral("Şorbalar"),
                                     .description = QStringLiteral("İsti şorbalar"),
                                     .color = QStringLiteral("#27AE60"),
                                     .vatRate = 18,
                                     .sortOrder = 2}));
                 }},
                {"product_editor",
                 [] {
                     return new PlaceholderPage(QStringLiteral("Kassa"), QStringLiteral("/pos"));
                 },
                 [this](QWidget &w) {
                     // The product is built in memory and never written to the database; the
                     // editor only needs the entity it is given. Description, unit and stock
                     // tracking are filled in so that those fields are drawn with content.
                     ProductEditDialog::show(
                             &w,
                             liveCatalogEditorSources(
                                     *standIns.sellingData,
                                     TerminalServices::current().catalogRepository(),
                                     standIns.pictures, standIns.pictureLoader),
                             ProductEntity(ProductEntity::Data{
                                     .id = QStringLiteral("prd_soup"),
                                     .tenantId = QStringLiteral("t1"),
                                     .name = QStringLiteral("Mərci şorbası"),
                                     .description = QStringLiteral("Mərci, soğan, kərə yağı"),
                                     .price = 4.5,
                                     .vatRate = 18,
                                     .unit = QStringLiteral("porsiya"),
                                     .trackStock = true}));
                 }},
                {"integrations_hub",
                 [] {
                     return new IntegrationsHubScreen(
                             {.settings = TerminalServices::current().settings(),
                              .open = {},
                              .back = [] {}});
                 },
                 {},
                 onScreenParts},
                {"ekassa_receipts", [this] { return receiptsScreen(); }, {}, onScreenParts},
                {"ekassa_detail", [this] { return receiptsScreen(); },
                 [](QWidget &w) {
                     // The detail is opened from the list's own model, so it shows an entry that
                     // really went through loading. The list and the model's first entry must
                     // exist, and receiptsScreen() ensures this by waiting for the load to end.
                     auto &screen = static_cast<EkassaReceiptsScreen &>(w);
                     auto *list = screen.findChild<QListView *>(QStringLiteral("ekassaList"));
                     auto *model = static_cast<EkassaReceiptsModel *>(list->model());
                     screen.showDetail(model->entry(0));
                 }},
                {"delivery_platforms", [this] { return deliveryList(); }, {}, onScreenParts},
                {"delivery_settings_dry_run",
                 [this] { return deliverySettings(true); },
                 {},
                 onScreenParts},
                {"delivery_settings_live",
                 [this] { return deliverySettings(false); },
                 {},
                 onScreenParts},
                {"bot_settings", [this] { return botScreen(); }, {}, onScreenParts},
                {"combos_list",
                 [this] {
                     fillCombos();
                     // The builder waits for exactly 3 rows, the combos fillCombos() writes, the
                     // inactive one included. Adding a combo there means changing this number, or
                     // the wait would run its full five seconds.
                     auto *screen = new CombosListScreen(
                             liveCombosListSources(*standIns.sellingData, standIns.editorServices(),
                                                   TerminalServices::current().router()));
                     (void)QTest::qWaitFor([screen] { return screen->model()->rowCount() == 3; },
                                           5000);
                     return static_cast<QWidget *>(screen);
                 },
                 {}},
                {"combo_editor",
                 [] {
                     // Run in the builder and not in the opener, so the combo is in the database
                     // by the time lookCombo() reads it below. The combo chosen there is the one
                     // with the missing component.
                     fillCombos();
                     return new PlaceholderPage(QStringLiteral("Kassa"), QStringLiteral("/pos"));
                 },
                 [this](QWidget &w) {
                     ComboEditScreen::show(&w, *standIns.sellingData, standIns.editorServices(),
                                           lookCombo(QStringLiteral("look-k2")), std::nullopt);
                 }},
                {"combo_category_editor",
                 [] {
                     return new PlaceholderPage(QStringLiteral("Kassa"), QStringLiteral("/pos"));
                 },
                 [this](QWidget &w) {
                     ComboCategoryEditDialog::show(
                             &w, *standIns.sellingData, standIns.editorServices(),
                             ComboCategoryEntity(ComboCategoryEntity::Data{
                                     .id = QStringLiteral("look-g1"),
                                     .tenantId = QStringLiteral("t1"),
                                     .name = QStringLiteral("Gündüz menyusu"),
                                     .description = QStringLiteral("12:00-16:00"),
                                     .color = QStringLiteral("#10B981"),
                                     .isActive = true,
                                     .sortOrder = 1}));
                 }},
                {"loyalty", [this] { return loyaltyScreen(LoyaltyFace::customers); }, {}},
                {"loyalty_empty", [this] { return loyaltyScreen(LoyaltyFace::empty); }, {}},
                {"loyalty_error", [this] { return loyaltyScreen(LoyaltyFace::error); }, {}},
                {"loyalty_detail", [this] { return loyaltyDetail(true); }, {}},
                {"loyalty_detail_unlinked", [this] { return loyaltyDetail(false); }, {}},
                {"add_choice_sheet",
                 [] {
                     return new PlaceholderPage(QStringLiteral("Kassa"), QStringLiteral("/pos"));
                 },
                 [](QWidget &w) { AddChoiceDialog::show(&w, [](std::optional<AddChoice>) {}); }},
        };
    }

    // Stands further down than screens(), which already uses it. C++ permits that, because the
    // bodies of member functions are compiled as if they came after the complete class.
    enum class LoyaltyFace { customers, empty, error };

    // Registers the server side of the loyalty pages. It must run before freshLoyalty() and before
    // the page is built, as both may start requests that would otherwise get the answers of an
    // earlier face.
    void serveLoyalty(LoyaltyFace face)
    {
        // Settings and customers both fail, each with a different status. Two configuration paths
        // are registered so that the settings cannot load through either of them, and the early
        // return keeps the good answers below from being added.
        if (face == LoyaltyFace::error) {
            backend.onJson("GET", QStringLiteral("/api/v1/loyalty/config"), 503, QJsonObject{});
            backend.onJson("GET", QStringLiteral("/api/v1/crm/config"), 404, QJsonObject{});
            backend.onJson("GET", QStringLiteral("/api/v1/customers"), 403, QJsonObject{});
            return;
        }
        backend.onJson("GET", QStringLiteral("/api/v1/loyalty/config"), 200,
                       QJsonObject{{"data",
                                    QJsonObject{{"enabled", true},
                                                {"earned", 1.5},
                                                {"tiers",
                                                 QJsonObject{{"bronze", 0},
                                                             {"silver", 100},
                                                             {"gold", 500},
                                                             {"platinum", 2000}}}}}});
        // Stays empty for the empty face, which thus has working settings and no customers. The
        // points fit the tiers above: 159.05 lies between 100 and 500 for silver, 620.5 between
        // 500 and 2000 for gold, 2400 is over 2000, and 3 is bronze. Missing phones and a blank
        // name exercise the short rows.
        QJsonArray rows;
        if (face == LoyaltyFace::customers)
            rows = {QJsonObject{{"id", "c1"},
                                {"fullName", "Kamran Əliyev"},
                                {"phone", "+994 70 555 01 01"},
                                {"email", "kamran@velmora.test"},
                                {"loyaltyPoints", 159.05},
                                {"tier", "SILVER"}},
                    QJsonObject{{"id", "c2"},
                                {"fullName", "Günel Hüseynova"},
                                {"loyaltyPoints", 620.5},
                                {"tier", "GOLD"}},
                    QJsonObject{{"id", "c3"},
                                {"fullName", "Tural"},
                                {"loyaltyPoints", 2400},
                                {"tier", "PLATINUM"}},
                    QJsonObject{{"id", "c4"},
                                {"fullName", ""},
                                {"loyaltyPoints", 3},
                                {"tier", "BRONZE"}}};
        backend.onJson("GET", QStringLiteral("/api/v1/customers"), 200,
                       QJsonObject{{"data", rows}});
        // The two visits come to 42.7 + 12.5 = 55.2, the total spent that loyaltyDetail() sets on
        // its customer together with a visit count of 2. Changing an amount here would make the
        // card and its history disagree.
        backend.onJson("GET", QStringLiteral("/api/v1/orders"), 200,
                       QJsonObject{{"data",
                                    QJsonArray{QJsonObject{{"id", "o2"},
                                                           {"orderNumber", "18"},
                                                           {"totalAmount", 42.7},
                                                           {"paidAt", "2025-03-05T10:30:00Z"}},
                                               QJsonObject{{"id", "o1"},
                                                           {"orderNumber", "11"},
                                                           {"totalAmount", 12.5},
                                                           {"paidAt", "2025-03-01T08:05:00Z"}}}}});
    }

    // Replaces the loyalty holders so that the next page loads again. Kept ones would still hold
    // the previous face's settings and customers. The notifier and the family go before the
    // repository is replaced, since both were built on the old one.
    void freshLoyalty()
    {
        loyaltyConfig.reset();
        loyaltyCustomers.reset();
        loyaltyRepository = std::make_unique<LoyaltyRepository>(*api);
        loyaltyConfig = std::make_unique<LoyaltyConfigNotifier>(*loyaltyRepository);
        loyaltyCustomers = std::make_unique<LoyaltyCustomersFamily>(*loyaltyRepository);
    }

    // The loyalty programme with its settings and customers, empty or failed, once loaded.
    QWidget *loyaltyScreen(LoyaltyFace face)
    {
        // The answers come first, then new holders, then the page. The wait after it watches only
        // the settings, with a limit of five seconds so that a load that never ends cannot hang
        // the test.
        serveLoyalty(face);
        freshLoyalty();
        auto *screen = new LoyaltyScreen(LoyaltyScreenSources{
                .config = *loyaltyConfig,
                .customers = [this](const QString &search) { return loyaltyCustomers->of(search); },
                .repository = *loyaltyRepository,
                .cards = TerminalServices::current().nfcEnrollmentStore(),
                .cardReader = TerminalServices::current().usbCardReader(),
                .consoleUrl = std::nullopt,
                .openUrl = {},
                .back = [] {}});
        (void)QTest::qWaitFor([this] { return !loyaltyConfig->state().isLoading(); }, 5000);
        // The settings' state says nothing about the customer list, so a further tenth of a second
        // lets that answer arrive and be laid out.
        QTest::qWait(100);
        return screen;
    }

    // A customer's detail with its history, with the card linked or not.
    QWidget *loyaltyDetail(bool linked)
    {
        serveLoyalty(LoyaltyFace::customers);
        freshLoyalty();
        // The card links are kept in persistent settings, and the linked render ties a card to the
        // same customer c1. Emptying the map first gives the unlinked case a customer without a
        // card, whichever of the two ran before.
        QSettings().remove(QStringLiteral("nfc.customer_map"));
        if (linked)
            QCoro::waitFor(TerminalServices::current().nfcEnrollmentStore().linkCustomer(
                    QStringLiteral("04A1B2C3"), QStringLiteral("c1")));
        // The customer is put together by hand because the detail page takes a finished object.
        // Its values repeat those served for c1, so the header fits the answers of the fake
        // server.
        LoyaltyCustomer customer;
        customer.id = QStringLiteral("c1");
        customer.name = QStringLiteral("Kamran Əliyev");
        customer.points = 159.05;
        customer.tier = QStringLiteral("SILVER");
        customer.visitsCount = 2;
        customer.totalSpent = 55.2;
        auto *screen = new CustomerLoyaltyDetailScreen(
                customer,
                CustomerLoyaltyDetailSources{
                        .repository = *loyaltyRepository,
                        .config = *loyaltyConfig,
                        .cards = TerminalServices::current().nfcEnrollmentStore(),
                        .cardReader = TerminalServices::current().usbCardReader(),
                        .back = {}});
        (void)QTest::qWaitFor(
                [screen] {
                    return screen->findChild<QWidget *>(QStringLiteral("loyaltyHistoryRow"));
                },
                5000);
        if (!linked) {
            // The scan given up: the card section's red strip under its buttons.
            if (auto *write =
                        screen->findChild<QAbstractButton *>(QStringLiteral("loyaltyCardWrite")))
                write->click();
            // Filled by the search below through a reference. It has to be declared outside the
            // lambda, because the found dialog is closed after the wait is over.
            AppDialog *scan = nullptr;
            (void)QTest::qWaitFor(
                    [&scan] {
                        // The scan dialog is searched among all widgets of the application, from
                        // its named content upwards to the AppDialog around it. The inner loop
                        // stops as soon as scan is set, so a later match cannot replace it.
                        for (QWidget *w : QApplication::allWidgets())
                            if (w->objectName() == QStringLiteral("cardScanDialog"))
                                for (QWidget *up = w; up && !scan; up = up->parentWidget())
                                    scan = qobject_cast<AppDialog *>(up);
                        return scan != nullptr;
                    },
                    5000);
            if (scan)
                scan->closeWith(std::nullopt);
            (void)QTest::qWaitFor(
                    [screen] {
                        // The closed dialog gone too: the walk takes a dialog child for an open
                        // one.
                        return screen->findChild<QWidget *>(QStringLiteral("loyaltyCardError"))
                                && !screen->findChild<AppDialog *>();
                    },
                    5000);
        }
        // Leaves time for the last layout changes, as the waits above end the moment a widget
        // exists and not when it has been placed.
        QTest::qWait(100);
        return screen;
    }

    // The modifiers screen over the fake server's list, loaded before it is drawn.
    // The reports page as it is at work (owner or manager), with nothing to
    // show, or after a failed load; loaded before it is drawn.
    QWidget *reportsScreen(ReportsLookKind kind)
    {
        // Each report page gets a server and database of its own, so the answers of one kind
        // cannot leak into another. They are registered before the screen is built, because the
        // screen starts loading on its own.
        auto look = std::make_unique<ReportsLook>();
        if (kind == ReportsLookKind::failed) {
            look->answer("/reports/dashboard", R"({"message":"Server xətası"})", 500);
        } else if (kind == ReportsLookKind::empty) {
            // An object without figures and three empty lists: the requests succeed and the page
            // has nothing to show, as distinct from the failed kind, where the dashboard itself
            // answers 500.
            look->answer("/reports/dashboard", R"({"data":{}})");
            look->answer("/reports/top-products", "[]");
            look->answer("/reports/payment-breakdown", "[]");
            look->answer("/reports/staff-performance", "[]");
        } else {
            // The figures agree with each other, so the page looks like a real day: 44 paid, 2
            // void and 2 open make 48 orders, and 1873.4 / 44 gives the average of 42.58. Whoever
            // changes one number should adjust the rest.
            look->answer("/reports/dashboard",
                         R"({"data":{"totalOrders":48,"paidOrders":44,"voidOrders":2,
                             "openOrders":2,"totalRevenue":1873.4,"avgTicket":42.58,
                             "totalDiscount":35.2,"totalVat":285.77}})");
            look->answer("/reports/top-products",
                         R"([{"name":"Şah plov","quantity":31,"revenue":573.5},
                             {"name":"Lülə kabab","quantity":27,"revenue":324},
                             {"name":"Armudu stəkanda çay","quantity":96.5,"revenue":144.75},
                             {"name":"Paxlava","quantity":22,"revenue":77}])");
            // The three methods add up to the dashboard: 25 + 17 + 2 = 44 payments and 1023.4 +
            // 790 + 60 = 1873.4.
            look->answer("/reports/payment-breakdown",
                         R"([{"method":"CASH","count":25,"amount":1023.4},
                             {"method":"CARD","count":17,"amount":790},
                             {"method":"GIFT_CARD","count":2,"amount":60}])");
            // The staff figures divide the same total: 30 + 14 = 44 orders and 1300.4 + 573 =
            // 1873.4. The second person's 185 minutes are the time from 10:00 to 13:05; the first
            // is marked online and has no logout time.
            look->answer("/reports/staff-performance",
                         R"([{"id":"u1","fullName":"Leyla Cashier","ordersCount":30,
                             "totalRevenue":1300.4,"avgTicket":43.35,"activeMinutes":415,
                             "currentlyOnline":true,"firstLoginAt":"2026-12-16T09:02:00"},
                             {"id":"u2","fullName":"Rauf Waiter","ordersCount":14,
                             "totalRevenue":573,"avgTicket":40.93,"activeMinutes":185,
                             "firstLoginAt":"2026-12-16T10:00:00","lastLogoutAt":"2026-12-16T13:05:00"}])");
        }
        // The path ends in today's date because the page is given the real clock and asks for the
        // current day. A fixed date in the path would leave the request unanswered.
        const QByteArray zPath =
                "/reports/z-report/" + QDate::currentDate().toString(Qt::ISODate).toLatin1();
        // Registered for every kind, although only the daily report row opens it. The order types
        // repeat the day's total as well: 1400 + 300 + 173.4 = 1873.4 over 30 + 10 + 4 = 44
        // orders.
        look->answer(zPath.constData(),
                     R"({"date":"2026-12-16","generatedAt":"2026-12-16T14:30:00",
                         "summary":{"totalOrders":48,"paidOrders":44,"voidOrders":2,"openOrders":2,
                         "totalRevenue":1873.4,"avgTicket":42.58},
                         "paymentBreakdown":[{"method":"CASH","count":25,"amount":1023.4},
                         {"method":"CARD","count":17,"amount":790},{"method":"M10","count":2,"amount":60}],
                         "orderTypes":[{"type":"DINE_IN","count":30,"amount":1400},
                         {"type":"TAKEAWAY","count":10,"amount":300},
                         {"type":"DELIVERY","channel":"Wolt","count":4,"amount":173.4}]})");
        // Three kinds of operation, of which only the deletion carries an amount and a reason, so
        // the list is drawn with full and with short rows.
        look->answer("/orders/item-deletions",
                     R"({"data":[{"type":"ITEM_DELETE","createdAt":"2026-12-16T11:20:00",
                         "productName":"Şah plov","actorName":"Leyla Cashier","totalAmount":18.5,
                         "reason":"Qonaq fikrini dəyişdi"},
                         {"type":"PRICE_CHANGE","createdAt":"2026-12-16T10:05:00",
                         "productName":"Ayran","actorName":"Aysel Owner"},
                         {"type":"NAME_CHANGE","createdAt":"2026-12-16T09:40:00",
                         "productName":"Armudu stəkanda çay","actorName":"Aysel Owner"}]})");
        auto *screen = new ReportsScreen(
                ReportsSources{.service = look->service,
                               .settings = TerminalServices::current().settings(),
                               .now = [] { return QDateTime::currentDateTime(); },
                               .seesProfit = [kind] { return kind != ReportsLookKind::manager; },
                               .back = {},
                               .print = {}});
        (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 10000);
        // The page refers to look->service, so the server must stay alive after this function
        // ends. Moving the unique_ptr moves only the pointer: the object keeps its address, also
        // when the vector grows, and it is released in TearDown() after the pages are gone.
        reportsLooks.push_back(std::move(look));
        return screen;
    }

    QWidget *modifiersScreen()
    {
        // The records below name look-c1, look-c2 and look-p2. Those rows have to be in the local
        // database for the screen to put names to them.
        fillModifierChoices();
        // The three records differ on purpose: a price sent as text, an inactive one with a
        // numeric price, and one with nothing but id and name. Together they show how the list
        // copes with absent fields.
        backend.onJson("GET", QStringLiteral("/api/v1/menu/modifiers"), 200,
                       QJsonObject{{"data",
                                    QJsonArray{QJsonObject{{"id", "m1"},
                                                           {"name", "Buzlu"},
                                                           {"price", "0.50"},
                                                           {"description", "buz ayrıca stəkanda"},
                                                           {"categoryIds", QJsonArray{"look-c1"}},
                                                           {"productIds", QJsonArray{"look-p2"}}},
                                               QJsonObject{{"id", "m2"},
                                                           {"name", "Sarımsaq sousu"},
                                                           {"price", 1},
                                                           {"isActive", false},
                                                           {"categoryIds", QJsonArray{"look-c2"}}},
                                               QJsonObject{{"id", "m3"}, {"name", "Zero"}}}}});
        // Built on the first call and kept for the renders that follow, since each page refers to
        // it. The fake server's answer is registered again each time, but the service stays the
        // same.
        if (!modifiers)
            modifiers = std::make_unique<ModifiersService>(*api, [] { return true; });
        SellingScreenData &data = *standIns.sellingData;
        auto *screen = new ModifiersScreen(ModifiersSources{
                .service = *modifiers,
                .choices = {.categories = data.categories(), .products = data.allProducts()},
                .newIdempotencyKey = {},
                .back = [] {}});
        (void)QTest::qWaitFor([screen] { return !screen->loading(); }, 5000);
        return screen;
    }

    // The sales channels over the fake server's list, drawn once loaded.
    QWidget *salesChannelsScreen()
    {
        // Builds one channel as the server sends it. All three carry the sort order 1, so the
        // order number does not tell them apart.
        const auto channel = [](const char *id, const char *name, bool address, bool active) {
            return QJsonObject{{"id", id},
                               {"name", name},
                               {"requiresAddress", address},
                               {"isActive", active},
                               {"sortOrder", 1}};
        };
        backend.onJson("GET", QStringLiteral("/api/v1/menu/sales-channels"), 200,
                       QJsonObject{{"data",
                                    QJsonArray{channel("s1", "Bolt", false, true),
                                               channel("s2", "Öz kuryerimiz", true, true),
                                               channel("s3", "Korporativ", true, false)}}});
        // Created once per test and shared by both channel rows. The page still loads the list
        // anew, and the wait below lasts until it has, since the dialog row takes the first
        // channel from it.
        if (!salesChannels)
            salesChannels = std::make_unique<SalesChannelService>(*api);
        auto *screen = new SalesChannelsScreen(SalesChannelsSources{
                .service = *salesChannels, .refreshChips = [] {}, .back = [] {}});
        (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000);
        return screen;
    }

    // The table status screen over the open tables' rows, drawn once listed.
    QWidget *tableStatusScreen()
    {
        // The screen reads its rows from the local database, so they are written before it is
        // built. The wait below looks for the row of look-t1, the table the confirmation row works
        // on.
        fillOpenTables();
        if (!tableStatus)
            tableStatus = std::make_unique<TableStatusOverride>(
                    *api, TerminalServices::current().database());
        auto *screen = new TableStatusScreen(TableStatusSources{
                .service = *tableStatus, .db = TerminalServices::current().database(), .back = [] {
                }});
        (void)QTest::qWaitFor(
                [screen] {
                    return screen->findChild<QWidget *>(QStringLiteral("tableStatusRow_look-t1"));
                },
                5000);
        return screen;
    }

    // The inventory's screens and dialogs, rendered for people to look at.
    // The expenses list of today (loaded before it is drawn), the new-expense
    // form over it and the new-category form over it.
    std::vector<Screen> expensesScreens()
    {
        // Shared by all three rows, so each render gets a page with a server of its own. The page
        // is returned only after loading has ended, and its server is stored to outlive it.
        const auto screen = [this] {
            auto look = std::make_unique<ExpensesLook>();
            auto *page = new PosExpensesScreen(look->sources());
            (void)QTest::qWaitFor([page] { return !page->loading(); }, 10000);
            expensesLooks.push_back(std::move(look));
            return static_cast<QWidget *>(page);
        };
        return {
                {"expenses", screen, {}},
                {"expenses_editor", screen,
                 [](QWidget &w) { static_cast<PosExpensesScreen &>(w).addExpense(); }},
                {"expenses_category", screen,
                 [this](QWidget &w) {
                     // back() is the server of the page on show: the walk calls a row's builder
                     // directly before its opener, and the builder adds to the end of the list.
                     // The form thus talks to the same server as the page under it.
                     CategoryCreatorDialog::show(&w, expensesLooks.back()->sources(), {});
                 }},
        };
    }

    // Rows for the inventory walk, which InventoryScreensLook runs as one test per theme. Builders
    // that do not go through inventoryScreen() call inventoryRoutes() themselves, as
    // inventorySources() needs the service created there.
    std::vector<Screen> inventoryScreens()
    {
        return {
                {"inventory", [this] { return inventoryScreen(); }, {}},
                {"inventory_group",
                 [this] {
                     auto *screen = static_cast<InventoryListScreen *>(inventoryScreen());
                     // Opens the first category of the loaded list. This works straight after
                     // building because inventoryScreen() hands over a list that already has its
                     // data.
                     screen->openRow(0);
                     return screen;
                 },
                 {}},
                {"inventory_search",
                 [this] {
                     auto *screen = static_cast<InventoryListScreen *>(inventoryScreen());
                     // A single letter that occurs in the name Sabun and, ignoring case, in Un, so
                     // the search render has hits from different groups to show.
                     screen->setSearch(QStringLiteral("u"));
                     return screen;
                 },
                 {}},
                {"inventory_add_menu", [this] { return inventoryScreen(); },
                 [](QWidget &w) { static_cast<InventoryListScreen &>(w).openAddMenu(); }},
                {"low_stock",
                 [this] {
                     inventoryRoutes();
                     auto *screen = new LowStockScreen(inventorySources());
                     (void)QTest::qWaitFor([screen] { return !screen->rows().isEmpty(); }, 5000);
                     return screen;
                 },
                 {}},
                // The movement history: every type over three days, a tile
                // without a product, with supplier, reason and notes, and with
                // a unit cost with and without its total.
                {"movement_history",
                 [this] {
                     inventoryRoutes();
                     // Builds a movement of one product with the fields every entry here shares.
                     // Extras such as cost or supplier are inserted afterwards, which leaves most
                     // entries without them.
                     const auto movement = [](const char *id, const char *type, double quantity,
                                              const char *when) {
                         return QJsonObject{
                                 {"id", id},
                                 {"productId", "i2"},
                                 {"type", type},
                                 {"quantity", quantity},
                                 {"createdAt", when},
                                 {"product", QJsonObject{{"name", "Şəkər"}, {"unit", "kq"}}}};
                     };
                     // The total fits its parts: 10.25 × 2.4 = 24.6. The wasted entry below has
                     // the same unit cost and no total, so both forms of the cost line appear.
                     QJsonObject bought = movement("m1", "PURCHASE", 10.25, "2026-03-04T16:20:00");
                     bought.insert("unitCost", 2.4);
                     bought.insert("totalCost", 24.6);
                     bought.insert("supplier", QJsonObject{{"name", "Bazar MMC"}});
                     bought.insert("notes", "Faktura № 118");
                     QJsonObject counted =
                             movement("m3", "ADJUSTMENT", -0.5, "2026-03-04T09:05:00");
                     counted.insert("reason", "Sayım fərqi");
                     QJsonObject wasted = movement("m4", "WASTE", 1.2, "2026-03-03T21:40:00");
                     wasted.insert("unitCost", 2.4);
                     wasted.insert("reason", "Nəm çəkib");
                     QJsonObject bare = movement("m9", "RETURN", 2, "2026-02-27T11:00:00");
                     // Removing the product leaves only its id on the entry, which gives the tile
                     // without a name or a unit.
                     bare.remove("product");
                     const QJsonArray movements{
                             bought,
                             movement("m2", "SALE", -0.036, "2026-03-04T13:10:00"),
                             counted,
                             wasted,
                             movement("m5", "TRANSFER_IN", 4, "2026-03-03T15:00:00"),
                             movement("m6", "TRANSFER_OUT", -3, "2026-03-03T12:30:00"),
                             movement("m7", "PRODUCTION", 6, "2026-02-27T18:45:00"),
                             movement("m8", "ADJUSTMENT", 2, "2026-02-27T12:00:00"),
                             bare};
                     backend.onJson("GET", QStringLiteral("/api/v1/inventory/stock/movements"), 200,
                                    QJsonObject{{"data", movements}});
                     // One holder answers whatever query the page passes, so changing a filter
                     // would show the same movements. The load is started here and the lambda
                     // given to the page merely hands the holder over; sharing the pointer keeps
                     // it alive as long as the page has it.
                     auto held = std::make_shared<MovementsHolder>(
                             [this] { return inventory->movements(MovementsQuery{}); });
                     held->reload();
                     auto *screen = new MovementHistoryScreen(MovementHistorySources{
                             .movements = [held](const MovementsQuery &) { return held; },
                             .now = [] { return QDateTime(QDate(2026, 3, 4), QTime(18, 0)); }});
                     (void)QTest::qWaitFor([screen] { return screen->model().rowCount() > 0; },
                                           5000);
                     return screen;
                 },
                 {}},
                {"movement_purchase", [this] { return inventoryScreen(); },
                 [this](QWidget &w) { openMovement(w, StockMovementType::purchase); }},
                {"movement_waste", [this] { return inventoryScreen(); },
                 [this](QWidget &w) { openMovement(w, StockMovementType::waste); }},
                {"movement_adjustment", [this] { return inventoryScreen(); },
                 [this](QWidget &w) { openMovement(w, StockMovementType::adjustment); }},
                {"add_to_stock", [this] { return inventoryScreen(); },
                 [this](QWidget &w) {
                     AddToStockDialog::show(&w, inventorySources(), {});
                     (void)QTest::qWaitFor(
                             [&w] {
                                 // The dialog loads its products after opening. Looking it up anew
                                 // in each round covers the moment before it exists, and the
                                 // render waits until its list is filled.
                                 auto *d = w.findChild<AddToStockDialog *>();
                                 return d && !d->loading();
                             },
                             5000);
                 }},
                {"stock_product", [this] { return inventoryScreen(); },
                 [this](QWidget &w) {
                     StockProductCreateDialog::show(&w, inventorySources(), {});
                 }},
                {"stock_categories",
                 [this] {
                     inventoryRoutes();
                     return new StockCategoriesScreen(inventorySources());
                 },
                 {}},
                {"stock_category_editor",
                 [this] {
                     inventoryRoutes();
                     return new StockCategoriesScreen(inventorySources());
                 },
                 [](QWidget &w) {
                     // Describes the category sc1 from inventoryRoutes() by hand. The editor takes
                     // a finished value, so nothing has to be loaded before it opens.
                     static_cast<StockCategoriesScreen &>(w).openEditor(
                             StockCategory{.id = "sc1",
                                           .name = "Quru ərzaq",
                                           .iconEmoji = "🧂",
                                           .color = "#EAB308"});
                 }},
        };
    }

    // The inventory's answers: categories with a low and an empty item, an
    // uncategorised one, the menu and the stock categories.
    void inventoryRoutes()
    {
        // The items cover the stock states: 2.5 against a reorder point of 5 is low, 12 against 4
        // is enough, 0 is empty, and the last one has neither unit nor category. Two belong to the
        // first category and one to the second, which the product counts below repeat.
        const QJsonArray items{QJsonObject{{"id", "i1"},
                                           {"name", "Un"},
                                           {"unit", "kq"},
                                           {"sku", "UN-1"},
                                           {"stockQuantity", 2.5},
                                           {"reorderPoint", 5},
                                           {"category", QJsonObject{{"name", "Quru ərzaq"}}}},
                               QJsonObject{{"id", "i2"},
                                           {"name", "Şəkər"},
                                           {"unit", "kq"},
                                           {"stockQuantity", 12},
                                           {"reorderPoint", 4},
                                           {"category", QJsonObject{{"name", "Quru ərzaq"}}}},
                               QJsonObject{{"id", "i3"},
                                           {"name", "Süd"},
                                           {"unit", "litr"},
                                           {"stockQuantity", 0},
                                           {"reorderPoint", 6},
                                           {"category", QJsonObject{{"name", "Süd məhsulları"}}}},
                               QJsonObject{{"id", "i4"},
                                           {"name", "Sabun"},
                                           {"stockQuantity", 7},
                                           {"reorderPoint", 0}}};
        backend.onJson("GET", QStringLiteral("/api/v1/inventory/stock"), 200,
                       QJsonObject{{"data", items}});
        // The low-stock answer picks items by position: 0 is the low one and 2 the empty one.
        // Inserting an item further up shifts them and changes this list without any error.
        backend.onJson("GET", QStringLiteral("/api/v1/inventory/stock/low-stock"), 200,
                       QJsonObject{{"data", QJsonArray{items.at(0), items.at(2)}}});
        backend.onJson(
                "GET", QStringLiteral("/api/v1/inventory/stock/categories"), 200,
                QJsonObject{{"data",
                             QJsonArray{QJsonObject{{"id", "sc1"},
                                                    {"name", "Quru ərzaq"},
                                                    {"iconEmoji", "🧂"},
                                                    {"color", "#EAB308"},
                                                    {"description", "Un, şəkər, düyü"},
                                                    {"_count", QJsonObject{{"products", 2}}}},
                                        QJsonObject{{"id", "sc2"},
                                                    {"name", "Süd məhsulları"},
                                                    {"_count", QJsonObject{{"products", 1}}}}}}});
        backend.onJson(
                "GET", QStringLiteral("/api/v1/menu/products"), 200,
                QJsonObject{{"data",
                             QJsonArray{QJsonObject{{"id", "p1"},
                                                    {"name", "Ayran"},
                                                    {"sku", "DRK-2"},
                                                    {"category", QJsonObject{{"name", "İçkilər"}}}},
                                        QJsonObject{{"id", "p2"}, {"name", "Şah plov"}}}}});
        // Created here and dereferenced in inventorySources(), so this function has to be called
        // first. Later calls keep the same service, because holders of earlier pages may still
        // refer to it.
        if (!inventory)
            inventory = std::make_unique<InventoryService>(*api, [] { return true; });
    }

    // Bundles what the inventory pages and dialogs need. The lambdas make a new holder on each
    // call, so two users of these sources do not share a loading state. The fixed clock stands on
    // the same day as the movement history.
    InventorySources inventorySources()
    {
        return InventorySources{.service = *inventory,
                                .pictures = standIns.pictureLoader,
                                .stockList =
                                        [this] {
                                            // Unlike the two holders below, this one is handed
                                            // over without a reload. inventoryScreen() replaces
                                            // the entry by a holder that is already loaded.
                                            return std::make_shared<StockListHolder>(
                                                    [this] { return inventory->listStock(); });
                                        },
                                .lowStock =
                                        [this] {
                                            auto held = std::make_shared<StockListHolder>(
                                                    [this] { return inventory->lowStock(); });
                                            // The load has to be started here, since creating a
                                            // holder fetches nothing by itself; inventoryScreen()
                                            // likewise calls reload() before it waits.
                                            held->reload();
                                            return held;
                                        },
                                .categories =
                                        [this] {
                                            auto held =
                                                    std::make_shared<StockCategoriesHolder>([this] {
                                                        return inventory->listStockCategories();
                                                    });
                                            held->reload();
                                            return held;
                                        },
                                .now = [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 15)); }};
    }

    QWidget *inventoryScreen()
    {
        inventoryRoutes();
        // A copy of the sources, changed only for this page. The list is loaded before the screen
        // is built, and the replaced entry returns that same holder each time, so the screen has
        // rows from its first frame and openRow(0) finds one.
        InventorySources sources = inventorySources();
        auto list = std::make_shared<StockListHolder>([this] { return inventory->listStock(); });
        sources.stockList = [list] { return list; };
        list->reload();
        (void)QTest::qWaitFor([&list] { return list->state().hasData(); }, 5000);
        return new InventoryListScreen(sources);
    }

    // Opens the movement dialog for the first item and switches it to the wanted kind. The
    // threshold section is unfolded for the adjustment only, so its fields are judged in one of
    // the three renders and the other two show it folded.
    void openMovement(QWidget &w, StockMovementType kind)
    {
        auto &screen = static_cast<InventoryListScreen &>(w);
        screen.openMovementDialog(screen.model().items().at(0));
        if (auto *dialog = w.findChild<StockMovementDialog *>()) {
            dialog->selectKind(kind);
            dialog->setThresholdOpen(kind == StockMovementType::adjustment);
        }
    }

    // Empty until inventoryRoutes() has run once. Released early in TearDown(), before the api it
    // was built on.
    std::unique_ptr<InventoryService> inventory;
    // Creates the clients of the three integrations together, each only once per test. The pages
    // keep references to them, so a client must not be replaced while a page is on show.
    void integrationClients()
    {
        if (!ekassa)
            ekassa = std::make_unique<EkassaService>(*api, EkassaService::Clock::system(),
                                                     [] { return true; });
        if (!delivery)
            delivery = std::make_unique<DeliveryIntegrationService>(*api, [] { return true; });
        if (!bot)
            bot = std::make_unique<BotSettingsClient>(*api, [] { return true; });
    }

    // The fiscal receipts of every status, loaded before they are drawn.
    QWidget *receiptsScreen()
    {
        integrationClients();
        QJsonArray items;
        // The loop below runs five times and reads one status each time, so the two have to be
        // changed together. The last value is not one of the three before it and shows how the
        // list draws a status of another kind.
        const char *statuses[] = {"failed", "pending", "sent", "sent", "other"};
        for (int i = 0; i < 5; ++i) {
            QJsonObject r{{"id", QStringLiteral("r%1").arg(i)},
                          {"tenantId", "t"},
                          {"orderId", QStringLiteral("o%1").arg(i)},
                          {"status", statuses[i]},
                          {"totalAmount", 12.5 + i},
                          {"createdAt", "2026-12-16T10:00:00Z"},
                          {"adapter", "mock"},
                          {"order", QJsonObject{{"orderNumber", 40 + i}}}};
            // Only the failed receipt has an error text and a retry count. Index 1, the pending
            // one, goes without any extras, so the list also gets a bare row.
            if (i == 0) {
                r.insert("errorMessage", "VÖEN fiskal xidmət tərəfindən rədd edildi");
                r.insert("retryCount", 2);
            }
            // From index 2 on the receipts carry fiscal data. For i = 2 the id becomes
            // DEMO000042A7F3C2, with 42 matching the order number 40 + i set above.
            if (i >= 2) {
                r.insert("fiscalId", QStringLiteral("DEMO0000%1A7F3C2").arg(40 + i));
                r.insert("qrUrl",
                         QStringLiteral("https://fiscal.demo.velmora.test/check/%1").arg(i));
                r.insert("taxpayerId", "1400000001");
                r.insert("submittedAt", "2026-12-16T10:00:02Z");
            }
            items.append(r);
        }
        backend.onJson("GET", QStringLiteral("/api/v1/integrations/ekassa/receipts"), 200,
                       QJsonObject{{"items", items}, {"total", 5}});
        auto *screen = new EkassaReceiptsScreen({.service = *ekassa, .back = [] {}});
        (void)QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000);
        return screen;
    }

    QWidget *deliveryList()
    {
        integrationClients();
        // The three platforms answer differently: the first is fully set up, the second is merely
        // enabled, and the third is switched off but has a venue. That gives the cards three
        // distinct states in one render.
        const QString base = QStringLiteral("/api/v1/integrations/delivery/");
        backend.onJson("GET", base + "wolt", 200,
                       QJsonObject{{"enabled", true},
                                   {"apiKey", "••••1234"},
                                   {"venueId", "wolt-baku-17"},
                                   {"autoAccept", true}});
        backend.onJson("GET", base + "bolt", 200, QJsonObject{{"enabled", true}});
        backend.onJson("GET", base + "yandex", 200,
                       QJsonObject{{"enabled", false}, {"venueId", "ya-3"}});
        auto *screen = new DeliveryIntegrationsScreen({.service = *delivery,
                                                       .openProvider = {},
                                                       .back = [] {},
                                                       .publicApi = "https://api.velmora.app"});
        (void)QTest::qWaitFor(
                [screen] { return screen->findChild<QWidget *>("providerCard_yandex"); }, 5000);
        return screen;
    }

    QWidget *deliverySettings(bool dryRun)
    {
        integrationClients();
        // One flag yields two opposite states: with dryRun the orders are not accepted
        // automatically and the last test went well, without it both are reversed. The test time
        // is 600 seconds back, so it reads as ten minutes old in every render. The secrets are
        // served masked.
        backend.onJson(
                "GET", QStringLiteral("/api/v1/integrations/delivery/wolt"), 200,
                QJsonObject{{"enabled", true},
                            {"apiKey", "••••••••••1234"},
                            {"venueId", "wolt-baku-17"},
                            {"webhookSecret", "••••••••WXYZ"},
                            {"dryRun", dryRun},
                            {"autoAccept", !dryRun},
                            {"prepTimeMin", 25},
                            {"lastTestAt",
                             QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODate)},
                            {"lastTestOk", dryRun}});
        // Asked for only in the live case, which presses the test button's action below. The
        // answer has status 200 with ok set to false: the request itself works and the platform's
        // refusal is in the body.
        backend.onJson("POST", QStringLiteral("/api/v1/integrations/delivery/wolt/test"), 200,
                       QJsonObject{{"ok", false}, {"message", "Wolt: API açarı qəbul olunmadı"}});
        auto *screen = new DeliveryProviderSettingsScreen({.service = *delivery,
                                                           .provider = DeliveryProvider::wolt,
                                                           .publicApi = "https://api.velmora.app",
                                                           .brandSlug = "velmora-demo",
                                                           .back = [] {},
                                                           .now = {}});
        // The venue field is empty until the settings have arrived, so its text tells that loading
        // is over. Calling test() earlier would run it on an unfilled form.
        auto *venue = screen->findChild<QLineEdit *>("deliveryVenueId");
        (void)QTest::qWaitFor([venue] { return !venue->text().isEmpty(); }, 5000);
        if (!dryRun) {
            // The error box: a test the platform refused.
            screen->test();
            (void)QTest::qWaitFor(
                    [screen] {
                        // isVisibleTo() asks whether the box would show if the screen did. The
                        // screen itself has not been shown yet at this point, so isVisible() would
                        // be false however long the wait.
                        return screen->findChild<QWidget *>("deliveryErrorBox")
                                ->isVisibleTo(screen);
                    },
                    5000);
        }
        // Scrolled to the work flow and the boxes below it.
        screen->resize(1366, 768);
        // The scroll bar gets its range only when the form has been laid out, hence showing and
        // pumping before maximum() is read. The size is the same as in walkTheme(), so its later
        // resize changes nothing and the scroll position stays.
        screen->show();
        pump(30);
        auto *scroll = screen->findChild<QScrollArea *>("deliveryProviderForm");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        pump(30);
        return screen;
    }

    QWidget *botScreen()
    {
        integrationClients();
        backend.onJson("GET", QStringLiteral("/api/v1/tenants/me/callmebot"), 200,
                       QJsonObject{{"data",
                                    QJsonObject{{"enabled", true},
                                                {"apiKey", "•••••••••WXYZ"},
                                                {"phone", "+994501234567"}}}});
        auto *screen = new BotSettingsScreen({.client = *bot, .back = [] {}});
        // As with the venue above, a filled field marks the end of loading. The key is served
        // masked and the phone in full, the two kinds of value this form displays.
        auto *phone = screen->findChild<QLineEdit *>("botPhone");
        (void)QTest::qWaitFor([phone] { return !phone->text().isEmpty(); }, 5000);
        return screen;
    }

    // Declared ahead of api because SetUp() builds api on its address. Answers registered here
    // last for the whole test, so builders register theirs again before each page.
    FakeBackend backend;
    // The frame's services a screen shown on its own is built over.
    StandInFrame standIns;
    // Used by the splash page alone; other pages that need a router take the one of the terminal
    // services.
    AppRouter router;
    FakeLanSync masterLan; // a master hearing two terminals
    ServiceModePassword servicePassword{programSecureStorage()};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ModifiersService> modifiers;
    std::unique_ptr<TableStatusOverride> tableStatus;
    std::unique_ptr<SalesChannelService> salesChannels;
    PaymentMethodsService paymentMethods;
    // Both callbacks return a fixed value and do nothing else: the first reports success, the
    // second reports failure. No render can therefore open a browser or start a program.
    SupportLauncher supportLauncher{
            {"+994 50 123 45 67", "https://chat.example/", "https://tool.example/download", {}},
            [](const QUrl &) { return true; },
            [](const QString &) { return false; }};
    std::unique_ptr<EkassaService> ekassa;
    std::unique_ptr<DeliveryIntegrationService> delivery;
    std::unique_ptr<BotSettingsClient> bot;
    std::unique_ptr<JournalReprint> reprint;
    // The status notifiers hold references to these two, which live as plain members and need no
    // release of their own. TearDown() drops the notifiers explicitly, well before the members go.
    LookNoNetwork statusNetwork;
    LookStatusSocket statusSocket;
    std::unique_ptr<ConnectionStatusNotifier> statusConnection;
    std::unique_ptr<SocketStatusNotifier> statusRealtime;
    // The servers behind report and expense pages, one per built page. They pile up over a walk
    // and are released together at the end, since a page may still refer to its server until it is
    // deleted.
    std::vector<std::unique_ptr<ReportsLook>> reportsLooks;
    std::vector<std::unique_ptr<ExpensesLook>> expensesLooks;
    std::unique_ptr<LoyaltyRepository> loyaltyRepository;
    std::unique_ptr<LoyaltyConfigNotifier> loyaltyConfig;
    std::unique_ptr<LoyaltyCustomersFamily> loyaltyCustomers;
    // The base folder of every render. walkTheme() adds the theme id and the row name, so each
    // theme leaves a picture of its own.
    const QString outputDir = testOutputPath(QStringLiteral("screens"));

    // Renders each screen under every theme variant, keeps the render and checks
    // that its texts and icons read and its controls take a finger.
    void walkEveryTheme(const std::function<std::vector<Screen>()> &list)
    {
        // The list function is called again for each theme, so pages are built anew under the
        // theme in force. Builders called here must therefore bear being run repeatedly within one
        // test.
        for (ThemeVariant variant : kAllThemeVariants)
            walkTheme(variant, list);
    }

    void walkTheme(ThemeVariant variant, const std::function<std::vector<Screen>()> &list)
    {
        // The theme is set and applied before list() is called and pages are built, so colours
        // that a widget reads in its constructor already belong to this variant.
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        const QString id = themeVariantId(variant);
        // The page lives for one round of this loop only. The trace names theme and screen in each
        // failure, which would otherwise point to the same few lines for all of them.
        for (const Screen &screen : list()) {
            SCOPED_TRACE(id.toStdString() + " / " + screen.name);
            std::unique_ptr<QWidget> page(screen.make());
            // One fixed window size for all renders, so pictures can be compared between themes.
            // The coordinates used below are those of this window.
            page->resize(1366, 768);
            page->show();
            pump(60);
            // Past the entrances (new cart rows slide and fade in).
            EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        // A row still fading in is blended with what lies behind it, and its
                        // contrast would be measured too low. A page without such slides passes at
                        // once; one that does not finish in three seconds is a failure.
                        for (auto *slide : page->findChildren<SlideFadeIn *>())
                            if (slide->progress() < 1.0)
                                return false;
                        return true;
                    },
                    3000));
            if (screen.openDialog) {
                screen.openDialog(*page);
                // Past the opening transition (the card fades in).
                (void)QTest::qWaitFor(
                        [&] {
                            // The dialog counts as open when its fade animation exists and has
                            // stopped. Both pointers can be null in the first rounds, and then the
                            // wait simply goes on.
                            auto *d = page->findChild<AppDialog *>();
                            auto *fade = d ? d->findChild<QVariantAnimation *>() : nullptr;
                            return fade && fade->state() == QAbstractAnimation::Stopped;
                        },
                        5000);
                // The last step of the animation only requests a repaint. These 50 ms let it and
                // any pending layout happen before the picture is taken.
                pump(50);
            }
            // Colours are read from this one picture, whatever set them. The dialogs are children
            // of the page and are therefore in it too. RGB32 has no transparency, so each pixel is
            // the colour as seen.
            const QImage shot = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(saveRender(
                    shot,
                    outputDir + QStringLiteral("/%1_%2.png").arg(id, QLatin1String(screen.name))));

            // Looked up for rows without an opener as well. If there is a dialog, the card alone
            // is walked: the page behind it is dimmed by the barrier and would fail for that
            // reason.
            AppDialog *dialog = page->findChild<AppDialog *>();
            QWidget *root = dialog ? dialog->card() : page.get();
            if (screen.openDialog) {
                // A row with an opener must have produced a dialog, or the checks below would
                // dereference null. The fatal form leaves walkTheme(), so later rows of this list
                // are not walked after such a failure.
                ASSERT_NE(dialog, nullptr);
            }
            // A full-window page covers the barrier: it has no card edge to show.
            if (screen.openDialog && dialog->placement() != AppDialog::Placement::fullWindow) {
                // The card is drawn on the offscreen platform: its pixels are not the
                // barrier's.
                const QRect card(dialog->card()->mapTo(page.get(), QPoint(0, 0)),
                                 dialog->card()->size());
                // A 20 pixel square near the top left corner stands for the barrier. The card must
                // stay clear of that corner, which is why placements filling the window are left
                // out above.
                const QRgb barrier = dominant(shot, QRect(2, 2, 20, 20));
                EXPECT_NE(dominant(shot, card), barrier);
                // Its edge stands out from the barrier as a control's would (3:1).
                EXPECT_GE(
                        strongest(shot, QRect(card.left(), card.center().y() - 10, 3, 20), barrier),
                        3.0);
                // All of the content shows: nothing is cut by the card.
                for (QLabel *label : dialog->content()->findChildren<QLabel *>())
                    if (label->isVisible() && label->wordWrap())
                        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                                << label->text().left(40).toStdString();
            }

            QList<QWidget *> walked;
            // The row's own choice of parts is used only when no dialog is open. The parts are
            // worked out now, on the laid-out page, since they may depend on what is visible.
            if (screen.parts && !dialog) {
                for (QWidget *part : screen.parts(*page)) {
                    ASSERT_NE(part, nullptr);
                    // findChildren() does not include the widget it is called on, so the part
                    // itself is added separately.
                    walked << part << part->findChildren<QWidget *>();
                }
            } else {
                walked = root->findChildren<QWidget *>();
            }
            // Without a single widget the loop below would check nothing and the row would pass.
            // This turns an empty page or an empty choice of parts into a failure.
            ASSERT_FALSE(walked.isEmpty());
            for (QWidget *w : std::as_const(walked)) {
                // Hidden widgets have no pixels, and a widget in a window of its own is not in the
                // grabbed picture: its coordinates would point at something else.
                if (!w->isVisible() || w->window() != page.get())
                    continue;
                // What a scroll area shows of it: a widget scrolled out of view is not drawn.
                const QRegion drawn = w->visibleRegion();
                if (drawn.isEmpty())
                    continue;
                // Only the visible part of the widget, in the coordinates of the picture. A row
                // half scrolled out is thus judged by the half that is drawn and not by the pixels
                // of its neighbour.
                const QRect area(w->mapTo(page.get(), drawn.boundingRect().topLeft()),
                                 drawn.boundingRect().size());
                const std::string what =
                        (w->metaObject()->className() + QStringLiteral(" ") + w->objectName())
                                .toStdString();
                if (clickable(w) && w->isEnabled()) {
                    // Measures the widget itself, not its visible part, so a button cut by a
                    // scroll area is not reported as too small. Disabled controls are exempt, as
                    // nobody presses them.
                    EXPECT_GE(w->width(), 44) << what;
                    EXPECT_GE(w->height(), 44) << what;
                }
                auto *button = qobject_cast<QAbstractButton *>(w);
                // A button's icon is drawn in its own colour: at least 3:1 against the
                // button's fill, as any control's mark.
                if (button && !button->icon().isNull() && w->isEnabled()) {
                    // The ink is taken from the icon itself because in the picture it cannot be
                    // told from the button's text. The background does come from the picture,
                    // where the button's real fill is.
                    const QImage icon = button->icon().pixmap(button->iconSize()).toImage();
                    const QRgb under = dominant(shot, area);
                    std::vector<QRgb> inked;
                    for (int y = 0; y < icon.height(); ++y)
                        for (int x = 0; x < icon.width(); ++x)
                            if (qAlpha(icon.pixel(x, y)) > 200)
                                inked.push_back(icon.pixel(x, y) | 0xFF000000);
                    // Only pixels with an alpha above 200 were collected, which drops the soft
                    // edges of the strokes. An icon without any such pixel leaves the list empty,
                    // scores 1.0 and fails.
                    EXPECT_GE(strongestOf(std::move(inked), under), 3.0) << what << " icon";
                }
                // An outlined control's edge stands out from what lies around it (3:1).
                if (button && button->property("outlined").toBool() && w->isEnabled()) {
                    // Measured on a strip 2 pixels wide and 8 high at the middle of the left edge,
                    // away from rounded corners. It is compared with the colour covering most of
                    // the control, so the line has to differ from the area it encloses.
                    const QRgb under = dominant(shot, area);
                    EXPECT_GE(
                            strongest(shot, QRect(area.left(), area.center().y() - 4, 2, 8), under),
                            3.0)
                            << what << " outline";
                }
                // Texts: the strongest pixel of the text against what lies under it.
                QString text;
                // A label showing a picture is left out here: its content is an image, and there
                // are no glyphs to measure. For widgets of any other type the text stays empty and
                // the check below is skipped.
                if (auto *label = qobject_cast<QLabel *>(w); label && label->pixmap().isNull())
                    text = label->text();
                else if (auto *button = qobject_cast<QAbstractButton *>(w))
                    text = button->text();
                else if (auto *clamped = qobject_cast<ClampedText *>(w))
                    text = clamped->text();
                // Disabled controls are exempt: their faintness says they are off.
                if (!text.trimmed().isEmpty() && w->isEnabled() && area.width() > 4
                    && area.height() > 4) {
                    // The background is taken from the whole visible area, the text from the area
                    // less an inset. For a button 44 pixels high the inset is min(8, 11) = 8, for
                    // one of 20 it is min(8, 5) = 5; other widgets have none. Tying it to the
                    // height leaves room for the text in low buttons.
                    const QRgb under = dominant(shot, area);
                    // A button's text is read on its fill: the rounded corners, where
                    // what lies around the button shows, are no text.
                    const int inset =
                            qobject_cast<QAbstractButton *>(w) ? std::min(8, area.height() / 4) : 0;
                    EXPECT_GE(strongest(shot, area.adjusted(inset, inset, -inset, -inset), under),
                              neededContrast(w->font()))
                            << what << " \"" << text.left(30).toStdString() << '"';
                }
            }
            // Typed PIN dots and empty ones: indicators at 3:1 against the panel.
            if (!dialog && QLatin1String(screen.name) == QLatin1String("login")) {
                // Runs on the same page after its checks, so the typed digits cannot affect the
                // first picture. Two keys are pressed, which leaves dots of both kinds to compare.
                // No digit beyond that is typed.
                auto *login = static_cast<LoginScreen *>(page.get());
                for (QChar c : QStringLiteral("12"))
                    login->digitKey(c.digitValue())->click();
                pump(30);
                // The first picture shows the state before typing, so a new one is needed. It is
                // saved under a name of its own and leaves the plain login render in place.
                const QImage typed = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
                saveRender(typed, outputDir + QStringLiteral("/%1_login_typed.png").arg(id));
                const QRgb panel = AppTheme::surface().rgb();
                int dots = 0;
                for (QWidget *dot : page->findChildren<QWidget *>()) {
                    // A dot is recognised by having the property at all: isValid() is true for a
                    // value of false too, so empty dots are found as well as typed ones.
                    if (!dot->property("filled").isValid())
                        continue;
                    ++dots;
                    const QRect area(dot->mapTo(page.get(), QPoint(0, 0)), dot->size());
                    EXPECT_GE(strongest(typed, area, panel), 3.0)
                            << "PIN dot " << dots
                            << (dot->property("filled").toBool() ? " typed" : " empty");
                }
                // The loop above would pass without having found a dot, for instance after the
                // property was renamed. The count of four makes sure they were really measured.
                EXPECT_EQ(dots, 4);
            }
        }
    }
};

} // namespace

namespace {

// The walk of every screen cut into groups, each its own test per theme, so
// that no single test runs long (under the sanitizers above all) and the
// groups run side by side on several cores. A group is the run of screens()
// from its first screen up to the next group's first: together they are every
// screen, and a screen added to the list lands in the group around it.
struct ScreenGroup
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other ids.
    const char *id;
    const char *first; // the name of its first screen in screens()
};

// The entries must stand in the same order as their first screens stand in screens(), because each
// one ends where the next begins. The name in the first entry only documents it: groupOf() starts
// group 0 at the beginning of the list.
constexpr ScreenGroup kScreenGroups[] = {
        {"signIn", "brand"},
        {"settings", "table_status"},
        {"reports", "reports"},
        {"reportDialogs", "reports_hours"},
        {"printingAndIntegrations", "print_center_behavior"},
        {"combosAndLoyalty", "combos_list"},
};

// The screens of group `index`; a group whose first screen is gone from the
// list fails the test rather than walk nothing.
std::vector<Screen> groupOf(std::vector<Screen> all, std::size_t index)
{
    // Gives all.end() when no screen has that name, and the checks below rely on that. Names are
    // compared as text, since two equal literals need not share an address.
    const auto at = [&all](const char *name) {
        return std::find_if(all.begin(), all.end(), [name](const Screen &screen) {
            return QLatin1String(screen.name) == QLatin1String(name);
        });
    };
    // Group 1 as an example runs from "table_status" up to, but not including, "reports". The
    // first and the last group are tied to the ends of the list, so rows added before the first
    // name or after the last one are still walked.
    const auto begin = index == 0 ? all.begin() : at(kScreenGroups[index].first);
    const auto end =
            index + 1 == std::size(kScreenGroups) ? all.end() : at(kScreenGroups[index + 1].first);
    // Catches a missing first name and a next group that starts at or before this one. If only the
    // next name is missing, this group runs to the end of the list and the next group's own test
    // reports the failure.
    if (begin == all.end() || (end != all.end() && end <= begin)) {
        ADD_FAILURE() << "screen group " << kScreenGroups[index].id
                      << " does not start where the list says";
        // The failure is already recorded, so the empty list merely ends the test: walkTheme() has
        // no rows to go through.
        return {};
    }
    // Moves the rows out of the local copy, so the functions inside them are not copied. The
    // iterators point into all, which was taken by value and is not used afterwards.
    return {std::make_move_iterator(begin), std::make_move_iterator(end)};
}

} // namespace

// Adds the pair of theme and group index to the fixture. Each pair runs on a fixture of its own,
// with separate services and fake servers, so the groups share no objects of the fixture and can
// run in separate processes.
class EveryScreenLook : public ScreenLookTest,
                        public ::testing::WithParamInterface<std::tuple<ThemeVariant, std::size_t>>
{
};

// Names a test after its theme in place of a running number. GoogleTest accepts only letters,
// digits and underscores here and wants the names unique, so the theme ids have to keep to that.
std::string themeCaseName(const ::testing::TestParamInfo<ThemeVariant> &info)
{
    return themeVariantId(info.param).toStdString();
}

// Joins the theme id and the group id, so a name ends in, say, _signIn. A single failing group can
// then be picked out with a test filter.
std::string
themeGroupCaseName(const ::testing::TestParamInfo<std::tuple<ThemeVariant, std::size_t>> &info)
{
    return themeVariantId(std::get<0>(info.param)).toStdString() + "_"
            + kScreenGroups[std::get<1>(info.param)].id;
}

// Walks one group of rows under one theme. The whole list is built and then cut, which costs
// little because the rows are only functions until the walk calls them. screens() is called
// through the lambda, so this happens after the theme has been set.
TEST_P(EveryScreenLook, IsReadableAndFingerSized)
{
    const auto [variant, group] = GetParam();
    walkTheme(variant, [this, group] { return groupOf(screens(), group); });
}

// Every theme is combined with every index of kScreenGroups. The range comes from the size of the
// table, so a new entry there gets its tests without a change here.
INSTANTIATE_TEST_SUITE_P(Apart, EveryScreenLook,
                         ::testing::Combine(::testing::ValuesIn(kAllThemeVariants),
                                            ::testing::Range(std::size_t(0),
                                                             std::size(kScreenGroups))),
                         themeGroupCaseName);

// The audit screen's own server: a busy day of operations, sessions and
// patterns; or every area refused.
namespace {

// A server, client and service for the audit page alone, filled with answers by the constructor.
// As in the other such structs, each member uses the one declared before it.
struct AuditLook
{
    FakeBackend backend;
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
    AuditService service{api};

    AuditLook()
    {
        // Puts the common audit path in front and passes arrays and objects on as they are, since
        // the sessions come as a bare array and the other two answers as objects.
        const auto answer = [this](const char *path, const char *json) {
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
            backend.onJson("GET", QStringLiteral("/api/v1/audit/tenant/") + QLatin1String(path),
                           200,
                           document.isArray() ? QJsonValue(document.array())
                                              : QJsonValue(document.object()));
        };
        // One finding for each of the three severities, so each severity's colour gets measured.
        // The last one has no user, which gives a row without that part.
        answer("summary", R"({"from":"2026-12-16T00:00:00Z","total":128,
            "byUser":[{"userEmail":"leyla.mammadova@cafe.az","count":64}],
            "anomalies":[{"userEmail":"rauf@cafe.az","severity":"high",
              "reason":"10 dəqiqədə 3 uğursuz PIN girişi","detectedAt":"2026-12-16T09:12:00Z"},
             {"userEmail":"aysel@cafe.az","severity":"medium",
              "reason":"1 saatda 5 ləğv","detectedAt":"2026-12-16T11:40:00Z"},
             {"severity":"low","reason":"Gecə girişi","detectedAt":"2026-12-16T02:05:00Z"}]})");
        // Seven operations, each with a different action. The first is the complete one, with
        // address, program and changes, and it is the one opened in the detail row. The third has
        // no actor. The total repeats the number of items, so there is no further page to load.
        answer("logs", R"({"items":[
            {"id":"a1","action":"UPDATE","entityType":"order","entityId":"ord-1042",
             "actorEmail":"leyla.mammadova@cafe.az","ipAddress":"192.168.1.24",
             "userAgent":"velmora_pos/2.8.0 Linux x86_64",
             "changes":{"status":"PAID","total":48.5,"paymentMethod":"CARD"},
             "createdAt":"2026-12-16T10:15:07Z"},
            {"id":"a2","action":"LOGIN","entityType":"auth","actorEmail":"rauf@cafe.az",
             "createdAt":"2026-12-16T09:58:00Z"},
            {"id":"a3","action":"PIN_LOGIN_FAIL","entityType":"auth",
             "createdAt":"2026-12-16T09:10:00Z"},
            {"id":"a4","action":"CREATE","entityType":"product","actorEmail":"aysel@cafe.az",
             "createdAt":"2026-12-16T08:30:00Z"},
            {"id":"a5","action":"SOFT_DELETE","entityType":"order","actorEmail":"aysel@cafe.az",
             "createdAt":"2026-12-16T08:05:00Z"},
            {"id":"a6","action":"RESTORE","entityType":"category","actorEmail":"aysel@cafe.az",
             "createdAt":"2026-12-16T07:45:00Z"},
            {"id":"a7","action":"LOGOUT","entityType":"auth","actorEmail":"rauf@cafe.az",
             "createdAt":"2026-12-16T07:30:00Z"}],"total":7})");
        // Three kinds of session: one without a logout time, lasting 7380 seconds or 2 h 3 min so
        // far; one finished after 5400 seconds, from 06:00 to 07:30; and one of 45 seconds without
        // user data, for the shortest duration and a nameless row.
        answer("sessions", R"([
            {"id":"s1","userId":"u1","user":{"fullName":"Leyla Məmmədova",
             "email":"leyla.mammadova@cafe.az","role":"CASHIER"},
             "loginAt":"2026-12-16T08:00:00Z","durationSec":7380,"appType":"POS"},
            {"id":"s2","userId":"u2","user":{"fullName":"Rauf Əliyev","email":"rauf@cafe.az",
             "role":"WAITER"},"loginAt":"2026-12-16T06:00:00Z",
             "logoutAt":"2026-12-16T07:30:00Z","durationSec":5400,"appType":"WAITER"},
            {"id":"s3","userId":"u3","loginAt":"2026-12-16T05:00:00Z",
             "logoutAt":"2026-12-16T05:00:45Z","durationSec":45}])");
    }

    // Registers a 503 for the same three paths the constructor answered. It has to be called
    // before a page is built on this object, or the page would load the good answers.
    void refuseAll()
    {
        for (const char *path : {"summary", "logs", "sessions"})
            backend.onJson("GET", QStringLiteral("/api/v1/audit/tenant/") + QLatin1String(path),
                           503, QJsonObject{{"message", "unavailable"}});
    }

    // Switches to the tab first and waits afterwards, so that loading triggered by the switch is
    // covered too. The tab bar is found by its object name and must exist as soon as the page is
    // constructed.
    QWidget *screen(int tab)
    {
        auto *page = new AuditScreen(AuditScreenDeps{.service = service, .back = [] {}});
        page->findChild<QTabBar *>(QStringLiteral("auditTabs"))->setCurrentIndex(tab);
        (void)QTest::qWaitFor([page] { return !page->loading(); }, 10000);
        return page;
    }
};

// The rows keep references to both servers, so these must outlive the walk. Tabs 0, 1 and 2 are
// the operations, the sessions and the findings.
std::vector<Screen> auditLookScreens(AuditLook &look, AuditLook &refused)
{
    return {
            {"audit_operations", [&look] { return look.screen(0); }, {}},
            {"audit_sessions", [&look] { return look.screen(1); }, {}},
            {"audit_anomalies", [&look] { return look.screen(2); }, {}},
            {"audit_detail", [&look] { return look.screen(0); },
             [](QWidget &w) {
                 auto &screen = static_cast<AuditScreen &>(w);
                 // Opens the first loaded operation. The list is filled by then, because screen()
                 // returned only after loading had ended.
                 screen.showDetail(screen.logs().first());
             }},
            {"audit_failed", [&refused] { return refused.screen(1); }, {}},
    };
}

} // namespace

// The audit screen through the same walk, each tab, a failed load and an
// operation's detail.
TEST_F(ScreenLookTest, TheAuditScreenIsReadableAndFingerSizedUnderEveryTheme)
{
    // Both servers are locals of the test and are used by the pages of all themes. The walk
    // deletes each page before it returns, so no page is left when they are destroyed.
    AuditLook look;
    AuditLook refused;
    refused.refuseAll();
    walkEveryTheme([&look, &refused] { return auditLookScreens(look, refused); });
}

// The inventory's screens and dialogs through the same walk, their renders
// kept: the list by category, an open category and a search, the low-stock
// list, the movement history, the movement dialog per kind, the add dialogs, the categories and
// their editor.
class InventoryScreensLook : public ScreenLookTest,
                             public ::testing::WithParamInterface<ThemeVariant>
{
};

// The theme is the test's only parameter. All inventory rows run within one test, unlike the long
// list of EveryScreenLook that is cut into groups.
TEST_P(InventoryScreensLook, AreReadableAndFingerSized)
{
    walkTheme(GetParam(), [this] { return inventoryScreens(); });
}

// One test per theme, named after the theme by themeCaseName().
INSTANTIATE_TEST_SUITE_P(Apart, InventoryScreensLook, ::testing::ValuesIn(kAllThemeVariants),
                         themeCaseName);

// The stock list paints its rows itself, so the walk above cannot see them:
// the placeholder mark of a category and of a product without a picture
// stands out from the row it sits on (3:1, as any control's mark; its square
// is only a faint wash of the mark's colour), whatever the palette.
TEST_F(ScreenLookTest, TheStockListsPlaceholderMarksShowUnderEveryTheme)
{
    // Two renders per theme: the closed list, whose first row is a category, and the list after
    // opening that category, whose first row is a product. Page and data are built anew for both,
    // so opening a group does not carry over.
    for (ThemeVariant variant : kAllThemeVariants) {
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        for (const bool openGroup : {false, true}) {
            std::unique_ptr<InventoryListScreen> screen(
                    static_cast<InventoryListScreen *>(inventoryScreen()));
            if (openGroup)
                screen->openRow(0);
            screen->resize(1366, 768);
            screen->show();
            pump(60);
            QListView *view = screen->view();
            // visualRect() of an index that does not exist is an empty rectangle, and the pixels
            // measured below would belong to something else. Checking for a row first gives a
            // clear failure.
            ASSERT_GT(view->model()->rowCount(), 0);
            const QImage shot = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect row = view->visualRect(view->model()->index(0, 0));
            // The row's rectangle is relative to the viewport, whereas the picture covers the
            // whole screen, so its corner is translated before the two are combined.
            const QPoint at = view->viewport()->mapTo(screen.get(), row.topLeft());
            // Repeats by calculation where the row painter puts the picture: 16 pixels from the
            // left and centred in height, its top at the row's middle less half the picture size.
            // A change in the painter's layout has to be made here too.
            const QRect square(at.x() + 16,
                               at.y() + row.height() / 2 - InventoryStyle::kPictureSize / 2,
                               InventoryStyle::kPictureSize, InventoryStyle::kPictureSize);
            // The middle 24 by 24 pixels of the square, 12 to each side of its centre. That holds
            // the mark and keeps the row's text and the edge of the square out of the measurement.
            const QRect mark(square.center() - QPoint(12, 12), QSize(24, 24));
            const QRect rowArea(at, row.size());
            // The comparison is with the colour covering most of the row, not with the tinted
            // square right behind the mark.
            EXPECT_GE(strongest(shot, mark, dominant(shot, rowArea)), 3.0)
                    << (openGroup ? "a product" : "a category");
        }
    }
}

// The expenses list and its two forms through the same walk, their renders kept.
TEST_F(ScreenLookTest, TheExpensesScreensAreReadableAndFingerSizedUnderEveryTheme)
{
    // The rows keep their servers in expensesLooks, so pages of every theme have one until the
    // test ends.
    walkEveryTheme([this] { return expensesScreens(); });
}

// The selling screen follows the language chosen while it is open: in English,
// Russian and Turkish no text of the program is left in Azerbaijani; the cart's
// products, note, modifier and channel are data and keep their names. A
// render per language is kept.
TEST_F(ScreenLookTest, TheSellingScreenSpeaksTheChosenLanguage)
{
    // The data is put in before the screen exists, and the screen then stays open through all four
    // languages. That is the point of the test: texts have to change on a living screen, not
    // merely be right when it is built.
    fillSellingScreenData(standIns.sellingData->cart());
    PosScreen screen(*auth, standIns.pos(),
                     PosScreenDeps{.go = [](const QString &) {},
                                   .push = [](const QString &) {},
                                   .afterFirstFrame = [] {}});
    screen.resize(1366, 768);
    screen.show();
    // Names entered by the restaurant, which no translation changes. They are passed to the search
    // so that it does not report them as leftovers. The list has to match what
    // fillSellingScreenData() puts on the screen.
    const QStringList dataNames{QStringLiteral("Mərci şorbası"), QStringLiteral("Çay"),
                                QStringLiteral("Az duzlu"), QStringLiteral("Telefon sifarişi"),
                                QStringLiteral("Limon")};
    SettingsService &settings = TerminalServices::current().settings();
    // Azerbaijani comes first and serves as a check of the search itself: texts must be found
    // there. Otherwise an empty result in the other three languages would prove nothing.
    for (const char *code : {"az", "en", "ru", "tr"}) {
        const QString language = QString::fromLatin1(code);
        SCOPED_TRACE(code);
        // The wait covers the settings change. The pump after it gives the widgets time to receive
        // the new language and lay out their texts again, and the slide check covers rows that are
        // rebuilt on the way.
        QCoro::waitFor(settings.update(settings.state().copyWith({.locale = language})));
        pump(100);
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    for (auto *slide : screen.findChildren<SlideFadeIn *>())
                        if (slide->progress() < 1.0)
                            return false;
                    return true;
                },
                3000));
        // For the Azerbaijani round the search is told "en", since looking for Azerbaijani
        // leftovers while naming Azerbaijani as the wanted language would make no sense. The other
        // rounds pass their own language.
        const QStringList left = azerbaijaniLeftIn(
                shownTexts(&screen),
                language == QLatin1String("az") ? QStringLiteral("en") : language, dataNames);
        if (language == QLatin1String("az"))
            EXPECT_FALSE(left.isEmpty()); // the walk reads the screen's texts
        else
            EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(saveRender(screen.grab(),
                               outputDir + QStringLiteral("/language_pos_%1.png").arg(language)));
    }
    // The settings live in the shared terminal services and not in this test, so the starting
    // language is restored.
    QCoro::waitFor(settings.update(settings.state().copyWith({.locale = QStringLiteral("az")})));
}

// Checks the theme's colour functions directly, without drawing anything. It covers pairs that may
// not occur on any walked page, and it names the failing pair where a render would only show a
// weak widget.
TEST_F(ScreenLookTest, ControlColoursStandOutInEveryPalette)
{
    for (ThemeVariant variant : kAllThemeVariants) {
        AppTheme::setVariant(variant);
        SCOPED_TRACE(themeVariantId(variant).toStdString());
        // Taken after the variant is set, as palette() returns the palette in force. Applying the
        // theme to the application is not needed here, because no widget is drawn.
        const AppPalette &p = AppTheme::palette();
        // Control marks and the text in the control colour can stand on any of these three
        // backgrounds, so each is measured: 3:1 is enough for a mark, while text needs 4.5:1.
        for (QRgb under : {p.surface, p.surfaceRaised, p.pageBg}) {
            EXPECT_GE(AppTheme::contrast(AppTheme::control(), QColor::fromRgb(under)), 3.0);
            EXPECT_GE(AppTheme::contrast(AppTheme::controlText(), QColor::fromRgb(under)), 4.5);
        }
        EXPECT_GE(AppTheme::contrast(AppTheme::onControl(), AppTheme::controlFill()), 4.5);
        // The selling screen's bar: white on it and on its chips; the accent's buttons.
        EXPECT_GE(AppTheme::contrast(Qt::white, AppTheme::appBar()), 4.5);
        EXPECT_GE(AppTheme::contrast(Qt::white, AppTheme::appBarRaised()), 4.5);
        EXPECT_GE(AppTheme::contrast(AppTheme::onAccent(), AppTheme::accentFill()), 4.5);
        // Signal colours as text on the page and the cards.
        for (QRgb signal : {kDangerRed, kPendingAmber, 0xFFEA580CU})
            for (QRgb under : {p.surface, p.surfaceRaised, p.pageBg, p.lightBg})
                EXPECT_GE(AppTheme::contrast(AppTheme::signalText(QColor::fromRgb(signal)),
                                             QColor::fromRgb(under)),
                          4.5)
                        << std::hex << signal << " on " << under;
    }
    // The palettes keep their values: primary still equals surface where it did.
    EXPECT_EQ(AppPalette::espresso.primary, AppPalette::espresso.surface);
    EXPECT_EQ(AppPalette::obsidian.primary, AppPalette::obsidian.surface);
}

// The recipe screens: the list with a recipe whose product the menu lost, the
// editor with its lines and cost per piece, and the ingredient picker.
#include "core/catalog/CatalogFeeds.h"
#include "core/inventory/RecipeService.h"
#include "features/inventory/RecipeListScreen.h"
#include "features/inventory/RecipePickers.h"
#include "fixtures/ProgramServices.h"

namespace {

// The stock behind the recipe pages: three ingredients with unit, cost and quantity. The ids
// look-s1 to look-s3 are those the recipe lines refer to.
QList<StockItem> recipeLookItems()
{
    QList<StockItem> items;
    const struct
    {
        const char *id;
        const char *name;
        const char *unit;
        double cost;
        // Counted in thousandths of the unit, as fromThousandths() expects: 1200000 stands for
        // 1200 and 500000 for 500. Whole numbers avoid rounding in the quantities.
        qint64 stock;
    } rows[] = {{"look-s1", "Qəhvə dənəsi", "q", 0.05, 1200000},
                {"look-s2", "Süd", "ml", 0.01, 8000000},
                {"look-s3", "Şəkər", "q", 0.002, 500000}};
    for (const auto &row : rows) {
        StockItem item;
        item.id = QString::fromLatin1(row.id);
        item.name = QString::fromUtf8(row.name);
        item.unit = QString::fromLatin1(row.unit);
        item.cost = row.cost;
        item.stockQuantity = StockQuantity::fromThousandths(row.stock);
        items.append(item);
    }
    return items;
}

// Wraps the fixed items in the asynchronous form the editor's source asks for. It awaits nothing,
// so no server is involved.
QCoro::Task<Result<QList<StockItem>>> recipeLookStock()
{
    co_return recipeLookItems();
}

// Two recipes: one for look-p1, a product that fillModifierChoices() writes, and one for
// look-gone, which has no product row and so gives the list its entry with a lost product.
QList<Recipe> recipeLookList()
{
    // Builds one ingredient line, with the amount in thousandths: 18000 is 18 and 40000 is 40.
    // With the unit costs above, the first recipe's ingredients come to 18 × 0.05 + 40 × 0.01 =
    // 1.30.
    const auto line = [](const char *id, qint64 thousandths, const char *unit) {
        return RecipeIngredient{QString::fromLatin1(id),
                                StockQuantity::fromThousandths(thousandths),
                                QString::fromLatin1(unit)};
    };
    return QList<Recipe>{
            Recipe{.id = "look-r1",
                   .productId = "look-p1",
                   .ingredients = {line("look-s1", 18000, "q"), line("look-s2", 40000, "ml")}},
            Recipe{.id = "look-r2",
                   .productId = "look-gone",
                   .ingredients = {line("look-s3", 10000, "q")}}};
}

// The recipe list in the form RecipesHolder loads from. It succeeds on every call, so the wait in
// recipeList() ends quickly.
QCoro::Task<Result<QList<Recipe>>> recipeLookRecipes()
{
    co_return recipeLookList();
}

// Adds the recipe service and the product feed to the common fixture. Both are created on the
// first page and shared by the rows and themes of the test.
class RecipeScreensLook : public ScreenLookTest
{
protected:
    void TearDown() override
    {
        // The feed and the service are released before the base class takes down api, on which the
        // service was built. In the other order they would for a moment refer to objects already
        // gone.
        recipeProducts.reset();
        recipeService.reset();
        ScreenLookTest::TearDown();
    }

    QWidget *recipeList()
    {
        if (!recipeService) {
            // The products are written before the feed on the database is created, so its first
            // state can already include look-p1. The wait that follows makes the names available
            // to the first render.
            fillModifierChoices();
            recipeService = std::make_unique<RecipeService>(*api, [] { return true; });
            recipeProducts = std::make_unique<ProductsFeed>(TerminalServices::current().database());
            (void)QTest::qWaitFor([this] { return recipeProducts->state().hasData(); }, 5000);
        }
        // Recipes are loaded anew for each page, while service and feed stay. The page is built
        // only once the holder has data, so the rows are there in the first frame.
        auto held = std::make_shared<RecipesHolder>([] { return recipeLookRecipes(); });
        held->reload();
        (void)QTest::qWaitFor([&held] { return held->state().hasData(); }, 5000);
        return new RecipeListScreen(RecipeListSources{
                .editor = {.recipes = *recipeService,
                           .listStock = [] { return recipeLookStock(); },
                           .newIdempotencyKey = [] { return QStringLiteral("look-key"); }},
                .recipes = [held] { return held; },
                .products = *recipeProducts,
                .back = [] {}});
    }

    // The tea's recipe in the editor, its stock read.
    static RecipeEditorScreen *recipeEditor(QWidget &w)
    {
        // The cast relies on recipeList() having built the page. The method is static because it
        // needs nothing from the fixture, and so the row's lambda can call it without capturing
        // this.
        auto &list = static_cast<RecipeListScreen &>(w);
        const QList<Recipe> recipes = recipeLookList();
        // The first recipe is opened with its product id and the product's name. The name is
        // passed in by hand and has to match look-p1 in fillModifierChoices().
        list.openEditor(recipes.at(0), recipes.at(0).productId, QStringLiteral("Çay"));
        RecipeEditorScreen *editor = nullptr;
        (void)QTest::qWaitFor(
                [&] {
                    editor = w.findChild<RecipeEditorScreen *>();
                    // The editor exists before its stock has been read, so finding it is not
                    // enough; a save button that is no longer hidden marks the finished state.
                    // isHidden() looks at the button's own flag and does not depend on whether its
                    // parents are on show.
                    return editor && !editor->findChild<QWidget *>("recipeEditorSave")->isHidden();
                },
                5000);
        // May be null if the editor did not appear in time. The row that calls this ignores the
        // result, and walkTheme() reports the missing dialog by itself.
        return editor;
    }

    // Each row starts from a fresh recipe list and opens at most one dialog over it, because the
    // walk picks up a single AppDialog among the page's children.
    std::vector<Screen> recipeScreens()
    {
        return {
                {"recipe_list", [this] { return recipeList(); }, {}},
                {"recipe_editor", [this] { return recipeList(); },
                 [](QWidget &w) { recipeEditor(w); }},
                {"recipe_ingredient_picker", [this] { return recipeList(); },
                 // Over the list: the walk reads the topmost sheet only when it
                 // is the one dialog open.
                 [](QWidget &w) { IngredientPicker::open(&w, recipeLookItems(), {}); }},
                {"recipe_product_picker", [this] { return recipeList(); },
                 [](QWidget &w) { static_cast<RecipeListScreen &>(w).addRecipe(); }},
        };
    }

    // Both are handed to the pages by reference and are empty until recipeList() has run. They
    // must not be replaced between renders.
    std::unique_ptr<RecipeService> recipeService;
    std::unique_ptr<ProductsFeed> recipeProducts;
};

} // namespace

// Every theme is walked within this one test, so the recipe service and the product feed are set
// up once for all of its renders.
TEST_F(RecipeScreensLook, TheRecipeScreensAreReadableAndFingerSizedUnderEveryTheme)
{
    walkEveryTheme([this] { return recipeScreens(); });
}
