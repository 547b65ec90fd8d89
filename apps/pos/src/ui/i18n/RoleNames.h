#pragma once

#include <QString>

namespace velmora::platform {
class Translations;
}

namespace velmora::pos {

// What a staff role is called on screen, in the language of `texts`. The role
// codes of the staff catalogue ("MANAGER", "CASHIER", "WAITER", "KITCHEN",
// "RECEPTION") have their names in the text table; any other code ("OWNER",
// "ADMIN", ...) is shown as it is.

// The name in a list of people (the tips' recipients): "Kassir", "Cashier".
QString roleName(const velmora::platform::Translations &texts, const QString &code);
// The name in capitals beside the restaurant's (the profile menu's header).
QString roleHeading(const velmora::platform::Translations &texts, const QString &code);

} // namespace velmora::pos
