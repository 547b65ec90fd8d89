// The staff list and the staff edit dialog driven like a user: counts,
// initials, the filter and the card badges; the dialog's checks before
// sending, the role switch, the banners, a card linked and unlinked through
// the USB reader, and that a typed PIN or password reaches no log.
#include "fixtures/DialogOnScreen.h"

#include "platform/api/ApiClient.h"
#include "core/app/FeatureServices.h"
#include "core/app/TerminalServices.h"
#include "core/auth/StaffCredentialsCache.h"
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "core/hardware/nfc/UsbCardReaderService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "core/staff/StaffListNotifier.h"
#include "core/staff/StaffRepository.h"
#include "core/staff/StaffRole.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/InMemorySecureStore.h"
#include "platform/support/DiagnosticsLog.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "features/staff/StaffEditDialog.h"
#include "features/staff/StaffListScreen.h"
#include "features/staff/StaffModule.h"
#include "features/module/FeatureRegistry.h"
#include "platform/i18n/keys/mod.h"
#include "platform/i18n/keys/set.h"
#include "uikit/DataLabel.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "fixtures/CardSwipe.h"
#include "fixtures/TypeText.h"
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// Has to agree with the "/api/v1" that SetUp appends to the client's base URL, or the fake back
// end will not match the requests.
const QString kEmployeesApi = QStringLiteral("/api/v1/hr/employees");

// Carries no canAcceptPayment key; a case that needs the permission off sets it on the member
// itself.
QJsonObject memberJson(const QString &id, const QString &name, const QString &email,
                       const QString &role)
{
    return QJsonObject{{"id", id}, {"fullName", name}, {"email", email}, {"role", role}};
}

