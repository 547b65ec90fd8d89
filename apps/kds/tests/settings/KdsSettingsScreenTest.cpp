/*
 * Drives the settings screen the way a user would and compares three things: the labels shown, the
 * values in the preference store, and the floating message that follows a save. The table test
 * writes stored values, opens a fresh screen, acts on it, then checks both the screen and the
 * store. The other tests cover the message after a good save and after one the disk refuses. The
 * key, default and label lists are matched by position, and that position is also the index of the
 * drop-down on the screen.
 */
#include "platform/storage/PreferenceStore.h"
#include "ui/settings/KdsSettingsScreen.h"
#include "ui/theme/KdsTheme.h"
#include "uikit/ThemeApplication.h"
#include "ui/widgets/FloatingMessage.h"

#include "TempHome.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora::platform;
using namespace velmora::uikit;

using velmora::kds::KdsSettingsScreen;

namespace {

// The order matters: entry i belongs with kDefaults[i], kDefaultLabels[i] and selects()[i]. Adding
// or moving a key means changing all of these together, along with the indexes written out in the
// cases below.
const QStringList kChoiceKeys{"kds.language",
                              "kds.abort_sound",
                              "kds.notification_sound",
                              "kds.order_receiving",
                              "kds.new_orders_position",
                              "kds.order_mgmt_method",
                              "kds.notification_display"};
// Stored values, not shown texts. For example, index 2 stores "bell_alert" while the screen shows
// "Zəng siqnalı".
const QStringList kDefaults{"az",   "back_notification", "bell_alert", "manual", "right",
                            "bulk", "auto_close"};
const QStringList kDefaultLabels{"Azərbaycan dili",
                                 "Standart bildirim",
                                 "Zəng siqnalı",
                                 "Əl ilə",
                                 "Sağda",
                                 "Toplu",
                                 "Bir neçə saniyə sonra bağlanır"};

class KdsSettingsScreenTest : public TempHomeTest
{
protected:
    void TearDown() override
    {
        // Deletes the screen as a child of the window while the temporary home still exists.
        window.reset();
        TempHomeTest::TearDown();
    }
    // Builds a new window and screen, replacing an earlier one. The screen is a child of the
    // window, so the returned reference and the screen pointer are good only until window is reset
    // or open() is called again.
    KdsSettingsScreen &open()
    {
        window = std::make_unique<QWidget>();
        window->resize(1366, 800);
        screen = new KdsSettingsScreen({.back = [this] { ++backs; }}, window.get());
        screen->resize(1366, 800);
        applyThemeTo(velmora::kds::AppTheme::dark(), window.get());
        window->show();
        return *screen;
    }
    QStringList shownLabels() const
    {
        QStringList labels;
        for (const velmora::kds::Select *select : screen->selects())
            labels.append(select->currentText());
        return labels;
    }
    // Reads the store directly, not through the screen. A key with no stored text is left out of
    // the map, so looking it up later gives a null QString.
    static QMap<QString, QString> storedNow()
    {
        QMap<QString, QString> values;
        for (const QString &key : QStringList{"kds.kit_name"} + kChoiceKeys)
            if (const auto text = PreferenceStore::text(key))
                values.insert(key, *text);
        return values;
    }

