#include "core/app/TerminalServices.h"
#include "core/auth/AuthService.h"
#include "core/database/AppDatabase.h"
#include "core/router/AppRouter.h"
#include "core/sync/SyncService.h"
#include "features/pos/catalog/ComboChecklist.h"
#include "features/pos/catalog/ComboEditScreen.h"
#include "ui/kit/AppDialog.h"

#include "ChildTempFolder.h"
#include "DemoBackendProcess.h"
#include "TaskWait.h"
#include "fixtures/DemoTerminalRun.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

// A manager opens the combos list through the router, makes a group and in it
// a combo of two seeded products at 10.00, all through the widgets: the store
// has it at once and the demo back end holds it with its components; a second
// terminal has it after its pull, in the group it was given to there (the
// synced default).
//
// The terminal's services learn the server address once per process, so each
// terminal is a run of this program pointed at the back end this test started.
namespace {

const char *const kComboTerminalVariable = "VELMORA_COMBO_E2E_TERMINAL";
constexpr int kComboWaitMs = 30000;
const QString kComboGroup = QStringLiteral("Gündüz menyusu");
const QString kComboName = QStringLiteral("Gündüz seti");

QByteArray runComboTerminal(const DemoBackendProcess &demo, const QString &role)
{
    const ChildTempFolder temp;
    QProcess terminal;
    QProcessEnvironment env = temp.environment();
    env.insert(QStringLiteral("VELMORA_SERVER_URL"), demo.baseUrl());
    env.insert(QLatin1String(kComboTerminalVariable), role);
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=ComboTerminal.*")});
    if (!terminal.waitForStarted(10000))
        return "not started: " + terminal.errorString().toUtf8();
    if (!terminal.waitForFinished(150000)) {
        terminal.kill();
        terminal.waitForFinished(5000);
        return "did not finish:\n" + terminal.readAll();
    }
    const QByteArray output = terminal.readAll();
    if (terminal.exitStatus() != QProcess::NormalExit || terminal.exitCode() != 0
        || !output.contains("[  PASSED  ] 1 test") || output.contains("[  SKIPPED ]"))
        return "failed:\n" + output;
    return {};
}

TEST(ComboWidgetsE2E, AManagersComboReachesTheServerAndASecondTerminal)
{
    DemoBackendProcess demo;
    ASSERT_TRUE(demo.isRunning()) << demo.output().toStdString();
    ASSERT_EQ(runComboTerminal(demo, "first").toStdString(), "");

    const QString token = demo.signIn(QStringLiteral("2222"));
    const QJsonArray products = demo.request("GET", QStringLiteral("/sync/pull"), {}, token)
                                        .body[QStringLiteral("data")][QStringLiteral("products")]
                                        .toArray();
    QJsonArray named;
    for (const QJsonValue &p : products)
        if (p[QStringLiteral("name")].toString() == kComboName)
            named.append(p);
    ASSERT_EQ(named.size(), 1);
    const QJsonObject combo = named.first().toObject();
    EXPECT_TRUE(combo.value("isCombo").toBool());
    EXPECT_EQ(combo.value("price").toVariant().toDouble(), 10.0);
    EXPECT_EQ(combo.value("comboComponents").toArray(),
              (QJsonArray{QJsonObject{{"productId", "prd_omelette"}, {"quantity", 1}},
                          QJsonObject{{"productId", "prd_tea"}, {"quantity", 1}}}));

    ASSERT_EQ(runComboTerminal(demo, "second").toStdString(), "");
}

// --- each terminal's part, run by the test above ------------------------------

void press(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

template<class W = QWidget>
W *onScreen(const QString &name)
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
            kComboWaitMs);
    return found;
}

std::optional<ComboEntity> storedComboNamed(AppDatabase &db)
{
    return QCoro::waitFor(db.combos().getSingleOrNull(db.combos().col("name").eq(kComboName)));
}

TEST(ComboTerminal, ManagerMakesACombo)
{
    if (!qEnvironmentVariableIsSet(kComboTerminalVariable))
        GTEST_SKIP() << "runs only inside the terminal runs started by ComboWidgetsE2E";
    const bool first = qEnvironmentVariable(kComboTerminalVariable) == QLatin1String("first");

    TerminalServices &services = TerminalServices::current();
    AuthService &auth = services.authService();
    std::unique_ptr<demorun::DemoTerminal> terminal;
    ASSERT_NO_FATAL_FAILURE(demorun::openDemoTerminal(services, terminal));
    AppRouter &router = AppRouter::instance();
    ASSERT_NO_FATAL_FAILURE(
            demorun::typePinOnKeypad(auth, demorun::kManagerPin, QStringLiteral("MANAGER")));
    AppDatabase &db = services.database();
    QCoro::waitFor(services.sync().pullMasterData());

    if (!first) {
        std::optional<ComboEntity> arrived = storedComboNamed(db);
        ASSERT_TRUE(arrived) << "the second terminal does not have the combo";
        EXPECT_EQ(arrived->price(), 10.0);
        EXPECT_EQ(arrived->categoryId(), QStringLiteral("tnt_demo_0001-default-combo"));
        QCoro::waitFor(auth.logout(false));
        return;
    }

    router.go(QStringLiteral("/pos"));
    router.push(QStringLiteral("/catalog/combos"));
    press(onScreen(QStringLiteral("combosListNewCategory")));
    onScreen<QLineEdit>(QStringLiteral("comboCategoryName"))->setText(kComboGroup);
    press(onScreen(QStringLiteral("comboCategoryEditSave")));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return QCoro::waitFor(db.comboCategories().count(
                               db.comboCategories().col("name").eq(kComboGroup)))
                        == 1;
            },
            kComboWaitMs));

    press(onScreen(QStringLiteral("combosListNewCombo")));
    auto *screen = onScreen<ComboEditScreen>(QStringLiteral("comboEdit"));
    ASSERT_NE(screen, nullptr);
    auto *group = onScreen<QComboBox>(QStringLiteral("comboEditCategory"));
    ASSERT_NE(group, nullptr);
    const int index = group->findText(kComboGroup);
    ASSERT_GE(index, 0);
    group->setCurrentIndex(index);
    emit group->activated(index);
    onScreen<QLineEdit>(QStringLiteral("comboEditName"))->setText(kComboName);
    onScreen<QLineEdit>(QStringLiteral("comboEditPrice"))->setText(QStringLiteral("10,00"));
    for (const QString &product : {QStringLiteral("prd_omelette"), QStringLiteral("prd_tea")}) {
        QListView *list = screen->productList();
        const QModelIndex row = screen->checklist()->index(screen->checklist()->rowOf(product));
        ASSERT_TRUE(row.isValid()) << product.toStdString();
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    }
    press(onScreen(QStringLiteral("comboEditSave")));
    std::optional<ComboEntity> made;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (made = storedComboNamed(db)).has_value(); },
                                kComboWaitMs));
    EXPECT_EQ(made->price(), 10.0);
    // Sent in the background: the waiting write is gone once the server took it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.sync().pendingWrites().isEmpty(); },
                                kComboWaitMs));
    QCoro::waitFor(auth.logout(false));
}

} // namespace