// Drives the real list screen and edit dialog through their widgets, found by object name. Clicks
// and typing go through the fixture's own repository to the fake back end, and a case reads the
// outcome from rows, banners, recorded requests or the card store. The terminal services add the
// settings and the USB card reader. What the edit dialog allows follows `writer`, which a case may
// change between dialogs.
class StaffScreensTest : public TempHomeTest
{
protected:
    // Fonts, theme and language are set before a screen or dialog is built. Then the client,
    // cache, repository and list holder are made in the order in which they need each other.
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        // Gives the terminal services a store in memory for their secrets.
        options.secureStore = std::make_unique<InMemorySecureStore>();
        services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = TerminalServices::current().settings();
        // Several cases compare English texts such as "Card linked (04A1B2C3)", so the language
        // must not depend on a default.
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("en")})));
        // A client of the fixture's own, so the requests of the screens go to the fake back end.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        cache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        // Takes the client by reference and the cache and the cards by pointer; TearDown has to
        // drop the repository before them.
        repository = std::make_unique<StaffRepository>(
                *api,
                StaffRepository::Neighbours{.writerRole = [this] { return writer; },
                                            .credentials = cache.get(),
                                            .cards = &cards});
        staffList = std::make_unique<StaffListNotifier>(*repository);
        // A fixed size keeps the layout, and the picture saved of it, the same from run to run.
        window.resize(1366, 768);
    }

    // Takes everything down from the outside in: dialogs, the screen, then what they read from.
    // The dialogs hold references to the repository and the cards, so these must not go first.
    void TearDown() override
    {
        // Closes with no answer whatever a case left open, including after a failed assertion in
        // the middle of one.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                d->closeWith(std::nullopt);
        (void)QTest::qWaitFor([] { return !anyDialogShown(); }, 5000);
        // Widgets given to deleteLater are destroyed here, while the objects they refer to still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Must happen here and not in the fixture's destructor: the window is this screen's parent
        // and is declared after it, so it would be destroyed first and delete the screen that the
        // pointer still owns.
        screen.reset();
        (void)QTest::qWaitFor(
                [] { return !TerminalServices::current().usbCardReader().isAttached(); }, 5000);
        (void)QTest::qWaitFor([this] { return !cache->isBusy(); }, 5000);
        // Each is reset before the one it was built on: holder, repository, cache, client, and the
        // terminal services last.
        staffList.reset();
        repository.reset();
        cache.reset();
        api.reset();
        services.reset();
        TempHomeTest::TearDown();
    }

    // The dialog gets references to the fixture's objects, so this can be called only after SetUp.
    // The role is again a callback, which is how a change of `writer` reaches the next dialog.
    StaffEditSources editSources()
    {
        return StaffEditSources{.repository = *repository,
                                .cards = cards,
                                .cardReader = TerminalServices::current().usbCardReader(),
                                .writerRole = [this] { return writer; }};
    }

    // Sets the answer for later reads and does not reload; a list already on the screen stays
    // until the next one.
    void serveList(const QJsonArray &members)
    {
        backend.onJson("GET", kEmployeesApi, 200, QJsonObject{{"data", members}});
    }

    // Waits for a full read of the list, so the rows can be checked on return. The two callbacks
    // just count, which is enough to show that the buttons reach them.
    StaffListScreen *openList()
    {
        // The screen has two owners, the pointer and its parent window. Deleting it through the
        // pointer takes it off the window, so the pointer has to go first.
        screen = std::make_unique<StaffListScreen>(
                StaffListSources{.staff = *staffList,
                                 .edit = editSources(),
                                 .openApps = [this](QWidget *) { ++appsOpened; },
                                 .back = [this] { ++backs; }},
                &window);
        screen->setGeometry(window.rect());
        window.show();
        screen->show();
        waitOrThrow(staffList->reload());
        // The card links are read once the screen opened.
        QTest::qWait(50);
        return screen.get();
    }

    // Looks through all widgets of the program; the visibility test leaves out dialogs that are
    // closed but not yet deleted.
    static bool anyDialogShown()
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<AppDialog *>(w); d && d->isVisible())
                return true;
        return false;
    }

    // The edit dialog over the window, as the list opens it, once the one
    // before has gone.
    StaffEditDialog *openDialog(std::optional<StaffMember> member)
    {
        // Without this wait the search below could find the former dialog, which has the same
        // name. Null means it did not go in time, which the callers assert on.
        if (!QTest::qWaitFor([] { return !anyDialogShown(); }, 5000))
            return nullptr;
        // Cleared for each dialog, so an answer from an earlier one cannot pass for this one's.
        answer.reset();
        answered = false;
        StaffEditDialog::show(&window, editSources(), std::move(member),
                              [this](std::optional<bool> value) {
                                  // Kept apart from the value because a dialog can also close with
                                  // nullopt, which would look the same as no answer yet.
                                  answered = true;
                                  answer = value;
                              });
        window.show();
        // The search finds the surrounding dialog; callers get its content, since the form's
        // fields and its saving() and role() are there.
        AppDialog *dialog = dialogOnScreen(3000, QStringLiteral("staffEditDialog"));
        return dialog ? qobject_cast<StaffEditDialog *>(dialog->content()) : nullptr;
    }

    // Accepts a null root and then gives null, so a missing parent shows up as a missing child.
    // The search goes through all levels below the root but does not test the root itself.
    template<typename T = QWidget>
    static T *in(QWidget *root, const QString &name)
    {
        return root ? root->findChild<T *>(name) : nullptr;
    }

    // Returns void because the ASSERT macros need it; a failure here ends the helper, not the
    // case. The enabled check gives a clear message, since a disabled button would simply ignore
    // the click.
    static void click(QWidget *root, const QString &name)
    {
        auto *button = in<QAbstractButton>(root, name);
        ASSERT_TRUE(button) << name.toStdString();
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Cases count on the field holding just this text afterwards: typing an empty text clears it.
    static void type(QWidget *root, const QString &field, const QString &text)
    {
        auto *edit = in<QLineEdit>(root, field);
        ASSERT_TRUE(edit) << field.toStdString();
        typeText(edit, text);
    }

    // A missing, a hidden and an empty banner all read as an empty text, so one check covers
    // "nothing is shown". The text sits in a child named after the banner: "staffEditError" holds
    // "staffEditErrorText".
    static QString bannerText(QWidget *dialog, const QString &name)
    {
        auto *banner = in<QWidget>(dialog, name);
        // isHidden asks about the banner's own state, so a parent that is not on the screen does
        // not count as a hidden banner.
        if (!banner || banner->isHidden())
            return {};
        auto *text = in<DataLabel>(banner, name + QStringLiteral("Text"));
        return text ? text->text() : QString();
    }

    // Saves a picture for people to look at. Nothing is compared; the test fails only if the
    // picture cannot be written.
    void render(QWidget *what, const QString &name)
    {
        QDir().mkpath(testOutputPath(QStringLiteral("staff_screens")));
        EXPECT_TRUE(what->grab().save(testOutputPath(QStringLiteral("staff_screens/") + name)));
    }

    // The ids of the rows in the order they are found. A folded list gives none, even though its
    // rows may still exist.
    QStringList rowIds() const
    {
        QStringList ids;
        auto *rows = in<QWidget>(screen.get(), QStringLiteral("staffRows"));
        if (!rows || rows->isHidden())
            return ids;
        // Other buttons may lie below the rows, so the name decides. The prefix "staffRow_" is
        // nine characters long, which is why mid(9) turns "staffRow_u-1" into "u-1".
        for (QAbstractButton *row : rows->findChildren<QAbstractButton *>())
            if (row->objectName().startsWith(QStringLiteral("staffRow_")))
                ids << row->objectName().mid(9);
        return ids;
    }

    FakeBackend backend;
    std::unique_ptr<TerminalServices> services;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> cache;
    // Held by value for the whole case, since the repository has its address and the dialogs have
    // a reference to it.
    NfcEnrollmentStore cards{programSecureStorage()};
    std::unique_ptr<StaffRepository> repository;
    std::unique_ptr<StaffListNotifier> staffList;
    std::unique_ptr<StaffListScreen> screen;
    QWidget window;
    QString writer = QStringLiteral("OWNER");
    int appsOpened = 0;
    int backs = 0;
    // Set when a dialog reports back with any value, nullopt included; a saved form is expected to
    // answer true.
    bool answered = false;
    std::optional<bool> answer;
};