    std::unique_ptr<QWidget> window;
    KdsSettingsScreen *screen = nullptr;
    int backs = 0;
};

TEST_F(KdsSettingsScreenTest, StoredShownAndSaved)
{
    // The kitchen name is a free text with no drop-down, so it is added by hand beside the seven
    // choices.
    QMap<QString, QString> allDefaults{{"kds.kit_name", "Mətbəx"}};
    for (qsizetype i = 0; i < kChoiceKeys.size(); ++i)
        allDefaults.insert(kChoiceKeys[i], kDefaults[i]);

    struct Case
    {
        const char *name;
        QMap<QString, QString> stored; // before the screen opens
        std::function<void(KdsSettingsScreen &)> act;
        QString shownName;
        QStringList shownLabels;
        // Only the keys listed here are compared, so a case can ignore whatever else a save
        // writes.
        QMap<QString, QString> storedAfter; // the keys checked afterwards
    };
    const Case cases[] = {
            {"an empty store shows the defaults and saves them",
             {},
             [](KdsSettingsScreen &s) { s.saveButton()->click(); },
             "Mətbəx",
             kDefaultLabels,
             allDefaults},
            {"a name typed with spaces is stored trimmed",
             {},
             [](KdsSettingsScreen &s) {
                 // Saving trims what goes into the store but leaves the field as typed: the store
                 // gets "Bar" while the screen still shows "  Bar  ".
                 s.kitchenName()->setText("  Bar  ");
                 s.saveButton()->click();
             },
             "  Bar  ",
             kDefaultLabels,
             {{"kds.kit_name", "Bar"}}},
            {"back without saving keeps what was stored",
             {{"kds.kit_name", "Qənnadı"}, {"kds.language", "ru"}},
             [](KdsSettingsScreen &s) {
                 s.kitchenName()->setText("Bar");
                 s.selects()[0]->setCurrentIndex(3);
                 // In a Qt combo box, activated reports a user's pick and is not sent by
                 // setCurrentIndex, so the test raises it by hand to stand for a real choice.
                 emit s.selects()[0]->activated(3);
                 // The edits stay visible on the screen, yet the store must still hold "Qənnadı"
                 // and "ru". The empty entry for kds.abort_sound checks that leaving this way did
                 // not write a default either, since a missing key reads back as a null string,
                 // equal to that entry.
                 qobject_cast<QToolButton *>(s.backButton())->click();
             },
             "Bar",
             QStringList{"Türkçe"} + kDefaultLabels.mid(1),
             {{"kds.kit_name", "Qənnadı"}, {"kds.language", "ru"}, {"kds.abort_sound", {}}}},
            {"an unknown stored value shows the first choice and is kept",
             {{"kds.notification_sound", "siren"}, {"kds.order_receiving", "auto"}},
             [](KdsSettingsScreen &s) { s.saveButton()->click(); },
             "Mətbəx",
             QStringList{kDefaultLabels[0], kDefaultLabels[1], "Zəng siqnalı", "Avtomatik"}
                     + kDefaultLabels.mid(4),
             {{"kds.notification_sound", "siren"}, {"kds.order_receiving", "auto"}}},
            {"a picked entry is what is saved",
             {{"kds.notification_sound", "siren"}},
             [](KdsSettingsScreen &s) {
                 // Once an entry is picked, the unknown "siren" may be replaced. Index 2 of the
                 // third drop-down is "Ding", stored as "ding". Without a pick, as in the case
                 // before, saving leaves "siren" alone even though the first choice is what the
                 // screen shows.
                 s.selects()[2]->setCurrentIndex(2);
                 emit s.selects()[2]->activated(2);
                 s.saveButton()->click();
             },
             "Mətbəx",
             QStringList{kDefaultLabels[0], kDefaultLabels[1], "Ding"} + kDefaultLabels.mid(3),
             {{"kds.notification_sound", "ding"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one temporary home, so values left by the previous case have to go
        // before this one's are written.
        QSettings().clear();
        // Must come before open(), because the cases check what a screen shows when it starts with
        // these values.
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            ASSERT_TRUE(PreferenceStore::write(it.key(), it.value()));
        KdsSettingsScreen &s = open();
        c.act(s);
        EXPECT_EQ(s.kitchenName()->text(), c.shownName);
        EXPECT_EQ(shownLabels(), c.shownLabels);
        const QMap<QString, QString> after = storedNow();
        for (auto it = c.storedAfter.cbegin(); it != c.storedAfter.cend(); ++it)
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        window.reset();
    }
}

TEST_F(KdsSettingsScreenTest, SavingSaysSoAndRenders)
{
    const QString folder = testOutputDir() + QStringLiteral("/kds-settings");
    ASSERT_TRUE(QDir().mkpath(folder));
    KdsSettingsScreen &s = open();
    EXPECT_TRUE(window->grab().save(folder + "/settings-1366x800.png"));
    s.saveButton()->click();
    // Asserted before the pointer is used below, so a missing message ends the test instead of
    // crashing it.
    ASSERT_NE(velmora::kds::FloatingMessage::current(), nullptr);
    EXPECT_EQ(velmora::kds::FloatingMessage::current()->text(), "Tənzimləmələr yadda saxlanıldı");
    EXPECT_EQ(velmora::kds::FloatingMessage::current()->ground(),
              velmora::kds::AppTheme::secondary());
    // The button has to be usable again after a save, so a second save is possible without
    // reopening the screen.
    EXPECT_TRUE(s.saveButton()->isEnabled());
}

// A store that refuses the write is said so, never reported as saved.
TEST_F(KdsSettingsScreenTest, ARefusedSaveSaysItFailed)
{
    KdsSettingsScreen &s = open();
    // Writing one value makes sure the settings file exists. QFile::remove returns false for a
    // missing file, which would stop the test two steps later.
    ASSERT_TRUE(PreferenceStore::write(QStringLiteral("kds.kit_name"), QStringLiteral("Mətbəx")));
    // A folder where the settings file was: nothing can be written there.
    const QString path = QSettings().fileName();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    s.saveButton()->click();
    ASSERT_NE(velmora::kds::FloatingMessage::current(), nullptr);
    EXPECT_NE(velmora::kds::FloatingMessage::current()->text(), "Tənzimləmələr yadda saxlanıldı");
    // Matches one word rather than the full sentence, so the rest of the failure text can change
    // without breaking the test. The check above rules out the success text.
    EXPECT_TRUE(velmora::kds::FloatingMessage::current()->text().contains("saxlanılmadı"));
    EXPECT_EQ(velmora::kds::FloatingMessage::current()->ground(), velmora::kds::AppTheme::error());
    EXPECT_TRUE(s.saveButton()->isEnabled());
    // Frees the path again so that later use of the settings is not blocked by the directory.
    ASSERT_TRUE(QDir(path).removeRecursively());
}

} // namespace
