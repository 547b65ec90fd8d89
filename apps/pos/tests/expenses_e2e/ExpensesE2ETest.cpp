#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/i18n/TranslationsProvider.h"
#include "core/realtime/NotificationNotifier.h"
#include "core/router/AppRouter.h"
#include "features/app/FeatureModules.h"
#include "features/app/ProgramNeighbours.h"
#include "features/app/VelmoraApp.h"
#include "features/dashboard/ModuleCard.h"
#include "features/module/FeatureRegistry.h"
#include "i18n/keys/dashboard.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/DataLabel.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

// The owner records an expense on the terminal's screens against the demo
// back end, reached from the launcher: a first category, "12,50" in cash from
// the till. The answers of the first two sends are lost (the network layer
// sends a POST whose connection closed unanswered once more by itself), so
// the form says the save failed and the owner presses Save again. The back
// end must hold the expense once, to the qəpik, dated when it was recorded.
//
// Both processes run in Asia/Baku. The terminal's services learn the server
// address once per process, so the terminal runs in a second run of this
// program pointed at the back end this test started; the back end is then
// checked from here, independently of the terminal's own code.
namespace {

const char *const kExpensesSessionVariable = "VELMORA_EXPENSES_E2E_SESSION";
constexpr int kExpensesWaitMs = 30000;

TEST(ExpensesE2E, AnExpenseFromTheLauncherIsRecordedOnceThoughItsAnswersWereLost)
{
    DemoBackendProcess demo({{QStringLiteral("TZ"), QStringLiteral("Asia/Baku")}});
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    const QDateTime started = QDateTime::currentDateTimeUtc();

    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Baku"));
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kExpensesSessionVariable), QStringLiteral("1"));
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ExpensesSession.*")});
    ASSERT_TRUE(terminal.waitForStarted(10000)) << terminal.errorString().toStdString();
    if (!terminal.waitForFinished(150000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        FAIL() << "the terminal's run did not finish:\n" << terminal.readAll().toStdString();
    }
    const QByteArray output = terminal.readAll();
    ASSERT_EQ(terminal.exitStatus(), QProcess::NormalExit) << output.toStdString();
    ASSERT_EQ(terminal.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test") && !output.contains("[  SKIPPED ]"))
            << output.toStdString();
    // The back end's log comes through a pipe: read until it has said so.
    EXPECT_TRUE(QTest::qWaitFor(
            [&] { return demo.output().count("/expenses 201, answer dropped") == 2; }, 10000))
            << demo.output().toStdString();

    // One expense of 1250 qəpik, by the owner, dated while the terminal ran.
    const QDateTime ended = QDateTime::currentDateTimeUtc();
    const QString owner = demo.signIn(QStringLiteral("1111"));
    const DemoBackendProcess::Reply listed =
            demo.request("GET",
                         QStringLiteral("/expenses?from=%1&to=%2")
                                 .arg(started.addDays(-1).toString(Qt::ISODateWithMs),
                                      ended.addDays(1).toString(Qt::ISODateWithMs)),
                         {}, owner);
    ASSERT_EQ(listed.status, 200) << QJsonDocument(listed.body.toObject()).toJson().toStdString();
    const QJsonArray expenses = listed.body.toObject().value(QStringLiteral("data")).toArray();
    ASSERT_EQ(expenses.size(), 1) << QJsonDocument(expenses).toJson().toStdString();
    const QJsonObject expense = expenses.first().toObject();
    EXPECT_EQ(std::llround(expense.value(QStringLiteral("amount")).toDouble() * 100), 1250);
    EXPECT_EQ(expense.value(QStringLiteral("category"))
                      .toObject()
                      .value(QStringLiteral("name"))
                      .toString(),
              QStringLiteral("Bazarlıq"));
    EXPECT_EQ(expense.value(QStringLiteral("paymentMethod")).toString(), QStringLiteral("CASH"));
    EXPECT_TRUE(expense.value(QStringLiteral("affectsCash")).toBool());
    EXPECT_FALSE(expense.value(QStringLiteral("createdByName")).toString().isEmpty());
    // The terminal sent its wall clock without a zone; read on the restaurant's
    // clock it is the moment the form opened, not hours off.
    const QDateTime at = QDateTime::fromString(
            expense.value(QStringLiteral("expenseDate")).toString(), Qt::ISODateWithMs);
    EXPECT_GE(at, started.addSecs(-1)) << at.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(at, ended) << at.toString(Qt::ISODateWithMs).toStdString();
}

// --- the terminal's part, run by the test above -------------------------------

void expensesTap(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The visible widget of that name, once it is shown and no dialog is moving.
template<class W = QWidget>
W *expensesShown(const QString &name)
{
    W *found = nullptr;
    (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets()) {
                    if (auto *d = qobject_cast<AppDialog *>(w)) {
                        auto *fade = d->findChild<QVariantAnimation *>();
                        if (d->isVisible() && fade && fade->state() == QAbstractAnimation::Running)
                            return false;
                    }
                }
                for (QWidget *w : QApplication::allWidgets())
                    if (w->objectName() == name && w->isVisible())
                        if ((found = qobject_cast<W *>(w)))
                            return true;
                return false;
            },
            kExpensesWaitMs);
    return found;
}

