// The combo category editor and the combo editor on the real widgets over a
// store: their checks in order, what a save writes, deletes, and the
// components list.
#include "ComboScreensFixture.h"

#include "platform/i18n/TranslationsProvider.h"
#include "features/catalog/ComboChecklist.h"
#include "platform/i18n/keys/cat.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// Drives the category dialog through the object names of its widgets and records what its callback
// reports. A test calls open(), fills fields, calls press() and then waits for answered. The
// answer is true after a save or a delete and false after a cancel.
class ComboCategoryEditor : public ComboScreensTest
{
protected:
    ComboCategoryEditDialog *open(std::optional<ComboCategoryEntity> category = std::nullopt)
    {
        // The previous dialog has to be destroyed first, or the lookup at the end could return the
        // old one. qWaitFor() runs the event loop meanwhile, which deferred deletes need.
        EXPECT_TRUE(QTest::qWaitFor(
                [this] { return window.findChildren<ComboCategoryEditDialog *>().isEmpty(); },
                3000));
        // Cleared before the dialog is shown, so a result left by an earlier dialog in the same
        // test cannot satisfy the next wait.
        answer.reset();
        answered = false;
        ComboCategoryEditDialog::show(&window, categorySources(), std::move(category),
                                      [this](std::optional<bool> result) {
                                          answered = true;
                                          answer = result;
                                      });
        return opened<ComboCategoryEditDialog>();
    }
    void press(const QString &name)
    {
        QAbstractButton *button = opened<QAbstractButton>(name);
        // A failed ASSERT_TRUE leaves only press(), not the test that called it.
        ASSERT_TRUE(button);
        button->click();
    }

    // Kept apart from answer because the callback passes an optional: an empty answer alone would
    // not tell whether the callback has run.
    bool answered = false;
    std::optional<bool> answer;
};

TEST_F(ComboCategoryEditor, ASaveChecksTheNameAndTenantThenReadsTheOrder)
{
    struct Case
    {
        const char *name;
        QString typedName;
        QString sort;
        std::optional<QString> tenantId;
        QString error; // empty: saved
        qint64 savedSort = 0;
    };
    // The refused rows must stay ahead of the saved ones, because they expect an empty table and
    // all rows share one store. For the order field, "abc" and an empty text are saved as 0, while
    // " -3 " loses its blanks and is saved as -3.
    const QList<Case> cases{
            {"blank name", QStringLiteral("   "), QStringLiteral("1"), QStringLiteral("t1"),
             t(tr::catErrorComboCategoryNameEmpty)},
            {"no restaurant", QStringLiteral("Set"), QStringLiteral("1"), std::nullopt,
             t(tr::catErrorTenantNotFound)},
            {"order abc",
             QStringLiteral("Set abc"),
             QStringLiteral("abc"),
             QStringLiteral("t1"),
             {},
             0},
            {"order -3",
             QStringLiteral("Set -3"),
             QStringLiteral(" -3 "),
             QStringLiteral("t1"),
             {},
             -3},
            {"order empty", QStringLiteral("Set empty"), QString(), QStringLiteral("t1"), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The tenant belongs to the fixture and carries over from row to row, so each row sets its
        // own.
        tenant = c.tenantId;
        ComboCategoryEditDialog *editor = open();
        editor->findChild<QLineEdit *>("comboCategoryName")->setText(c.typedName);
        editor->findChild<QLineEdit *>("comboCategorySort")->setText(c.sort);
        press("comboCategoryEditSave");
        // A refused save shows its error, leaves the dialog open and sends no answer. The cancel
        // then closes it, since open() in the next row waits for the window to be free of editors.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(editor->errorText(), c.error);
            EXPECT_FALSE(answered);
            EXPECT_EQ(waitOrThrow(db->comboCategories().count()), 0);
            press("comboCategoryEditCancel");
            ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
            EXPECT_EQ(answer, std::optional(false));
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
        EXPECT_EQ(answer, std::optional(true));
        // Earlier saved rows are still in the store. The typed names differ from case to case, so
        // this lookup finds only the row just written.
        const QList<ComboCategoryEntity> rows = waitOrThrow(db->comboCategories().select(
                Query{.where = db->comboCategories().col("name").eq(c.typedName.trimmed())}));
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].sortOrder(), c.savedSort);
        EXPECT_EQ(rows[0].color(), QStringLiteral("#EC4899")); // untouched: the default
    }
}

