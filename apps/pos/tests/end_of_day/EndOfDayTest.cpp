// The end-of-day hour: how the back end's answer is read, and the dialog that
// steps and stores it.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "fixtures/DialogOnScreen.h"

#include "platform/api/ApiClient.h"
#include "core/settings/EndOfDayHour.h"
#include "platform/storage/AppSecureStorage.h"
#include "features/settings/EodCleanupDialog.h"
#include "uikit/AppDialog.h"
#include "uikit/DataLabel.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Checks how the back end's end-of-day answer becomes an hour, and how the settings dialog loads,
// steps and saves that hour. The reading is tested on plain JSON values. The dialog tests open the
// real dialog over a window, click its buttons and compare the label shown and the requests
// recorded by a fake back end. Loading and saving run in the background, so a test waits for the
// dialog's loading or saving state to end before it looks at the result.
const QString kEod = QStringLiteral("/api/v1/tenants/me/eod");

TEST(EndOfDayHourTest, TheAnswerIsReadAsTheBackEndMayGiveIt)
{
    struct Case
    {
        const char *name;
        QJsonValue reply;
        int hour; // -1: unreadable
    };
    // Numbers are brought into the day: 30 becomes 23, -3 becomes 0 and 7.9 becomes 7. An absent
    // or null hour gives the default of 5, but a text, even "7", is unreadable. An empty "data"
    // object is passed over in favour of the outer one, which is why that row gives 9.
    const QList<Case> cases = {
            {"plain", QJsonObject{{"hour", 7}}, 7},
            {"under data", QJsonObject{{"data", QJsonObject{{"hour", 7}}}}, 7},
            {"empty data", QJsonObject{{"data", QJsonObject{}}, {"hour", 9}}, 9},
            {"above the day", QJsonObject{{"hour", 30}}, 23},
            {"below the day", QJsonObject{{"hour", -3}}, 0},
            {"a fraction", QJsonObject{{"hour", 7.9}}, 7},
            {"absent", QJsonObject{}, 5},
            {"null", QJsonObject{{"hour", QJsonValue::Null}}, 5},
            {"text", QJsonObject{{"hour", "7"}}, -1},
            {"not an object", QJsonArray{7}, -1},
            {"data not an object", QJsonObject{{"data", 7}}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hour < 0)
            EXPECT_ANY_THROW(EndOfDayHour::hourOf(c.reply));
        else
            EXPECT_EQ(EndOfDayHour::hourOf(c.reply), c.hour);
    }
    EXPECT_EQ(EndOfDayHour::label(5), QStringLiteral("05:00"));
    EXPECT_EQ(EndOfDayHour::label(23), QStringLiteral("23:00"));
    // Stepping wraps around midnight in both directions.
    EXPECT_EQ(EndOfDayHour::next(23), 0);
    EXPECT_EQ(EndOfDayHour::previous(0), 23);
}

class EodCleanupDialogTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        useInMemorySecureStore();
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        endOfDay = std::make_unique<EndOfDayHour>(*api);
        applyThemeToApplication(AppTheme::current());
        window.resize(1366, 768);
        window.show();
    }
    // Takes things down in order of use: the dialog works with endOfDay, which in turn was built
    // on the client. The short wait runs the event loop so that the closing can finish before
    // either is released.
    void TearDown() override
    {
        if (dialog)
            dialog->closeWith(std::nullopt);
        QTest::qWait(10);
        endOfDay.reset();
        api.reset();
        TempHomeTest::TearDown();
    }

    // Returns null when no such dialog appears or its content is of another type, so callers
    // assert on the result first. The dialog is also remembered for the teardown.
    EodCleanupDialog *open()
    {
        EodCleanupDialog::show(&window, *endOfDay);
        dialog = dialogOnScreen(3000, QStringLiteral("eodCleanupDialog"));
        return dialog ? qobject_cast<EodCleanupDialog *>(dialog->content()) : nullptr;
    }
    QString shownHour(EodCleanupDialog *content)
    {
        return content->findChild<DataLabel *>(QStringLiteral("eodHour"))->text();
    }
    // The enabled check is needed because a click on a disabled button has no effect and would
    // show up later as a puzzling failure. A failed ASSERT leaves this helper, not the test that
    // called it.
    void press(EodCleanupDialog *content, const char *name)
    {
        auto *button = content->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    FakeBackend backend;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<EndOfDayHour> endOfDay;
    QWidget window;
    // Turns null by itself when the dialog is deleted, so a test can ask whether it is gone.
    QPointer<AppDialog> dialog;
};

TEST_F(EodCleanupDialogTest, AFailedLoadStartsAtFiveAndTheSteppedHourIsStored)
{
    backend.onJson("GET", kEod, 500, QJsonObject{{"message", "down"}});
    backend.onJson("PATCH", kEod, 200, QJsonObject{{"data", QJsonObject{{"hour", 4}}}});
    EodCleanupDialog *content = open();
    ASSERT_TRUE(content);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content->loading(); }, 5000));
    EXPECT_EQ(shownHour(content), QStringLiteral("05:00"));
    EXPECT_EQ(TopToast::current(), nullptr) << "a failed load shows no message";
    // Saving the picture fails if its directory does not exist.
    QDir().mkpath(testOutputPath(QStringLiteral("end_of_day")));
    EXPECT_TRUE(window.grab().save(testOutputPath(QStringLiteral("end_of_day/dialog.png"))));
    press(content, "eodMinus");
    EXPECT_EQ(shownHour(content), QStringLiteral("04:00"));
    EXPECT_EQ(backend.countOf("PATCH", kEod), 0) << "nothing is sent before saving";
    press(content, "eodSave");
    // A closed dialog may be hidden or already deleted, and both count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !dialog->isVisible(); }, 5000));
    ASSERT_EQ(backend.countOf("PATCH", kEod), 1);
    // The last request to this path is the save, sent after the load.
    EXPECT_EQ(backend.requestsTo(kEod).last().json(), (QJsonObject{{"hour", 4}}));
}

TEST_F(EodCleanupDialogTest, ARefusedSaveKeepsTheDialogOpenToTryAgain)
{
    backend.onJson("GET", kEod, 200, QJsonObject{{"data", QJsonObject{{"hour", 23}}}});
    backend.onJson("PATCH", kEod, 403, QJsonObject{{"message", "Forbidden"}});
    EodCleanupDialog *content = open();
    ASSERT_TRUE(content);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content->loading(); }, 5000));
    EXPECT_EQ(shownHour(content), QStringLiteral("23:00"));
    // Steps from 23 over midnight, so the hour to be saved is 0, which must be sent as a real
    // value and not be taken for a missing one.
    press(content, "eodPlus");
    EXPECT_EQ(shownHour(content), QStringLiteral("00:00"));
    press(content, "eodSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content->saving(); }, 5000));
    EXPECT_TRUE(dialog && dialog->isVisible());
    // The button has to be usable again after the refusal, or the user could not repeat the save.
    EXPECT_TRUE(content->findChild<QPushButton *>(QStringLiteral("eodSave"))->isEnabled());
    ASSERT_TRUE(TopToast::current());
    EXPECT_EQ(backend.requestsTo(kEod).last().json(), (QJsonObject{{"hour", 0}}));
}

} // namespace
