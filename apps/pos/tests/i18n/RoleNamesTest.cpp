#include "platform/i18n/Translations.h"
#include "ui/i18n/RoleNames.h"

#include <gtest/gtest.h>

using namespace velmora::platform;
using namespace velmora::pos;

// Role codes are shown by their names in the language chosen; a code outside
// the staff catalogue is shown as the server sent it.
TEST(RoleNames, CatalogueCodesAreNamedInEachLanguageOthersStayAsSent)
{
    struct Case
    {
        const char *language;
        const char *code;
        const char *name;    // in a list of people
        const char *heading; // in the profile menu's header
    };
    const Case cases[] = {
            {"az", "CASHIER", "Kassir", "KASSİR"},
            {"az", "KITCHEN", "Mətbəx", "MƏTBƏX"},
            {"en", "WAITER", "Waiter", "WAITER"},
            {"en", "MANAGER", "Manager", "MANAGER"},
            {"ru", "CASHIER", "Кассир", "КАССИР"},
            {"ru", "RECEPTION", "Ресепшн", "РЕСЕПШН"},
            {"tr", "WAITER", "Garson", "GARSON"},
            {"tr", "KITCHEN", "Mutfak", "MUTFAK"},
            {"ru", "OWNER", "OWNER", "OWNER"},
            {"tr", "cashier", "cashier", "cashier"},
            {"az", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.code);
        const Translations texts(QString::fromLatin1(c.language));
        EXPECT_EQ(roleName(texts, QString::fromLatin1(c.code)), QString::fromUtf8(c.name));
        EXPECT_EQ(roleHeading(texts, QString::fromLatin1(c.code)), QString::fromUtf8(c.heading));
    }
}
