// The staff list of the tips' recipient picker: both answer forms, the
// fields' defaults, failures to the caller, and the role labels.
#include "FakeBackend.h"
#include "TaskWait.h"
#include "TempHome.h"

#include "platform/api/ApiClient.h"
#include "core/staff/StaffRepository.h"
#include "fixtures/ProgramServices.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

namespace {

// The client's base address below already ends in /api/v1, while the fake server is told the whole
// path, so both must carry the same prefix for a request to meet its answer.
const QString kEmployeesPath = QStringLiteral("/api/v1/hr/employees");

class StaffList : public TempHomeTest
{
protected:
    // A fresh repository for each call, so the second answer form cannot pass on something kept
    // from the first.
    QList<StaffMember> list()
    {
        StaffRepository repository(api);
        return waitOrThrow(repository.list());
    }
    // An empty pointer means the task did not fail, which is why the caller can test the result as
    // a plain truth value.
    std::exception_ptr failure()
    {
        StaffRepository repository(api);
        return waitForFailure(repository.list());
    }

    FakeBackend backend;
    // Must stay below the backend: members are initialised in the order they are declared, and
    // this one reads the backend's address.
    ApiClient api{backend.baseUrl().toString() + QStringLiteral("/api/v1"), programSecureStorage()};
};

TEST_F(StaffList, ReadsAListOrAnObjectWithADataList)
{
    // Five entries of which four come back: the bare text is skipped without failing the whole
    // list, and the members around it keep their order.
    const QJsonArray staff = {
            QJsonObject{{"id", "u-1"},
                        {"fullName", "Leyla Kassir"},
                        {"role", "CASHIER"},
                        {"isActive", true}},
            QJsonObject{{"id", "u-2"}, {"name", "Orxan"}, {"role", "WAITER"}, {"isActive", false}},
            QJsonObject{{"id", "u-3"}}, // every field but the id missing
            QJsonValue("not a member"),
            QJsonObject{{"id", "u-4"}, {"fullName", "Nigar"}, {"name", "N."}},
    };
    for (const QJsonValue &answer : {QJsonValue(staff), QJsonValue(QJsonObject{{"data", staff}})}) {
        SCOPED_TRACE(answer.isArray() ? "a list" : "an object with data");
        backend.onJson("GET", kEmployeesPath, 200, answer);

        const QList<StaffMember> members = list();

        // Stops here on a wrong size, because the at() calls below need four members.
        ASSERT_EQ(members.size(), 4);
        const auto row = [](const StaffMember &m) {
            return QStringList{m.id, m.fullName, m.role, m.isActive ? "active" : "inactive"};
        };
        EXPECT_EQ(row(members.at(0)), (QStringList{"u-1", "Leyla Kassir", "CASHIER", "active"}));
        EXPECT_EQ(row(members.at(1)), (QStringList{"u-2", "Orxan", "WAITER", "inactive"}));
        // Missing fields give an empty name, the cashier's role and an active member.
        EXPECT_EQ(row(members.at(2)), (QStringList{"u-3", "", "CASHIER", "active"}));
        // With both names present, fullName is taken; u-2 above shows that name is used when it
        // stands alone.
        EXPECT_EQ(row(members.at(3)), (QStringList{"u-4", "Nigar", "CASHIER", "active"}));
    }
}

TEST_F(StaffList, AFailedRequestOrAnAnswerOfNeitherFormReachesTheCaller)
{
    struct Case
    {
        const char *name;
        int status;
        QJsonValue body;
    };
    // The last two cases answer 200, so there the failure has to come from reading the body, not
    // from the status.
    const QList<Case> cases = {
            {"server error", 500, QJsonObject{{"message", "down"}}},
            {"refused", 403, QJsonObject{{"message", "no"}}},
            {"an object without a data list", 200, QJsonObject{{"data", QJsonObject()}}},
            {"a data text", 200, QJsonObject{{"data", "staff"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend.onJson("GET", kEmployeesPath, c.status, c.body);
        EXPECT_TRUE(failure());
    }
}

TEST(StaffRole, EachCodeHasItsLabelAndAnyOtherTextIsTheManager)
{
    // The last three rows are the fallback: an unlisted code, a known code in small letters, which
    // shows that case matters, and an empty text.
    const QList<QPair<QString, QString>> cases = {
            {"MANAGER", "Menecer"}, {"CASHIER", "Kassir"},    {"WAITER", "Ofisiant"},
            {"KITCHEN", "Mətbəx"},  {"RECEPTION", "Resepşn"}, {"OWNER", "Menecer"},
            {"cashier", "Menecer"}, {"", "Menecer"},
    };
    for (const auto &[code, label] : cases) {
        SCOPED_TRACE(code.toStdString());
        const StaffRole role = StaffRole::byCode(code);
        EXPECT_EQ(role.label, label);
        // The fallback replaces the code as well as the label: "OWNER" comes back as "MANAGER",
        // while "WAITER" stays as it is.
        EXPECT_EQ(role.code, label == QStringLiteral("Menecer") ? QStringLiteral("MANAGER") : code);
    }
}

} // namespace