ModuleCard *expensesLauncherCard(const QString &title)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *card = qobject_cast<ModuleCard *>(w); card && card->isVisible())
            if (card->module().title == title)
                return card;
    return nullptr;
}

// Asks the back end's control channel to drop the answer of the next request to `path`.
bool dropNextAnswer(const QString &path)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(qEnvironmentVariable("VELMORA_SERVER_URL")
                                 + QStringLiteral("/control/drop-next-answer")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = network.post(
            request, QJsonDocument(QJsonObject{{QStringLiteral("path"), path}}).toJson());
    const bool answered = QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000);
    const bool ok =
            answered && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    return ok;
}

TEST(ExpensesSession, OwnerRecordsAnExpenseWhoseAnswersAreLost)
{
    if (!qEnvironmentVariableIsSet(kExpensesSessionVariable))
        GTEST_SKIP() << "runs only inside the terminal run started by ExpensesE2E";

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    ASSERT_TRUE(QCoro::waitFor(auth.checkBrand(QStringLiteral("velmora-demo"))));
    ASSERT_TRUE(QCoro::waitFor(auth.loginWithEmail(QStringLiteral("owner@velmora-demo.test"),
                                                   QStringLiteral("demo1234"))));

    // The program's frame: its modules, its neighbours and its root.
    ProgramNeighbours neighbours({.auth = auth,
                                  .sync = services.sync(),
                                  .socket = services.posSocket(),
                                  .printJobs = services.printJobs(),
                                  .lowStock = services.lowStock(),
                                  .notifications = [&services] {
                                      return static_cast<QObject *>(&services.notifications());
                                  }});
    FeatureRegistry features;
    features.install(featureModules());
    AppRouter &router = AppRouter::instance();
    router.go(QStringLiteral("/login"));
    VelmoraApp root(router);
    root.resize(1366, 768);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    // The owner signs in by PIN and opens the expenses from the launcher.
    for (QChar digit : QStringLiteral("1111"))
        expensesTap(expensesShown(QStringLiteral("digit") + digit));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return auth.state().isSignedIn()
                        && auth.state().normalizedRole() == QLatin1String("OWNER");
            },
            kExpensesWaitMs));
    router.go(QStringLiteral("/dashboard"));
    ModuleCard *card = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (card = expensesLauncherCard(t(tr::dashboardExpensesTitle))); },
            kExpensesWaitMs));
    expensesTap(card);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() == QLatin1String("/expenses"); },
                                kExpensesWaitMs));
    ASSERT_NE(expensesShown(QStringLiteral("expensesEmpty")), nullptr);

    // No category yet: the new expense begins with one.
    expensesTap(expensesShown(QStringLiteral("expensesAdd")));
    auto *name = expensesShown<QLineEdit>(QStringLiteral("categoryName"));
    ASSERT_NE(name, nullptr);
    name->insert(QStringLiteral("Bazarlıq"));
    expensesTap(expensesShown(QStringLiteral("categoryCreate")));
    auto *amount = expensesShown<QLineEdit>(QStringLiteral("expenseAmount"));
    ASSERT_NE(amount, nullptr);
    QTest::keyClicks(amount, QStringLiteral("12,50"));

    ASSERT_TRUE(dropNextAnswer(QStringLiteral("/expenses")));
    ASSERT_TRUE(dropNextAnswer(QStringLiteral("/expenses")));
    expensesTap(expensesShown(QStringLiteral("expenseSave")));
    auto *message = expensesShown<DataLabel>(QStringLiteral("expenseMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Xəta: ")))
            << message->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                QWidget *save = expensesShown(QStringLiteral("expenseSave"));
                return save && save->isEnabled();
            },
            kExpensesWaitMs));
    expensesTap(expensesShown(QStringLiteral("expenseSave")));

    // The form closes and the list shows the one expense.
    ASSERT_TRUE(QTest::qWaitFor(
            [] {
                auto *title = expensesShown<DataLabel>(QStringLiteral("expenseTitle"));
                return title && title->text() == QStringLiteral("Bazarlıq · 12.50 ₼");
            },
            kExpensesWaitMs));
    ASSERT_NE(expensesShown(QStringLiteral("expenseTitle")), nullptr);
    int cards = 0;
    for (QWidget *w : QApplication::allWidgets())
        cards += w->objectName() == QLatin1String("expenseCard") && w->isVisible();
    EXPECT_EQ(cards, 1);
}

} // namespace
