// The receipt settings screen driven like a user: who gets the form, the save
// controls on its own route and as a tab, a save stored and read back, a
// failed save, the logo, and a preview that follows the unsaved form.
// Renders are kept in test-output/receipt_settings.
#include "fixtures/RecordingSecureStore.h"

#include "fixtures/ShownTexts.h"

#include "platform/api/ApiClient.h"
#include "core/app/TerminalServices.h"
#include "core/receipt/ReceiptDocument.h"
#include "core/receipt/ReceiptForm.h"
#include "core/receipt/ReceiptSample.h"
#include "core/auth/AuthService.h"
#include "core/auth/StaffCredentialsCache.h"
#include "printing/ThermalPrinterService.h"
#include "platform/i18n/TranslationsProvider.h"
#include "core/settings/SettingsService.h"
#include "platform/storage/AppSecureStorage.h"
#include "platform/theme/AppFonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemeVariant.h"
#include "features/receipt/ReceiptSettingsScreen.h"
#include "features/receipt/ReceiptTexts.h"
#include "platform/i18n/keys/set.h"
#include "uikit/ToggleSwitch.h"
#include "uikit/TopToast.h"
#include "uikit/ThemeApplication.h"

#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"
#include "TestPaths.h"
#include "fixtures/ProgramServices.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::orders;
using namespace velmora::platform;
using namespace velmora::pos;
using namespace velmora::printing;
using namespace velmora::theme;
using namespace velmora::uikit;

namespace {

// The object names of the two faces of the screen. The tests look widgets up by object name, so a
// renamed widget needs its string changed here too.
const QString kDeniedPage = QStringLiteral("receiptAccessDenied");
const QString kFormPage = QStringLiteral("receiptPage");

// Each test gets its own temporary home, secure store, fake backend and services, and drives one
// screen at a time through open(), type() and click(). The screen's callbacks read the fixture's
// members when they are called, so a test can change the picked file, the raster flag or the
// hardware while the screen stays open.
class ReceiptScreenTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        AppFonts::loadInter();
        AppTheme::setVariant(ThemeVariant::orvanta);
        applyThemeToApplication(AppTheme::current());
        TerminalServices::Options options;
        // The plain pointer is taken before ownership moves into the options. It lets a test make
        // a chosen write fail later, and it must not be used once the services are gone.
        auto recording = std::make_unique<RecordingSecureStore>();
        store = recording.get();
        options.secureStore = std::move(recording);
        services = std::make_unique<TerminalServices>(std::move(options));
        SettingsService &settings = TerminalServices::current().settings();
        // Loading runs in the background, and the update below copies the current state. Without
        // this wait it would copy the state from before the stored values were read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settings.isLoaded(); }, 5000));
        QCoro::waitFor(
                settings.update(settings.state().copyWith({.locale = QStringLiteral("az")})));