// Follows one list of four members through the figures, the rows, the filter, the folding and the
// top bar. The later steps build on the state that the earlier ones leave.
TEST_F(StaffScreensTest, TheListCountsFiltersAndMarksLinkedCards)
{
    // Each member brings an edge case: u-2 has stray blanks and a capitalised e-mail, u-3 has one
    // word for a name and a role without a count chip, and u-4 has no name.
    serveList(QJsonArray{
            memberJson("u-1", "Aysel Məmmədova", "aysel@velmora.test", "CASHIER"),
            memberJson("u-2", "  alpha  beta   gamma ", "Kassa.Two@Velmora.test", "CASHIER"),
            memberJson("u-3", "Orxan", "owner@velmora.test", "OWNER"),
            memberJson("u-4", "", "nameless@velmora.test", "WAITER")});
    // Linked before the screen opens. The id is given in small letters and shows up in capitals in
    // the badge's tooltip below.
    waitOrThrow(
            cards.linkStaff(QStringLiteral("aa01"), QStringLiteral("u-1"), QStringLiteral("1234")));
    openList();
    ASSERT_TRUE(QTest::qWaitFor([this] { return rowIds().size() == 4; }, 5000));

    // The figures count the whole list; an owner counts in the total only.
    EXPECT_EQ(in<DataLabel>(screen.get(), "staffTotal")->text(), "4");
    // The chips add up to 3 (0 + 2 + 1 + 0 + 0) while the total says 4; the difference is the
    // owner, who has no chip.
    for (const auto &[role, count] : std::initializer_list<std::pair<const char *, int>>{
                 {"MANAGER", 0}, {"CASHIER", 2}, {"WAITER", 1}, {"KITCHEN", 0}, {"RECEPTION", 0}}) {
        SCOPED_TRACE(role);
        auto *chip = in<DataLabel>(screen.get(), QStringLiteral("staffCount_") + role);
        ASSERT_TRUE(chip);
        // Checks the end of the chip's text, as in " · 2", and leaves the role label in front of
        // it open.
        EXPECT_TRUE(chip->text().endsWith(QStringLiteral(" · ") + QString::number(count)))
                << chip->text().toStdString();
    }

    // Each row: initials, the name (a dash for none), the role pill, the card badge.
    struct Row
    {
        const char *id;
        const char *initials;
        const char *name;
        const char *roleLabel;
        bool card;
    };
    // The initials are the first letters of the first and the last word: "  alpha  beta   gamma "
    // gives "AG", one word gives one letter, no name gives "?". The name itself is shown with its
    // blanks as sent. An owner carries the manager's label, and the role labels stay as they are
    // although the language is English.
    for (const Row &r :
         {Row{"u-1", "AM", "Aysel Məmmədova", "Kassir", true},
          Row{"u-2", "AG", "  alpha  beta   gamma ", "Kassir", false},
          Row{"u-3", "O", "Orxan", "Menecer", false}, Row{"u-4", "?", "—", "Ofisiant", false}}) {
        SCOPED_TRACE(r.id);
        auto *row = in<QWidget>(screen.get(), QStringLiteral("staffRow_") + r.id);
        ASSERT_TRUE(row);
        EXPECT_EQ(in<DataLabel>(row, "staffInitials")->text(), QString::fromUtf8(r.initials));
        EXPECT_EQ(in<DataLabel>(row, "staffRowName")->text(), QString::fromUtf8(r.name));
        EXPECT_EQ(in<DataLabel>(row, "staffRoleBadge")->text(), QString::fromUtf8(r.roleLabel));
        auto *badge = in<QLabel>(row, "staffCardBadge");
        // A row without a card has no badge at all, not a hidden one, so finding the widget is the
        // whole test.
        EXPECT_EQ(badge != nullptr, r.card);
        if (badge)
            EXPECT_EQ(badge->toolTip(), QStringLiteral("NFC card linked: AA01"));
    }
    render(&window, QStringLiteral("staff_list.png"));

    // The filter: the query in name or e-mail, any case, and the role chip.
    struct Filter
    {
        const char *label;
        const char *search;
        // Clicked in this order after the filter is reset; the same chip twice means chosen and
        // let go again.
        std::vector<const char *> chips;
        QStringList shown;
        const char *empty; // the hint's name when nothing is shown
    };
    // Search and chip both have to match: two cashiers with "gamma" leave u-2. Blanks alone count
    // as no search, and "məmməd" finds "Məmmədova", so case is ignored beyond plain Latin letters
    // too.
    const std::vector<Filter> filters = {
            {"nothing", "", {}, {"u-1", "u-2", "u-3", "u-4"}, nullptr},
            {"upper-case part of an e-mail", "KASSA.TWO", {}, {"u-2"}, nullptr},
            {"part of a name", "məmməd", {}, {"u-1"}, nullptr},
            {"blanks only", "   ", {}, {"u-1", "u-2", "u-3", "u-4"}, nullptr},
            {"cashiers", "", {"staffFilter_CASHIER"}, {"u-1", "u-2"}, nullptr},
            {"cashiers matching", "gamma", {"staffFilter_CASHIER"}, {"u-2"}, nullptr},
            {"cashier chosen twice",
             "",
             {"staffFilter_CASHIER", "staffFilter_CASHIER"},
             {"u-1", "u-2", "u-3", "u-4"},
             nullptr},
            {"kitchen", "", {"staffFilter_KITCHEN"}, {}, "staffEmptyFiltered"},
            {"no match", "zzz", {}, {}, "staffEmptyFiltered"},
    };
    for (const Filter &f : filters) {
        SCOPED_TRACE(f.label);
        // Chip and search text stay from one row to the next, so both are set anew here, even when
        // the row's search is empty.
        click(screen.get(), "staffFilter_ALL");
        type(screen.get(), "staffSearch", QString::fromUtf8(f.search));
        for (const char *chip : f.chips)
            click(screen.get(), QString::fromLatin1(chip));
        EXPECT_EQ(rowIds(), f.shown);
        // The shown figure must follow the filter, unlike the total and the role chips, which
        // count the whole list.
        EXPECT_EQ(in<DataLabel>(screen.get(), "staffShownCount")->text(),
                  QString::number(f.shown.size()));
        if (f.empty)
            EXPECT_TRUE(in<QWidget>(screen.get(), QString::fromLatin1(f.empty)));
    }

    // Folded, the rows and the hint go; the count still follows the filter.
    click(screen.get(), "staffFilter_ALL");
    type(screen.get(), "staffSearch", QString());
    // The header folds the list on one click and unfolds it on the next.
    click(screen.get(), "staffListHeader");
    EXPECT_TRUE(in<QWidget>(screen.get(), "staffRows")->isHidden());
    type(screen.get(), "staffSearch", QStringLiteral("orxan"));
    // Checked through the figure because rowIds gives nothing while the rows are hidden.
    EXPECT_EQ(in<DataLabel>(screen.get(), "staffShownCount")->text(), "1");
    click(screen.get(), "staffListHeader");
    // The search typed while folded is already applied when the rows come back.
    EXPECT_EQ(rowIds(), QStringList{"u-3"});

    // The top bar's way back, the companion apps and the refresh.
    click(screen.get(), "staffBack");
    click(screen.get(), "staffApps");
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(appsOpened, 1);
    // The list has been read before, so the refresh is measured as one more read and not as a
    // fixed number.
    const qsizetype reads = backend.countOf("GET", kEmployeesApi);
    click(screen.get(), "staffRefresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.countOf("GET", kEmployeesApi) == reads + 1; },
                                5000));
}

