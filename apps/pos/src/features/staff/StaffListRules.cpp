/*
 * Computes what a staff list shows: the members matching a search and an optional role, the number
 * per role, and a name's initials.
 */
#include "StaffListRules.h"

#include "platform/i18n/LanguageCase.h"

#include <QRegularExpression>

using namespace velmora::platform;

namespace velmora::pos {

QList<StaffMember> filteredStaff(const QList<StaffMember> &staff, const QString &search,
                                 const std::optional<QString> &role)
{
    // A blank search matches everyone, and the input order is kept.
    const QString query = search.trimmed().toLower();
    QList<StaffMember> shown;
    for (const StaffMember &member : staff) {
        if (role && member.role != *role)
            continue;
        if (!query.isEmpty() && !member.fullName.toLower().contains(query)
            && !member.email.toLower().contains(query))
            continue;
        shown.append(member);
    }
    return shown;
}

QMap<QString, int> staffCountsByRole(const QList<StaffMember> &staff)
{
    QMap<QString, int> counts;
    for (const StaffMember &member : staff)
        ++counts[member.role];
    return counts;
}

// Uses the first and the last word: "one two three" gives "ot" before upper-casing, a single word
// gives one letter, and a blank name gives "?".
QString staffInitials(const QString &fullName)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = fullName.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials = words.first().left(1);
    if (words.size() > 1)
        initials += words.last().left(1);
    return upperInLanguage(initials);
}

} // namespace velmora::pos