        // Built from the bottom up: the cache takes the client, and the sign-in service takes
        // both. TearDown releases them in the opposite order.
        api = std::make_unique<ApiClient>(backend.baseUrl().toString() + QStringLiteral("/api/v1"),
                                          programSecureStorage());
        staffCache = std::make_unique<StaffCredentialsCache>(*api, programSecureStorage());
        auth = std::make_unique<AuthService>(*api, programSecureStorage(), *staffCache);
        // The staff list answers with no users. The login answer is left out here because it
        // depends on the role, so signIn() registers it.
        backend.onJson("GET", "/api/v1/sync/staff-credentials", 200,
                       QJsonObject{{"users", QJsonArray{}}});
        backend.onJson("POST", "/api/v1/auth/logout", 200, QJsonObject{});
        waitOrThrow(programSecureStorage().write(QStringLiteral("brand_slug"),
                                                 QStringLiteral("harbour")));
        hardware.printerMode = PrinterMode::usb;
        // The target lies on this machine's own loopback address, so nothing aimed at it leaves
        // the host.
        hardware.printerTarget = QStringLiteral("network:127.0.0.1:9");
        QDir().mkpath(outputDir);
    }

    void TearDown() override
    {
        // The screen goes first because it was given the sign-in service and the settings. A
        // running staff sync then gets up to 5 seconds to finish before its client is destroyed;
        // the result is dropped, so a slow sync does not fail the test.
        screen.reset();
        (void)QTest::qWaitFor([this] { return !staffCache->isBusy(); }, 5000);
        auth.reset();
        staffCache.reset();
        api.reset();
        services.reset();
        TempHomeTest::TearDown();
    }

    // Signs in with the given role. The role comes from the backend's answer and not from the PIN,
    // so calling this again changes the role while an open screen stays as it is. A failed
    // assertion here leaves only this helper, and the test itself goes on.
    void signIn(const QString &role)
    {
        backend.onJson(
                "POST", "/api/v1/auth/login", 200,
                QJsonObject{
                        {"data",
                         QJsonObject{
                                 {"tenant", QJsonObject{{"id", "t1"}, {"name", "Harbour"}}},
                                 {"user",
                                  QJsonObject{{"id", "u1"}, {"fullName", "Aysel"}, {"role", role}}},
                                 {"tokens",
                                  QJsonObject{{"accessToken", "a1"}, {"refreshToken", "r1"}}}}}});
        const Result<> signedIn = waitOrThrow(auth->loginWithPin(QStringLiteral("1234")));
        ASSERT_TRUE(signedIn);
    }

    // Replaces the screen by a new one and waits for its first preview. The old screen goes first,
    // taking its unsaved edits with it, so the new form starts from the stored settings. The
    // fixture owns the result, and a pointer from an earlier call is dead after the next one.
    ReceiptSettingsScreen *open(bool embedded = false, QSize size = QSize(1366, 768))
    {
        screen.reset();
        // The clock is fixed so that the sample receipt has the same bytes on every run. The
        // preview test builds its own document with this same date and time, so the two must be
        // changed together.
        screen = std::make_unique<ReceiptSettingsScreen>(ReceiptSettingsDeps{
                .settings = TerminalServices::current().settings(),
                .auth = *auth,
                .preview = {.hardware = [this] { return hardware; },
                            .raster = [this] { return raster; },
                            .now = [] { return QDateTime(QDate(2026, 1, 31), QTime(18, 5)); }},
                .pickLogoFile = [this] { return pickedFile; },
                .go = [this](const QString &location) { went << location; },
                .embedded = embedded});
        screen->resize(size);
        screen->show();
        settlePreview();
        return screen.get();
    }

    // Waits until the preview has caught up with the form. Pending events run first so that a
    // change just made can start its build. Asking for at least one finished build covers a new
    // pane that is idle only because it has not started yet. Without a pane, as for a refused
    // role, there is nothing to wait for.
    void settlePreview()
    {
        QCoreApplication::processEvents();
        if (ReceiptPreviewPane *pane = screen ? screen->preview() : nullptr)
            ASSERT_TRUE(
                    QTest::qWaitFor([pane] { return !pane->busy() && pane->builds() > 0; }, 5000));
    }

    // A widget that is not found is recorded as a failure with its name, and the test continues
    // with a null pointer.
    template<typename T>
    T *find(const QString &name)
    {
        T *widget = screen->findChild<T *>(name);
        EXPECT_TRUE(widget) << name.toStdString();
        return widget;
    }

    // Requires the button to be enabled, because a mouse click on a disabled widget does nothing
    // and the test would fail later at a less telling place.
    void click(const QString &name)
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Replaces the whole text in one step. Setting it this way emits textChanged but not
    // textEdited, so it reaches only code that listens to the former.
    void type(const QString &field, const QString &text)
    {
        auto *edit = find<QLineEdit>(field);
        ASSERT_TRUE(edit);
        edit->setText(text);
    }

    // Asks whether the widget would be visible if the screen were, so the state of the window on
    // the desktop does not matter. A widget that was never built counts as not shown.
    bool shown(const QString &name)
    {
        auto *widget = screen->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(screen.get());
    }

    // Waits for a toast saying `text`.
    bool toastSays(const QString &text)
    {
        // The toast may come after the save or the file read has ended, so this polls for up to 3
        // seconds. Its texts are joined with a bar between them, so the wanted text must lie
        // within a single one.
        return QTest::qWaitFor(
                [&] {
                    return TopToast::current()
                            && shownTexts(TopToast::current())
                                       .join(QLatin1Char('|'))
                                       .contains(text);
                },
                3000);
    }

    // Saves a picture for people to look at. It is compared with nothing, and the test fails only
    // if the file cannot be written.
    void render(const QString &name)
    {
        settlePreview();
        EXPECT_TRUE(
                screen->grab().save(outputDir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    // Writes a plain picture of the given size into the temporary folder. The name is fixed, so a
    // second call would overwrite the first picture.
    QString logoFile(int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const QString path = files.filePath(QStringLiteral("logo.png"));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    FakeBackend backend;
    RecordingSecureStore *store = nullptr;
    std::unique_ptr<TerminalServices> services;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<StaffCredentialsCache> staffCache;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<ReceiptSettingsScreen> screen;
    HardwareConfig hardware;
    bool raster = false;
    // What the file picker returns; an empty path stands for a cancelled picker.
    QString pickedFile;
    // The locations the screen asked to go to, in order. open() does not clear the list, so it
    // covers the whole test.
    QStringList went;
    QTemporaryDir files;
    const QString outputDir = testOutputPath(QStringLiteral("receipt_settings"));
};

TEST_F(ReceiptScreenTest, OnlyManagersAndAdministratorsGetTheForm)
{
    // Upper and lower case both occur among the admitted roles, so the check may not depend on the
    // spelling. An empty role is refused. Each role is tried as a page and as a tab, which gives
    // 16 openings.
    const struct
    {
        const char *role;
        bool admitted;
    } cases[] = {{"OWNER", true},   {"manager", true},  {"SUPER_ADMIN", true}, {"CASHIER", false},
                 {"WAITER", false}, {"KITCHEN", false}, {"RECEPTION", false},  {"", false}};
    for (const auto &c : cases) {
        for (const bool embedded : {false, true}) {
            SCOPED_TRACE(
                    QStringLiteral("%1 %2")
                            .arg(QLatin1String(c.role), QLatin1String(embedded ? "tab" : "page"))
                            .toStdString());
            signIn(QString::fromLatin1(c.role));
            open(embedded);
            EXPECT_EQ(shown(kFormPage), c.admitted);
            EXPECT_EQ(shown(kDeniedPage), !c.admitted);
            EXPECT_EQ(screen->findChild<QLineEdit *>(QStringLiteral("receiptAddress")) != nullptr,
                      c.admitted)
                    << "nothing of the form is built for a refused role";
        }
    }

    // The refusal follows a sign-in change while the screen is open.
    signIn(QStringLiteral("MANAGER"));
    // From here on the same screen stays open through the sign-ins. Opening it again would only
    // repeat what the table above has shown.
    open();
    type(QStringLiteral("receiptFooter"), QStringLiteral("Unsaved"));
    signIn(QStringLiteral("CASHIER"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(kDeniedPage));
    EXPECT_FALSE(shown(kFormPage));
    render(QStringLiteral("receipt_denied"));
    click(QStringLiteral("receiptDeniedBack"));
    // Leaving is a request to the owner of the screen: one press of the button gives exactly one
    // location.
    EXPECT_EQ(went, QStringList{QStringLiteral("/pos")});
    signIn(QStringLiteral("ADMIN"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(kFormPage));
}

TEST_F(ReceiptScreenTest, TheSaveControlAppearsWithTheFirstChange)
{
    signIn(QStringLiteral("OWNER"));
    open(false);
    ASSERT_TRUE(shown(QStringLiteral("receiptSave")));
    // On its own route the button is there from the start and merely disabled, while in a tab it
    // stays hidden until something changes.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("receiptSave"))->isEnabled());
    EXPECT_FALSE(shown(QStringLiteral("receiptUnsaved")));
    type(QStringLiteral("receiptPhone"), QStringLiteral("5"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("receiptSave"))->isEnabled());
    EXPECT_TRUE(shown(QStringLiteral("receiptUnsaved")));
    // The unsaved badge warns in amber (a hue between orange and yellow), not
    // in the green of a done state.
    const QColor badge =
            find<QWidget>(QStringLiteral("receiptUnsaved"))->palette().color(QPalette::WindowText);
    // Hues are degrees on the colour circle, where green lies near 120. A grey has the hue -1, so
    // the lower bound refuses a badge without colour as well.
    EXPECT_GE(badge.hslHue(), 25) << badge.name().toStdString();
    EXPECT_LE(badge.hslHue(), 50) << badge.name().toStdString();

    // The new screen has dropped the phone number typed above, so typing the same digit again is
    // once more a change.
    open(true);
    EXPECT_FALSE(shown(QStringLiteral("receiptSave"))) << "a clean tab has no save control";
    EXPECT_FALSE(shown(QStringLiteral("receiptTitleBar")));
    type(QStringLiteral("receiptPhone"), QStringLiteral("5"));
    ASSERT_TRUE(shown(QStringLiteral("receiptSave")));
    // With the default size of 1366 x 768 the button has to start right of column 683 and below
    // row 384.
    const QRect button = find<QPushButton>(QStringLiteral("receiptSave"))->geometry();
    EXPECT_GT(button.left(), screen->width() / 2) << "floating at the bottom right";
    EXPECT_GT(button.top(), screen->height() / 2);
    render(QStringLiteral("receipt_tab_dirty"));
}

TEST_F(ReceiptScreenTest, ASaveStoresEveryFieldAndReadsBack)
{
    // Kept for the double total: the test clicks that switch once and expects the opposite of this
    // value, whatever the default is.
    const RestaurantSettings before = TerminalServices::current().settings().state();
    SettingsService &settings = TerminalServices::current().settings();
    // Stored before the screen opens and not touched by the test afterwards, so it shows whether a
    // save carries along a setting the user left alone.
    QCoro::waitFor(settings.update(settings.state().copyWith({.kotShowUrgentTag = true})));
    signIn(QStringLiteral("MANAGER"));
    open();
    // The blanks around the address are there to be trimmed: "Nizami 12" is what must be stored.
    type(QStringLiteral("receiptAddress"), QStringLiteral("  Nizami 12  "));
    // An emptied account label is not stored as empty; it falls back to "Hesab".
    type(QStringLiteral("receiptAccountLabel"), QString());
    type(QStringLiteral("receiptFooter"), QStringLiteral("Yenə gözləyirik"));
    click(QStringLiteral("receiptShowSocials"));
    type(QStringLiteral("receiptInstagram"), QStringLiteral(" @harbour "));
    click(QStringLiteral("receiptShowSocials")); // hidden again, its text still saved
    click(QStringLiteral("receiptPreset_bold"));
    click(QStringLiteral("receiptKotChefLines_0"));
    click(QStringLiteral("receiptKotTable_large"));
    // The first entry is the 58 mm paper. In the emphasis list below, the second entry is
    // "normal".
    find<QComboBox>(QStringLiteral("receiptPaperWidth"))->setCurrentIndex(0);
    find<QComboBox>(QStringLiteral("receiptEmphasis"))->setCurrentIndex(1);
    // The row itself toggles its switch.
    auto *row = find<QWidget>(QStringLiteral("receiptDoubleTotalRow"));
    // The event goes straight to the row and not to the switch inside it, so the value changes
    // only if the row handles the click itself.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(10, row->height() / 2));
    // Another screen changes a field this one does not edit meanwhile.
    QCoro::waitFor(settings.update(settings.state().copyWith({.autoPrintKot = false})));

    click(QStringLiteral("receiptSave"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->saving(); }, 5000));
    EXPECT_FALSE(screen->dirty());
    EXPECT_TRUE(toastSays(t(tr::setReceiptSavedToast)));

    // A second service reads the same secure storage, which proves that the values were written
    // and not just held in memory. It has a layout holder of its own, so this reload cannot be
    // what gives the printers their new layout in the last check.
    PrintLayoutHolder reloadedLayout;
    SettingsService reloaded(programSecureStorage(), reloadedLayout);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.isLoaded(); }, 5000));
    const RestaurantSettings &s = reloaded.state();
    EXPECT_EQ(s.address, QStringLiteral("Nizami 12"));
    EXPECT_EQ(s.receiptAccountLabel, QStringLiteral("Hesab"));
    EXPECT_EQ(s.footerMessage, QStringLiteral("Yenə gözləyirik"));
    EXPECT_FALSE(s.receiptShowSocials);
    EXPECT_EQ(s.receiptInstagram, QStringLiteral("@harbour"));
    EXPECT_EQ(s.receiptFontPreset, QStringLiteral("bold"));
    EXPECT_EQ(s.kotChefNoteLines, 0);
    EXPECT_EQ(s.kotTableSize, QStringLiteral("large"));
    EXPECT_EQ(s.receiptPaperWidth, QStringLiteral("58mm"));
    EXPECT_EQ(s.receiptEmphasis, QStringLiteral("normal"));
    EXPECT_EQ(s.receiptShowDoubleTotal, !before.receiptShowDoubleTotal);
    EXPECT_FALSE(s.autoPrintKot) << "what another screen saved meanwhile stays";
    EXPECT_TRUE(s.kotShowUrgentTag) << "the urgent tag as it was stored";
    EXPECT_EQ(programThermalPrinter().layout().settings.receipt.fontPreset, QStringLiteral("bold"))
            << "the printers use the saved layout at once";
}

TEST_F(ReceiptScreenTest, AFailedSaveKeepsTheFormDirty)
{
    signIn(QStringLiteral("OWNER"));
    open();
    type(QStringLiteral("receiptFooter"), QStringLiteral("Sağ olun"));
    // One failing key is enough to fail the whole save. It goes on failing until it is cleared
    // further down.
    store->failWriteOfKey = QStringLiteral("settings_footer");
    click(QStringLiteral("receiptSave"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->saving(); }, 5000));
    EXPECT_TRUE(screen->dirty());
    EXPECT_TRUE(toastSays(t(tr::setSaveFailedPrefix)));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("receiptSave"))->isEnabled()) << "save again";

    store->failWriteOfKey.clear();
    // Nothing is typed in between: the form has kept its edit, so pressing the button again is all
    // that a retry takes.
    click(QStringLiteral("receiptSave"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->saving(); }, 5000));
    EXPECT_FALSE(screen->dirty());
}