// Tells three states apart: no staff at all, nothing that fits the search, and a list that could
// not be loaded.
TEST_F(StaffScreensTest, AnEmptyListSaysSoAndAFailedLoadShowsWhy)
{
    serveList(QJsonArray{});
    openList();
    EXPECT_TRUE(in<QWidget>(screen.get(), "staffEmptyNoStaff"));
    // A single blank is enough to switch the hint, although blanks alone do not narrow a list that
    // has members.
    type(screen.get(), "staffSearch", QStringLiteral(" "));
    EXPECT_TRUE(in<QWidget>(screen.get(), "staffEmptyFiltered"));

    // The first read succeeded, so this also shows that an error takes over from a list that was
    // already on the screen.
    backend.onJson("GET", kEmployeesApi, 403, QJsonObject{});
    waitOrThrow(staffList->reload());
    auto *error = in<DataLabel>(screen.get(), "staffLoadError");
    ASSERT_TRUE(error && error->isVisible());
    // The heading follows the chosen language, while the reason comes from the repository in its
    // own wording.
    EXPECT_EQ(error->text(),
              QString::fromUtf8("Failed to load staff:\nBu əməliyyat üçün Menecer/Admin icazəsi "
                                "lazımdır"));
    // The figures go while the load has failed, so zeros cannot be taken for real counts.
    EXPECT_FALSE(in<QWidget>(screen.get(), "staffSummary")->isVisible());
}