TEST_F(ComboCategoryEditor, ADeleteIsRefusedWhileCombosAreInTheCategory)
{
    const QString full = category(QStringLiteral("Dolu"));
    // Three combos, so the message has a count to show between its prefix and suffix.
    for (int i = 0; i < 3; ++i)
        combo(QStringLiteral("K%1").arg(i), full, {{QStringLiteral("p-tea"), 1}});
    ComboCategoryEditDialog *editor = open(storedCategory(full));
    press("comboCategoryEditDelete");
    QLabel *info = opened<QLabel>(QStringLiteral("comboCategoryCannotDeleteText"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text(),
              t(tr::catCannotDeleteComboCategoryPrefix) + QStringLiteral("3")
                      + t(tr::catCannotDeleteComboCategorySuffix));
    press("comboCategoryCannotDeleteOk");
    // Closing the notice ends nothing: the callback has not run, the category is still stored, and
    // saving() is false, so the refused delete has not left the editor busy.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(storedCategory(full));
    EXPECT_FALSE(editor->saving());
}

TEST_F(ComboCategoryEditor, AnEmptyCategoryIsDeletedAfterAYes)
{
    const QString empty = category(QStringLiteral("Boş"));
    open(storedCategory(empty));
    press("comboCategoryEditDelete");
    // QPointer turns null when the question is destroyed, which is what the wait below watches. A
    // raw pointer would dangle there.
    QPointer<QWidget> firstAsk = opened<QWidget>(QStringLiteral("comboCategoryEditDeleteConfirm"));
    press("comboCategoryEditDeleteNo");
    // The question is gone before it is asked again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstAsk.isNull(); }, 3000));
    // A "no" closes only the question. The same editor stays open and takes the second press of
    // delete.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(storedCategory(empty));

    press("comboCategoryEditDelete");
    press("comboCategoryEditDeleteYes");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_EQ(answer, std::optional(true));
    EXPECT_FALSE(storedCategory(empty));
}

// Works like the category fixture, but for the combo screen: open() also waits for the product
// list, and tap() goes through the list view with a mouse click instead of changing the selection
// directly.
class ComboEditor : public ComboScreensTest
{
protected:
    ComboEditScreen *open(std::optional<ComboEntity> stored,
                          std::optional<QString> preselected = std::nullopt)
    {
        EXPECT_TRUE(QTest::qWaitFor(
                [this] { return window.findChildren<ComboEditScreen *>().isEmpty(); }, 3000));
        answer.reset();
        answered = false;
        ComboEditScreen::show(&window, editorSources(), std::move(stored), std::move(preselected),
                              [this](std::optional<bool> result) {
                                  answered = true;
                                  answer = result;
                              });
        ComboEditScreen *screen = opened<ComboEditScreen>();
        // The products can arrive after the screen is shown. A tap before that would find no row
        // for its product.
        EXPECT_TRUE(
                QTest::qWaitFor([screen] { return screen->checklist()->rowCount() > 0; }, 3000));
        return screen;
    }
    static void save(ComboEditScreen *screen)
    {
        // The checks run within the click, so callers read errorText() straight after it. A save
        // that passes them finishes later, and callers wait for answered.
        screen->findChild<QPushButton *>("comboEditSave")->click();
    }
    static QString badge(ComboEditScreen *screen)
    {
        return screen->findChild<QLabel *>("comboEditSelectedBadge")->text();
    }
    // Taps the row of a product as a finger does.
    static void tap(ComboEditScreen *screen, const QString &productId)
    {
        QListView *list = screen->productList();
        const int row = screen->checklist()->rowOf(productId);
        // A negative row means the product is not in the list.
        ASSERT_GE(row, 0);
        const QModelIndex index = screen->checklist()->index(row);
        // The row is scrolled into view first, because a click can only land on a visible row.
        // visualRect() uses viewport coordinates, so the click goes to the viewport and not to the
        // list itself.
        list->scrollTo(index);
        const QPoint centre = list->visualRect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    }

    bool answered = false;
    std::optional<bool> answer;
};

TEST_F(ComboEditor, TheFiveChecksComeInOrderAndACommaPriceSaves)
{
    const QString group = category(QStringLiteral("Gündüz"));
    // Without a tenant the last of the five checks has something to refuse once the other four
    // pass.
    tenant.reset();
    ComboEditScreen *screen = open(std::nullopt);
    EXPECT_EQ(badge(screen), QStringLiteral("0") + t(tr::catSelectedCountSuffix));

    // Each save comes after one more field is put right, so a new error proves that the checks
    // before it passed: category, name, price, components, tenant.
    save(screen);
    EXPECT_EQ(screen->errorText(), t(tr::catErrorComboCategoryRequired));
    QComboBox *picker = screen->findChild<QComboBox *>("comboEditCategory");
    // The picker is filled after the screen opens. Index -1 shows that even a single category is
    // not chosen without the user.
    ASSERT_TRUE(QTest::qWaitFor([picker] { return picker->count() == 1; }, 3000));
    EXPECT_EQ(picker->currentIndex(), -1);
    picker->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated, which QComboBox sends when a user picks an entry,
    // so the test sends it by hand.
    emit picker->activated(0);

    save(screen);
    EXPECT_EQ(screen->errorText(), t(tr::catErrorComboNameEmpty));
    screen->findChild<QLineEdit *>("comboEditName")->setText(QStringLiteral(" Gündüz seti "));

    // Zero and a negative number are refused with the same error as an empty or unreadable text.
    for (const QString &price :
         {QString(), QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc")}) {
        screen->findChild<QLineEdit *>("comboEditPrice")->setText(price);
        save(screen);
        EXPECT_EQ(screen->errorText(), t(tr::catErrorComboPriceInvalid)) << price.toStdString();
    }
    screen->findChild<QLineEdit *>("comboEditPrice")->setText(QStringLiteral("12,5"));

    save(screen);
    EXPECT_EQ(screen->errorText(), t(tr::catErrorComboNoItems));
    // The order of the taps matters: the stored JSON below lists the kebab before the tea.
    tap(screen, QStringLiteral("p-kebab"));
    tap(screen, QStringLiteral("p-tea"));
    EXPECT_EQ(badge(screen), QStringLiteral("2") + t(tr::catSelectedCountSuffix));

    save(screen);
    EXPECT_EQ(screen->errorText(), t(tr::catErrorTenantNotFound));
    EXPECT_EQ(waitOrThrow(db->combos().count()), 0);

    // The screen is still the one opened without a tenant. That the next save succeeds shows the
    // tenant is looked up at saving, not kept from opening.
    tenant = QStringLiteral("t1");
    save(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_EQ(answer, std::optional(true));
    const QList<ComboEntity> rows = waitOrThrow(db->combos().select());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].name(), QStringLiteral("Gündüz seti"));
    EXPECT_EQ(rows[0].price(), 12.5);
    EXPECT_EQ(rows[0].categoryId(), group);
    // A newly ticked product starts with quantity 1. The comparison is on the exact text, so the
    // order of keys and entries and the lack of spaces count too.
    EXPECT_EQ(
            rows[0].itemsJson(),
            QStringLiteral(
                    R"([{"productId":"p-kebab","quantity":1},{"productId":"p-tea","quantity":1}])"));
}

TEST_F(ComboEditor, TickUntickTickLeavesOneEntryAtTheEnd)
{
    ComboEditScreen *screen = open(std::nullopt);
    // The selection goes from tea to tea, kebab, then to kebab alone, and ends as kebab, tea.
    // Ticking again appends the product and does not bring back its old place.
    tap(screen, QStringLiteral("p-tea"));
    tap(screen, QStringLiteral("p-kebab"));
    tap(screen, QStringLiteral("p-tea"));
    tap(screen, QStringLiteral("p-tea"));
    EXPECT_EQ(screen->selection().items(),
              QList<ComboItem>({{QStringLiteral("p-kebab"), 1}, {QStringLiteral("p-tea"), 1}}));
    // The model's tick is checked apart from the selection, since the row on screen has to agree
    // with what would be saved.
    EXPECT_EQ(screen->checklist()
                      ->index(screen->checklist()->rowOf("p-tea"))
                      .data(Qt::CheckStateRole)
                      .toInt(),
              Qt::Checked);
}

TEST_F(ComboEditor, AStoredQuantityIsKeptAndAGoneComponentCanBeUnticked)
{
    const QString group = category(QStringLiteral("Gündüz"));
    const QString id = combo(QStringLiteral("Ailə seti"), group,
                             {{QStringLiteral("p-tea"), 3},
                              {QStringLiteral("p-old"), 1},
                              {QStringLiteral("p-gone"), 2}});
    ComboEditScreen *screen = open(storedCombo(id));
    // The badge counts components, not pieces: the quantities 3, 1 and 2 still show as 3.
    EXPECT_EQ(badge(screen), QStringLiteral("3") + t(tr::catSelectedCountSuffix));
    // The inactive and the missing product first, ticked.
    ComboChecklistModel *model = screen->checklist();
    // Both kinds count as gone: the inactive product and the missing one. They keep their stored
    // order among themselves.
    ASSERT_EQ(model->goneCount(), 2);
    EXPECT_EQ(model->index(0).data(ComboChecklistModel::ProductIdRole), QStringLiteral("p-old"));
    EXPECT_EQ(model->index(1).data(ComboChecklistModel::ProductIdRole), QStringLiteral("p-gone"));

    save(screen); // untouched: everything kept
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_EQ(
            storedCombo(id)->itemsJson(),
            QStringLiteral(
                    R"([{"productId":"p-tea","quantity":3},{"productId":"p-old","quantity":1},{"productId":"p-gone","quantity":2}])"));

    // Opened from the row just saved, so the second half also starts from quantities that went
    // through a save.
    screen = open(storedCombo(id));
    tap(screen, QStringLiteral("p-gone"));
    // Unticking a gone product also takes its row out of the list, so the count falls from 2 to 1.
    // The other gone product and the tea's quantity of 3 stay as they were.
    EXPECT_EQ(screen->checklist()->goneCount(), 1);
    EXPECT_EQ(badge(screen), QStringLiteral("2") + t(tr::catSelectedCountSuffix));
    save(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_EQ(
            storedCombo(id)->itemsJson(),
            QStringLiteral(
                    R"([{"productId":"p-tea","quantity":3},{"productId":"p-old","quantity":1}])"));
}

TEST_F(ComboEditor, CancelWritesNothingAndANoKeepsTheCombo)
{
    const QString group = category(QStringLiteral("Gündüz"));
    const QString id = combo(QStringLiteral("Ailə seti"), group, {{QStringLiteral("p-tea"), 1}});
    ComboEditScreen *screen = open(storedCombo(id));
    // The typed name makes the cancel meaningful: without a change, a wrongly written save could
    // not be told from none.
    screen->findChild<QLineEdit *>("comboEditName")->setText(QStringLiteral("Başqa"));
    screen->findChild<QPushButton *>("comboEditCancel")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    EXPECT_EQ(answer, std::optional(false));
    EXPECT_EQ(storedCombo(id)->name(), QStringLiteral("Ailə seti"));

    screen = open(storedCombo(id));
    screen->findChild<QToolButton *>("comboEditDelete")->click();
    // Watched until it is destroyed, so that the second delete below cannot pick up the buttons of
    // the first question.
    QPointer<QWidget> firstAsk = opened<QWidget>(QStringLiteral("comboEditDeleteConfirm"));
    opened<QAbstractButton>(QStringLiteral("comboEditDeleteNo"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstAsk.isNull(); }, 3000));
    // After a "no" the screen is still open and has not answered, so the same pointer serves for
    // the second delete.
    EXPECT_FALSE(answered);
    EXPECT_TRUE(storedCombo(id));
    screen->findChild<QToolButton *>("comboEditDelete")->click();
    opened<QAbstractButton>(QStringLiteral("comboEditDeleteYes"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 3000));
    // A delete answers true just as a save does, so only the missing row in the store tells the
    // two apart.
    EXPECT_EQ(answer, std::optional(true));
    EXPECT_FALSE(storedCombo(id));
}

} // namespace