TEST_F(ReceiptScreenTest, ALogoIsPickedShownAndRemovedOnlyBySaving)
{
    signIn(QStringLiteral("OWNER"));
    open();
    pickedFile.clear();
    click(QStringLiteral("receiptLogoPick"));
    // Gives a late answer from the picker the chance to arrive, since a check made at once could
    // pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->dirty()) << "a cancelled picker changes nothing";

    pickedFile = logoFile(400, 200);
    click(QStringLiteral("receiptLogoPick"));
    // The picture is read in the background, so the test waits for the logo to turn up in the form
    // and not for a fixed time.
    ASSERT_TRUE(
            QTest::qWaitFor([this] { return screen->form().receiptLogoBase64.has_value(); }, 5000));
    EXPECT_TRUE(screen->dirty());
    EXPECT_TRUE(find<QLabel>(QStringLiteral("receiptLogoCaption"))
                        ->text()
                        .contains(QLatin1String(" KB")));
    EXPECT_TRUE(shown(QStringLiteral("receiptLogoDelete")));
    click(QStringLiteral("receiptSave"));
    // A failed save would leave the form dirty, so waiting for this covers both the end of the
    // save and its success.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->dirty(); }, 5000));
    const std::optional<QString> stored =
            TerminalServices::current().settings().state().receiptLogoBase64;
    ASSERT_TRUE(stored);

    // Deleted and left unsaved: the stored logo stays.
    click(QStringLiteral("receiptLogoDelete"));
    EXPECT_FALSE(shown(QStringLiteral("receiptLogoDelete")));
    // Throws away the screen with the unsaved deletion. The new form is filled from the settings
    // and must show the same logo as the copy taken above.
    open();
    EXPECT_EQ(screen->form().receiptLogoBase64, stored);
    click(QStringLiteral("receiptLogoDelete"));
    click(QStringLiteral("receiptSave"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->dirty(); }, 5000));
    EXPECT_FALSE(TerminalServices::current().settings().state().receiptLogoBase64);

    // Not a picture: the toast says why, the form keeps its logo.
    pickedFile = files.filePath(QStringLiteral("notes.png"));
    // The name ends like a picture but the content is text, so the refusal has to come from
    // reading the content. Closing the file writes the text out before the screen opens it.
    QFile notes(pickedFile);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("no picture");
    notes.close();
    click(QStringLiteral("receiptLogoPick"));
    EXPECT_TRUE(toastSays(t(tr::setReceiptImageReadError)));
    // The logo was deleted and saved above, so an unchanged form still has none.
    EXPECT_FALSE(screen->form().receiptLogoBase64);
}