// Starts with a form that the dialog refuses by itself, then goes on with the same dialog to a
// refusal by the server and at last to a save.
TEST_F(StaffScreensTest, ANewMemberIsCheckedBeforeAnythingIsSent)
{
    StaffEditDialog *dialog = openDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    // A card is linked to an account id, which a new member does not have before the first save;
    // the hint is there in place of the link.
    EXPECT_FALSE(in<QPushButton>(dialog, "staffCardLink")->isEnabled());
    EXPECT_FALSE(in<QPushButton>(dialog, "staffCardUnlink")->isEnabled());
    EXPECT_TRUE(in<QWidget>(dialog, "staffCardNewHint"));
    // There is nothing to delete yet, so the button is not even created.
    EXPECT_FALSE(in<QWidget>(dialog, "staffEditDelete"));
    render(dialog->window(), QStringLiteral("staff_edit_new.png"));

    struct Case
    {
        const char *label;
        const char *name;
        const char *email;
        const char *password;
        const char *pin;
        const char *error; // text key
    };
    // Each row breaks one rule and keeps the others, so the message points to one cause. "abc" is
    // too short for a password and "abcd" is accepted, which puts the limit at four characters. An
    // empty PIN is an error here, though it is allowed when editing.
    for (const Case &c : {
                 Case{"blank name", "   ", "a@b.test", "secret", "1234",
                      tr::modStaffEditErrNameEmpty},
                 Case{"no @", "Aysel", "aysel.velmora.test", "secret", "1234",
                      tr::modStaffEditErrEmail},
                 Case{"empty e-mail", "Aysel", "  ", "secret", "1234", tr::modStaffEditErrEmail},
                 Case{"short password", "Aysel", "a@b.test", "abc", "1234",
                      tr::modStaffEditErrPassword},
                 Case{"three digits", "Aysel", "a@b.test", "abcd", "123", tr::modStaffEditErrPin},
                 Case{"no PIN", "Aysel", "a@b.test", "abcd", "", tr::modStaffEditErrPin},
         }) {
        SCOPED_TRACE(c.label);
        // All four fields are typed in every row, so no row depends on what the one before has
        // left.
        type(dialog, "staffName", QString::fromUtf8(c.name));
        type(dialog, "staffEmail", QString::fromUtf8(c.email));
        type(dialog, "staffPassword", QString::fromUtf8(c.password));
        type(dialog, "staffPin", QString::fromUtf8(c.pin));
        click(dialog, "staffEditSave");
        EXPECT_EQ(bannerText(dialog, "staffEditError"), t(c.error));
    }
    // Letters and a fifth digit cannot be typed.
    type(dialog, "staffPin", QStringLiteral("12a345"));
    // The letter is dropped, which leaves 12345, and the fifth digit finds no room, which leaves
    // 1234.
    EXPECT_EQ(in<QLineEdit>(dialog, "staffPin")->text(), "1234");
    EXPECT_TRUE(backend.requests().isEmpty()) << "a refused form is never sent";

    // The server's refusal is shown, the dialog stays with what was typed.
    backend.onJson("POST", kEmployeesApi, 409, QJsonObject{{"message", "PIN artıq istifadədədir"}});
    // With this the form is valid: name and e-mail are still those of the last row, and the PIN is
    // 1234 from the check above.
    type(dialog, "staffPassword", QStringLiteral("abcd"));
    click(dialog, "staffEditSave");
    // Waits for the save to end and not for an answer, because a refused save keeps the dialog
    // open and gives none.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->saving(); }, 5000));
    EXPECT_EQ(bannerText(dialog, "staffEditError"), QString::fromUtf8("PIN artıq istifadədədir"));
    EXPECT_EQ(in<QLineEdit>(dialog, "staffName")->text(), "Aysel");
    EXPECT_FALSE(answered);

    // The second save is sent from the same dialog without typing anything again, so a refusal
    // must leave the form usable.
    backend.onJson("POST", kEmployeesApi, 201,
                   QJsonObject{{"data", memberJson("u-9", "Aysel", "a@b.test", "CASHIER")}});
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(answer, std::optional<bool>(true));
    // The last request, because the refused one was recorded for the same path as well.
    const QJsonObject sent = backend.requestsTo(kEmployeesApi).last().json();
    // No role was chosen and the payment switch was not touched: a new member starts as a cashier
    // who may accept payment.
    EXPECT_EQ(sent.value("role").toString(), "CASHIER");
    EXPECT_EQ(sent.value("pin").toString(), "1234");
    EXPECT_TRUE(sent.value("canAcceptPayment").toBool());
}

// Uses three dialogs in turn: a cashier made a manager, an owner saved as she is, and the same
// owner opened by a manager.
TEST_F(StaffScreensTest, AnEditKeepsAnEmptyPinAndTheRoleSwitchKeepsThePermission)
{
    StaffMember cashier = StaffMember::fromJson(
            memberJson("u-1", "Aysel Məmmədova", "aysel@velmora.test", "CASHIER"));
    // Set by hand because the JSON has no such key; it differs from what a new member gets, so
    // losing it on the way would show.
    cashier.canAcceptPayment = false;
    StaffEditDialog *dialog = openDialog(cashier);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(in<QLineEdit>(dialog, "staffPin")->text().isEmpty())
            << "the terminal holds no member's PIN";
    EXPECT_TRUE(in<QLineEdit>(dialog, "staffPassword")->text().isEmpty());
    // Kept for the check after the role switch, where the same widget must be hidden but still
    // hold its value.
    auto *payment = in<QWidget>(dialog, "staffPaymentRow");
    EXPECT_TRUE(payment->isVisible());
    EXPECT_FALSE(in<ToggleSwitch>(dialog, "staffPaymentSwitch")->isChecked());
    render(dialog->window(), QStringLiteral("staff_edit_existing.png"));

    // The payment row goes with this role, and the description changes along with the chip.
    click(dialog, "staffRole_MANAGER");
    EXPECT_EQ(dialog->role(), "MANAGER");
    EXPECT_FALSE(payment->isVisible());
    EXPECT_EQ(in<DataLabel>(dialog, "staffRoleDescription")->text(),
              StaffRole::byCode("MANAGER").description);

    backend.onJson("PATCH", kEmployeesApi + "/u-1", 200,
                   memberJson("u-1", "Aysel Məmmədova", "aysel@velmora.test", "MANAGER"));
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(answer, std::optional<bool>(true));
    const QJsonObject sent = backend.requestsTo(kEmployeesApi + "/u-1").last().json();
    EXPECT_FALSE(sent.contains("pin")) << "an empty PIN keeps the account's PIN";
    EXPECT_FALSE(sent.contains("password"));
    EXPECT_EQ(sent.value("role").toString(), "MANAGER");
    // Compared as a JSON value because toBool() also gives false for a missing key, which would
    // hide a permission that was not sent at all.
    EXPECT_EQ(sent.value("canAcceptPayment"), QJsonValue(false)) << "kept while hidden";

    // An owner: no chip chosen, read as a manager, and sent unchanged.
    const StaffMember owner =
            StaffMember::fromJson(memberJson("u-3", "Orxan", "owner@velmora.test", "OWNER"));
    dialog = openDialog(owner);
    ASSERT_TRUE(dialog);
    // The owner's role is not among the chips, so none may look chosen, even though the
    // description below falls back to the manager's.
    for (const StaffRole &role : StaffRole::catalogue())
        EXPECT_FALSE(in<QPushButton>(dialog, "staffRole_" + role.code)->property("chosen").toBool())
                << role.code.toStdString();
    EXPECT_EQ(in<DataLabel>(dialog, "staffRoleDescription")->text(),
              StaffRole::byCode("MANAGER").description);
    backend.onJson("PATCH", kEmployeesApi + "/u-3", 200,
                   memberJson("u-3", "Orxan", "owner@velmora.test", "OWNER"));
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    // Sending the role that the dialog shows in its description would turn an owner into a manager
    // on any save.
    EXPECT_EQ(backend.requestsTo(kEmployeesApi + "/u-3").last().json().value("role").toString(),
              "OWNER");

    // A manager may not touch an owner: nothing is offered and nothing sent.
    writer = QStringLiteral("MANAGER");
    // The saves above were recorded, and the check at the end wants no request at all.
    backend.clearRequests();
    dialog = openDialog(owner);
    ASSERT_TRUE(dialog);
    for (const StaffRole &role : StaffRole::catalogue())
        EXPECT_FALSE(in<QPushButton>(dialog, "staffRole_" + role.code)->isEnabled());
    // The click helper asserts that the button is enabled: the roles are locked, but the save
    // stays open and the refusal comes when it is pressed.
    click(dialog, "staffEditSave");
    EXPECT_EQ(bannerText(dialog, "staffEditError"), t(tr::modStaffErrNotAllowed));
    EXPECT_TRUE(backend.requests().isEmpty());
}

