/*
 * Drives the new-table form through a list of typed inputs and compares what check() gives back.
 * Each case builds its own dialog and form over one shared window, fills the fields by object
 * name, then expects either a table with the right floor and seats or a refusal with a toast.
 */
#include "features/tables/TableCreation.h"

#include "uikit/AppDialog.h"
#include "uikit/TopToast.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::pos;
using namespace velmora::uikit;

namespace {

struct Typed
{
    const char *name;
    TableForm::Kind kind;
    QStringList floors;
    int floorIndex; // -1: as it opened; the last entry is "create a new area"
    QString floorName;
    QString number;
    QString seats;
    std::optional<QString> floor; // none: refused
    // Seats that hold no number fall back to 4: both "" and "x" give 4, while "0" is a number and
    // stays 0.
    qint64 expectedSeats = 4;
};

// What each form closes with for what was typed.
TEST(TableFormTest, TheFormsCheckTheAreaFirstThenTheNumberAndReadTheSeats)
{
    const QStringList floors{QStringLiteral("Salon"), QStringLiteral("Terras")};
    const QList<Typed> cases{
            {"no tables: Salon", TableForm::Kind::table, {}, -1, {}, " 9 ", "", "Salon", 4},
            {"listed floor", TableForm::Kind::table, floors, 1, {}, "V1", "0", "Terras", 0},
            {"new area typed", TableForm::Kind::table, floors, 2, " VIP ", "1", "x", "VIP", 4},
            {"new area blank", TableForm::Kind::table, floors, 2, "  ", "", "4", std::nullopt},
            {"number blank", TableForm::Kind::table, floors, 0, {}, "  ", "4", std::nullopt},
            {"new floor", TableForm::Kind::floor, floors, -1, " Bağ ", "", "8", "Bağ", 8},
            {"new floor no name", TableForm::Kind::floor, floors, -1, "", "1", "8", std::nullopt},
    };
    QWidget window;
    window.resize(800, 600);
    window.show();
    for (const Typed &c : cases) {
        SCOPED_TRACE(c.name);
        AppDialog dialog(&window, true);
        auto *form = new TableForm(dialog, c.kind, c.floors);
        dialog.setContent(form);
        if (c.floorIndex >= 0)
            form->findChild<QComboBox *>(QStringLiteral("tableFloorList"))
                    ->setCurrentIndex(c.floorIndex);
        if (auto *name = form->findChild<QLineEdit *>(QStringLiteral("tableFloorName")))
            name->setText(c.floorName);
        // An empty number in a floor case means "leave the field as it opened". The "new floor"
        // case is still accepted with a non-empty number, so the form has to bring one itself.
        if (c.kind == TableForm::Kind::table || !c.number.isEmpty())
            form->findChild<QLineEdit *>(QStringLiteral("tableNumber"))->setText(c.number);
        form->findChild<QLineEdit *>(QStringLiteral("tableSeats"))->setText(c.seats);

        const std::optional<NewTable> table = form->check();
        // Has to be an ASSERT: the branch below reads *c.floor, which exists only when both sides
        // agree that the form was accepted.
        ASSERT_EQ(table.has_value(), c.floor.has_value());
        if (table) {
            EXPECT_EQ(table->floor, *c.floor);
            EXPECT_EQ(table->seats, c.expectedSeats);
            EXPECT_FALSE(table->number.isEmpty());
            EXPECT_EQ(table->number, table->number.trimmed());
        } else {
            EXPECT_TRUE(TopToast::current());
        }
    }
}

} // namespace
