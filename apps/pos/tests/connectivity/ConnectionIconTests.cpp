/*
 * Checks the texts and badge of the connection banner, the status icon with its details sheet, and
 * the error view that follows the language. The icon test links a fake HTTP server, the API
 * client, a notifier and fake network and sync sources, then changes the fakes and waits on the
 * event loop for the result. The banner and icon texts are expected in Azerbaijani. The error view
 * test changes the language in the program-wide settings and puts it back to Azerbaijani
 * afterwards.
 */
#include "platform/api/ApiClient.h"
#include "platform/api/FriendlyErrors.h"
#include "platform/storage/AppSecureStorage.h"
#include "uikit/AppDialog.h"
#include "ui/widgets/ConnectionStatusIcon.h"
#include "core/app/TerminalServices.h"
#include "core/settings/SettingsService.h"
#include "ui/widgets/FriendlyErrorView.h"

#include "FakeBackend.h"
#include "TempHome.h"
#include "fixtures/ProgramServices.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::uikit;

// Q_INIT_RESOURCE cannot be used inside a namespace, which is why this function stands outside the
// unnamed one below.
static void initTexts()
{
    Q_INIT_RESOURCE(i18n);
}

namespace {

// Answers each query with the current list. Changing the list announces nothing, so the notifier
// sees the new value at its next check.
class NoNetwork : public NetworkMonitor
{
public:
    QStringList kinds{QStringLiteral("none")};
    QCoro::Task<QStringList> activeKinds() override
    {
        QStringList answer = kinds;
        co_return answer;
    }
};

// Counts the runs and reports no progress of its own; the test emits statusChanged itself.
class FakeSync : public SyncStatusSource
{
public:
    int runs = 0;
    QCoro::Task<> syncNow() override
    {
        ++runs;
        co_return;
    }
};

TEST(ConnectionBannerTest, StatesAndBadge)
{
    initTexts();
    const Translations az(QStringLiteral("az"));
    EXPECT_EQ(ConnectionBanner::resolve(ConnectionStatus::offline, 0, az).label,
              "İnternet yoxdur — yerli rejimdə işləyirsiniz");
    EXPECT_EQ(ConnectionBanner::resolve(ConnectionStatus::offline, 3, az).label,
              "İnternet yoxdur — 3 əməliyyat gözləyir");
    // A server that is down outranks the queue: the label does not mention the 7 waiting entries.
    const ConnectionBanner down = ConnectionBanner::resolve(ConnectionStatus::serverDown, 7, az);
    EXPECT_EQ(down.tag, "🔴");
    EXPECT_EQ(down.label, "Server cavab vermir — sifarişlər yerli yadda saxlanılır");
    EXPECT_EQ(ConnectionBanner::resolve(ConnectionStatus::online, 0, az).tag, "🟢");
    const ConnectionBanner pending = ConnectionBanner::resolve(ConnectionStatus::online, 10, az);
    EXPECT_EQ(pending.tag, "🟠");
    EXPECT_EQ(pending.label, "10 əməliyyat sinxron gözləyir...");
    // The badge has room for one digit, so 10 becomes "9+", and 0 leaves it empty.
    EXPECT_EQ(ConnectionBanner::badgeText(10), "9+");
    EXPECT_EQ(ConnectionBanner::badgeText(9), "9");
    EXPECT_EQ(ConnectionBanner::badgeText(0), "");
}

TEST(ConnectionIconTest, FailedQueueEntriesCountAsWaitingAndTheSheetIsASnapshot)
{
    initTexts();
    useInMemorySecureStore();
    FakeBackend backend;
    ApiClient api(backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage());
    NoNetwork monitor;
    // With a minute between periodic checks, none can fall into the waits of this test. The first
    // state comes from the notifier's opening check.
    ConnectionStatusNotifier notifier(api, monitor,
                                      {.checkIntervalMs = 60'000, .healthTimeoutMs = 100});
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return notifier.state() == ConnectionStatus::offline; }, 2000));
    FakeSync sync;

    // Declared after the notifier and the sync source, so the window and the icon it owns are
    // destroyed before the objects the icon refers to.
    QWidget window;
    auto *icon = new ConnectionStatusIcon(notifier, &sync, &window);
    EXPECT_EQ(icon->banner().tag, "📡");
    EXPECT_EQ(icon->badgeText(), "");
    // The count in second place is 0 and the one in last place is 2, yet the icon shows 2 waiting:
    // failed entries are counted too.
    emit sync.statusChanged(SyncProgress{SyncStatus::idle, 0, std::nullopt, {}, 2});
    EXPECT_EQ(icon->waitingCount(), 2);
    EXPECT_EQ(icon->toolTip(), "İnternet yoxdur — 2 əməliyyat gözləyir");

    // The sheet is drawn inside the window that holds the icon, not as a window of its own.
    QPointer<AppDialog> sheet = icon->openDetails();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_EQ(sheet->findChild<QLabel *>("title")->text(), "İnternet yoxdur");
    EXPECT_EQ(sheet->findChild<QLabel *>("lastSyncValue")->text(), "Hələ yox");
    EXPECT_NE(sheet->findChild<QLabel *>("tip"), nullptr);

    // Recheck: the icon follows the new state, the open sheet does not.
    backend.onJson("GET", "/api/v1/health/live", 200, QJsonObject{});
    // The network and the health answer are both in place before the click, because the recheck
    // needs both to arrive at online.
    monitor.kinds = {QStringLiteral("wifi")};
    sheet->findChild<QPushButton *>("recheck")->click();
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return notifier.state() == ConnectionStatus::online; }, 2000));
    // Orange and not green, as the 2 entries still wait although the server answers.
    EXPECT_EQ(icon->banner().tag, "🟠");
    EXPECT_EQ(sheet->findChild<QLabel *>("title")->text(), "İnternet yoxdur");

    sheet->findChild<QPushButton *>("syncNow")->click();
    // The sheet closes itself and is destroyed, which the guarded pointer shows by turning null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));
    EXPECT_EQ(sync.runs, 1);
}

// Changes the settings of the whole program and returns once the update is complete, so a view's
// text can be compared right after the call.
void setLanguage(const char *code)
{
    useInMemorySecureStore();
    SettingsService &settings = TerminalServices::current().settings();
    QCoro::waitFor(
            settings.update(settings.state().copyWith({.locale = QString::fromLatin1(code)})));
}

TEST(FriendlyErrorViewTest, FollowsTheLanguageAndOffersRetry)
{
    initTexts();
    int retries = 0;
    const ApiException failure(ApiErrorKind::connectionError, "down", "GET", QUrl());
    setLanguage("en");
    FriendlyErrorView view(failure, [&] { ++retries; });
    EXPECT_EQ(view.findChild<QLabel *>("title")->text(), "No internet connection");
    view.findChild<QPushButton *>("retry")->click();
    EXPECT_EQ(retries, 1);
    setLanguage("ru");
    EXPECT_EQ(view.findChild<QLabel *>("title")->text(), "Нет подключения к интернету");
    setLanguage("az");

    const ApiException notFound(ApiErrorKind::badResponse, "", "GET", QUrl(), 404, QJsonObject{});
    FriendlyErrorView noRetry(notFound);
    // The view is never shown, so isVisible() would be false in any case. isHidden() tells that
    // the button itself was hidden for want of a retry callback.
    EXPECT_TRUE(noRetry.findChild<QPushButton *>("retry")->isHidden());
}

} // namespace