// Follows one card through its whole life in a single dialog: refused, cancelled, linked,
// unlinked, linked again and moved to a new PIN. The fields keep their contents between the steps.
TEST_F(StaffScreensTest, ACardIsLinkedWithTheTypedPinThroughTheReaderAndUnlinked)
{
    const StaffMember waiter =
            StaffMember::fromJson(memberJson("u-4", "Leyla", "leyla@velmora.test", "WAITER"));
    StaffEditDialog *dialog = openDialog(waiter);
    ASSERT_TRUE(dialog);

    // Without four digits no card is asked for.
    type(dialog, "staffPin", QStringLiteral("579"));
    click(dialog, "staffCardLink");
    EXPECT_EQ(bannerText(dialog, "staffEditError"), t(tr::modStaffEditErrPin4));
    // A short wait that is meant to run out: it gives a wrongly opened dialog time to appear.
    EXPECT_FALSE(dialogOnScreen(300, QStringLiteral("cardScanDialog")));

    // A cancelled read links nothing.
    type(dialog, "staffPin", QStringLiteral("5791"));
    click(dialog, "staffCardLink");
    AppDialog *scan = dialogOnScreen(3000, QStringLiteral("cardScanDialog"));
    ASSERT_TRUE(scan);
    // Searched from the scan dialog itself, so the edit dialog's own buttons cannot be hit by
    // mistake.
    click(scan, "cancel");
    // Waited for, since the edit dialog learns of the cancelled read only when the scan dialog has
    // reported back.
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return bannerText(dialog, "staffEditError") == t(tr::modStaffEditErrCardNotRead);
            },
            5000));

    click(dialog, "staffCardLink");
    ASSERT_TRUE(dialogOnScreen(3000, QStringLiteral("cardScanDialog")));
    // The reader gives the id in small letters; the banner and the store both have it in capitals,
    // so either spelling means the same card.
    cardswipe::swipeCard(&window, QStringLiteral("04a1b2c3"));
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return !bannerText(dialog, "staffEditInfo").isEmpty(); }, 5000));
    EXPECT_EQ(bannerText(dialog, "staffEditInfo"), QStringLiteral("Card linked (04A1B2C3)"));
    EXPECT_TRUE(bannerText(dialog, "staffEditError").isEmpty());
    EXPECT_EQ(waitOrThrow(cards.findStaffByUid(QStringLiteral("04A1B2C3"))), QStringLiteral("u-4"));
    // The card takes the PIN standing in the field, which has not been saved to the account at
    // this point.
    EXPECT_EQ(waitOrThrow(cards.pinForUid(QStringLiteral("04A1B2C3"))), QStringLiteral("5791"));
    EXPECT_TRUE(backend.requests().isEmpty()) << "a card link is this terminal's alone";

    // A check that refuses a save leaves the information where it is.
    type(dialog, "staffName", QString());
    click(dialog, "staffEditSave");
    EXPECT_EQ(bannerText(dialog, "staffEditError"), t(tr::modStaffEditErrNameEmpty));
    // The two banners are independent: the error about the name must not wipe out the news that
    // the card was linked.
    EXPECT_FALSE(bannerText(dialog, "staffEditInfo").isEmpty());

    // Works although the name is empty now: unlinking does not depend on the form being fit to
    // save, and it asks for no card.
    click(dialog, "staffCardUnlink");
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bannerText(dialog, "staffEditInfo") == t(tr::modStaffEditNfcUnlinked); },
            5000));
    // Both halves of the link have to go; a PIN left behind would still be tied to the card's id.
    EXPECT_EQ(waitOrThrow(cards.findStaffByUid(QStringLiteral("04A1B2C3"))), std::nullopt);
    EXPECT_EQ(waitOrThrow(cards.pinForUid(QStringLiteral("04A1B2C3"))), std::nullopt);
    // Nothing is linked any more, so a second unlink has to say so rather than report success
    // again.
    click(dialog, "staffCardUnlink");
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bannerText(dialog, "staffEditError") == t(tr::modStaffEditErrNoNfcLink); },
            5000));

    // Linked again, then saved with a new PIN: the card takes the new PIN.
    click(dialog, "staffCardLink");
    // The PIN field still holds 5791 from the first link, so the scan is opened without typing it
    // again.
    ASSERT_TRUE(dialogOnScreen(3000, QStringLiteral("cardScanDialog")));
    cardswipe::swipeCard(&window, QStringLiteral("04A1B2C3"));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bannerText(dialog, "staffEditInfo").contains("04A1B2C3"); }, 5000));
    // The name was emptied for the check above, and the save would be refused without it.
    type(dialog, "staffName", QStringLiteral("Leyla"));
    type(dialog, "staffPin", QStringLiteral("1357"));
    backend.onJson("PATCH", kEmployeesApi + "/u-4", 200,
                   memberJson("u-4", "Leyla", "leyla@velmora.test", "WAITER"));
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    EXPECT_EQ(backend.requestsTo(kEmployeesApi + "/u-4").last().json().value("pin").toString(),
              "1357");
    // The card was linked with 5791 and the save carried 1357, so the store must have followed the
    // account without another scan.
    EXPECT_EQ(waitOrThrow(cards.pinForUid(QStringLiteral("04A1B2C3"))), QStringLiteral("1357"))
            << "a card must not keep a PIN the account no longer has";
}

