#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace velmora::theme {
struct AppPalette;
}

namespace velmora::pos {

// One role of the fixed staff catalogue. Labels and descriptions are the same
// Azerbaijani texts in every language.
struct StaffRole
{
    QString code;
    QString label;
    QString description;

    // The five roles the staff screens offer, in the order every list shows
    // them: manager, cashier, waiter, kitchen, reception.
    static const QList<StaffRole> &catalogue();
    // The entry whose code is exactly `code`, else the manager's (so "OWNER",
    // "ADMIN" and a lower-case code show as the manager).
    static StaffRole byCode(const QString &code);

    // The colour the staff screens give a role code (exact, upper case): the
    // cashier takes the palette's action blue, the waiter its success colour,
    // any code outside the catalogue its primary colour; the other three have
    // fixed colours of their own.
    static QColor colourOf(const QString &code, const velmora::theme::AppPalette &palette);
    // The same in the current theme variant.
    static QColor colourOf(const QString &code);

    friend bool operator==(const StaffRole &, const StaffRole &) = default;
};

} // namespace velmora::pos