TEST_F(ReceiptScreenTest, ThePreviewDrawsTheUnsavedFormOnItsPaper)
{
    signIn(QStringLiteral("OWNER"));
    open();
    ReceiptPreviewPane *pane = screen->preview();
    ASSERT_TRUE(pane);
    // The 80 mm paper is 576 dots wide, and the 58 mm paper further down 384.
    EXPECT_EQ(pane->paper().width(), 576);
    // In the text form the words stand in the document as plain bytes and can be searched for. In
    // the raster form they are dots, so the raster check below compares whole documents.
    EXPECT_TRUE(pane->document().contains("1042"));

    type(QStringLiteral("receiptFooter"), QStringLiteral("Salam dostlar"));
    settlePreview();
    EXPECT_TRUE(pane->document().contains("Salam dostlar"));
    EXPECT_FALSE(TerminalServices::current().settings().state().footerMessage.contains(
            QLatin1String("Salam")));

    // Quick changes in the picture form: what is drawn is the latest form.
    raster = true;
    // Three edits follow each other without any events handled in between. A build begun for an
    // earlier text must not end up as the final picture.
    type(QStringLiteral("receiptFooter"), QStringLiteral("one"));
    type(QStringLiteral("receiptFooter"), QStringLiteral("two"));
    type(QStringLiteral("receiptFooter"), QStringLiteral("three"));
    settlePreview();
    // Built directly from the same form, hardware, paper and time as the preview, so the two must
    // agree byte for byte. A difference in any of these inputs would fail the comparison.
    const QByteArray latest = waitOrThrow(receiptDocumentBytes(ReceiptDocumentRequest{
            .form = screen->form(),
            .hardware = hardware,
            .raster = true,
            .paperWidthMm = 80,
            .sale = receiptSampleSale(QDateTime(QDate(2026, 1, 31), QTime(18, 5)))}));
    EXPECT_EQ(pane->document(), latest);
    EXPECT_EQ(screen->form().footerMessage, QStringLiteral("three"));
    // Set back before the paper changes, so that the next build is in the text form again.
    raster = false;

    find<QComboBox>(QStringLiteral("receiptPaperWidth"))->setCurrentIndex(0);
    settlePreview();
    EXPECT_EQ(pane->paper().width(), 384);
    EXPECT_TRUE(shown(QStringLiteral("receiptPreviewPrinter"))) << "this printer's paper differs";
    render(QStringLiteral("receipt_text_58"));

    find<QComboBox>(QStringLiteral("receiptPaperWidth"))->setCurrentIndex(1);
    raster = true;
    type(QStringLiteral("receiptFooter"), QStringLiteral("Raster"));
    settlePreview();
    // These bytes are the ESC/POS command that prints a raster image. The letter v is no hex
    // digit, so the escape ends after 1D.
    EXPECT_TRUE(pane->document().contains("\x1Dv0")) << "a picture";
    render(QStringLiteral("receipt_raster_80"));
}

TEST_F(ReceiptScreenTest, RendersInEveryTheme)
{
    signIn(QStringLiteral("OWNER"));
    for (const ThemeVariant variant : kAllThemeVariants) {
        SCOPED_TRACE(toString(variant).toStdString());
        // The theme is set before the screen is built, so each one is drawn from a new screen. The
        // variant's id in the file name keeps the pictures from overwriting each other.
        AppTheme::setVariant(variant);
        applyThemeToApplication(AppTheme::current());
        open(true);
        render(QStringLiteral("receipt_tab_") + themeVariantId(variant));
    }
    // Back to the theme that SetUp uses, for the two page pictures below.
    AppTheme::setVariant(ThemeVariant::orvanta);
    applyThemeToApplication(AppTheme::current());
    open(false);
    render(QStringLiteral("receipt_page"));
    open(false, QSize(900, 768));
    render(QStringLiteral("receipt_page_narrow"));
}

} // namespace