// Goes the whole way from a row in the list, through the edit dialog and the question, back to a
// list read anew.
TEST_F(StaffScreensTest, ADeletionIsConfirmedFirstAndLetsGoOfTheMembersCard)
{
    serveList(QJsonArray{memberJson("u-4", "Leyla", "leyla@velmora.test", "WAITER")});
    waitOrThrow(
            cards.linkStaff(QStringLiteral("CC03"), QStringLiteral("u-4"), QStringLiteral("2468")));
    openList();
    // The badge appears once the card links have been read, which comes after the rows; waiting
    // for it shows that the link is known.
    ASSERT_TRUE(QTest::qWaitFor(
            [this] { return in<QLabel>(screen.get(), "staffCardBadge") != nullptr; }, 5000));
    // Opened by the row itself and not by the fixture's helper, so the list's own reaction to the
    // deletion is tested as well.
    click(screen.get(), "staffRow_u-4");
    AppDialog *edit = dialogOnScreen(3000, QStringLiteral("staffEditDialog"));
    ASSERT_TRUE(edit);

    click(edit->content(), "staffEditDelete");
    AppDialog *confirm = dialogOnScreen(3000, QStringLiteral("staffDeleteConfirm"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->content()->findChildren<DataLabel *>().size() >= 2);
    click(confirm->content(), "staffDeleteCancel");
    // There is no event to wait for when nothing should happen, so this leaves time for an
    // unwanted request to arrive before the count.
    QTest::qWait(400);
    EXPECT_EQ(backend.countOf("DELETE", kEmployeesApi + "/u-4"), 0);

    backend.onJson("DELETE", kEmployeesApi + "/u-4", 200, QJsonObject{});
    // Set before the deletion: the list on the screen still has Leyla, so the "no staff" hint can
    // come only from a fresh read.
    serveList(QJsonArray{});
    // The edit dialog stayed open through the cancelled question, so it can be asked again from
    // there.
    click(edit->content(), "staffEditDelete");
    confirm = dialogOnScreen(3000, QStringLiteral("staffDeleteConfirm"));
    ASSERT_TRUE(confirm);
    click(confirm->content(), "staffDeleteYes");
    ASSERT_TRUE(
            QTest::qWaitFor([&] { return in<QWidget>(screen.get(), "staffEmptyNoStaff"); }, 5000))
            << "the list is read again after a deletion";
    // One request for two questions: the cancelled one added none and the confirmed one was not
    // sent twice.
    EXPECT_EQ(backend.countOf("DELETE", kEmployeesApi + "/u-4"), 1);
    EXPECT_EQ(waitOrThrow(cards.findStaffByUid(QStringLiteral("CC03"))), std::nullopt);
    EXPECT_EQ(waitOrThrow(cards.pinForUid(QStringLiteral("CC03"))), std::nullopt)
            << "a deleted member's card PIN could later sign in someone else";
}

// Saves once with a server error and once with success, then looks in two places: the messages
// sent to the Qt handler and the entries of the diagnostics log.
TEST_F(StaffScreensTest, ATypedPinAndPasswordReachNoLog)
{
    // Static because the handler below cannot capture anything, and cleared because it keeps its
    // contents if the test is repeated in one run.
    static QStringList lines;
    lines.clear();
    // Lets debug lines through as well, since those are where a dumped form would be easiest to
    // overlook.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &,
                                      const QString &message) { lines << message; });

    StaffEditDialog *dialog = openDialog(std::nullopt);
    ASSERT_TRUE(dialog);
    type(dialog, "staffName", QStringLiteral("Nigar"));
    type(dialog, "staffEmail", QStringLiteral("nigar@velmora.test"));
    type(dialog, "staffPassword", QStringLiteral("Sirr-9753"));
    type(dialog, "staffPin", QStringLiteral("8642"));
    // The error comes first: the dialog stays open with the PIN and the password still typed, so
    // the second click sends them again.
    backend.onJson("POST", kEmployeesApi, 500, QJsonObject{{"error", "boom"}});
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->saving(); }, 5000));
    EXPECT_FALSE(bannerText(dialog, "staffEditError").isEmpty());
    backend.onJson("POST", kEmployeesApi, 201,
                   memberJson("u-8", "Nigar", "nigar@velmora.test", "CASHIER"));
    click(dialog, "staffEditSave");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    // Waits until the diagnostics log has dealt with what it was given, before its entries are
    // read below.
    waitOrThrow(DiagnosticsLog::instance().flush());

    // Restored before the checks, so messages from the rest of the run no longer go into the list.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lines.isEmpty()); // the failure was logged, so the capture worked
    QStringList diagnostics;
    // An entry has a message and sometimes details; both are searched, as a secret could end up in
    // either.
    for (const DiagEntry &entry : DiagnosticsLog::instance().entries())
        diagnostics << entry.message << entry.details.value_or(QString());
    const QString logged = lines.join('\n');
    const QString recorded = diagnostics.join('\n');
    EXPECT_FALSE(logged.contains(QStringLiteral("Sirr-9753")));
    EXPECT_FALSE(recorded.contains(QStringLiteral("Sirr-9753")));
    // With every debug category on, Qt's own lines carry addresses and ids
    // (0x55d8642a…, ports): the PIN counts where it stands as a number of its own.
    const QRegularExpression pin(QStringLiteral("(?<![0-9A-Fa-f])8642(?![0-9A-Fa-f])"));
    // The pattern finds 8642 in "pin=8642" but not in "0x55d8642a", where hex digits stand on both
    // sides.
    EXPECT_FALSE(logged.contains(pin));
    EXPECT_FALSE(recorded.contains(pin));
    EXPECT_TRUE(backend.requests().last().body.contains("Sirr-9753")); // it was sent
}

// Installs the module in a registry of its own and asks it for the settings rows of different
// sessions. It runs without the fixture, on the terminal services the program has at that moment.
TEST(StaffModuleTest, TheStaffRowIsInTheHubForAdministratorsOnlyAndOpensTheList)
{
    FeatureRegistry registry;
    std::vector<std::unique_ptr<FeatureModule>> modules;
    // The module gets the program's own services here, not the fake back end's repository used by
    // the other cases; nothing is loaded or saved in this one.
    const FeatureServices program = TerminalServices::current().featureServices();
    modules.push_back(
            std::make_unique<StaffModule>(StaffModule::Services{.staff = program.staffList,
                                                                .repository = program.staff,
                                                                .cards = program.cards,
                                                                .cardReader = program.usbCards,
                                                                .auth = program.auth,
                                                                .router = program.router}));
    // The registry takes over the modules, so the local list must not be used after this.
    registry.install(std::move(modules));
    // The page is registered whoever is signed in; the session decides only about the row in the
    // hub, which the loop below checks.
    EXPECT_TRUE(registry.hasPage(QStringLiteral("staff_settings")));
    struct Case
    {
        const char *who;
        RouterSession session;
        bool listed;
    };
    // Being a manager is not enough: the owner's row differs from the manager's only in the
    // administrator flag, and that alone makes the entry appear.
    for (const Case &c :
         {Case{"owner", {.signedIn = true, .manager = true, .administrator = true}, true},
          Case{"manager", {.signedIn = true, .manager = true}, false},
          Case{"cashier", {.signedIn = true, .catalogEditor = true}, false},
          Case{"nobody", {}, false}}) {
        SCOPED_TRACE(c.who);
        const std::vector<SettingsEntry> entries = registry.settingsEntries(c.session);
        const auto staff = std::find_if(entries.begin(), entries.end(), [](const SettingsEntry &e) {
            return e.routeName == QLatin1String("staff_settings");
        });
        // Has to be an ASSERT: the lines below read through the iterator, which must not point to
        // the end when a row is expected.
        ASSERT_EQ(staff != entries.end(), c.listed);
        if (!c.listed)
            continue;
        EXPECT_EQ(staff->sectionId, QStringLiteral("restaurant"));
        // Section and rank fix the place of the row in the hub; a change of either moves it for
        // the user.
        EXPECT_EQ(staff->rank, 3);
        // Compares the text keys and not the translated texts, so the result does not depend on
        // the language in use.
        EXPECT_EQ(staff->titleKey, QString::fromLatin1(tr::setStaffTitle));
        EXPECT_EQ(staff->subtitleKey, QString::fromLatin1(tr::setStaffSub));
        EXPECT_TRUE(staff->isNew);
    }
}

} // namespace
