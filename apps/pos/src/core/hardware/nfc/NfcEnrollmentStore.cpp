/*
 * Keeps card links as two JSON maps in the preference store and the staff cards' PINs in the
 * secure store. A change waits for the change slot, reads the whole map, edits that copy and
 * writes it back, then frees the slot through a guard. Lookups do not take the slot; they read
 * what is stored at that moment.
 */
#include "core/hardware/nfc/NfcEnrollmentStore.h"
#include "platform/i18n/LanguageCase.h"
#include "platform/storage/SecureStoreKeys.h"

#include "platform/storage/AppSecureStorage.h"
#include "platform/storage/PreferenceStore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <QCoroSignal>

using namespace velmora::platform;

namespace velmora::pos {

namespace {

const QString &kStaffMapKey = PreferenceKeys::kNfcStaffMap;
const QString &kCustomerMapKey = PreferenceKeys::kNfcCustomerMap;

QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A whole number is printed without a fraction: 42.0 equals its truncated 42 and gives "42".
    // 1.5 differs from its truncated 1, so it is printed with up to 17 significant digits, enough
    // to read back the same double.
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const qint64 whole = qint64(d);
        if (double(whole) == d)
            return QString::number(whole);
        return QString::number(d, 'g', 17);
    }
    default: // arrays and objects: their JSON text
        return QString::fromUtf8(
                QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
    }
}

// Releases the change slot however the change ends.
struct ChangeGuard
{
    // Called from the destructor, so an exception from writeMap or from the secure store frees the
    // slot too; otherwise the next change would wait for good.
    std::function<void()> release;
    ~ChangeGuard() { release(); }
};

} // namespace

// Upper-cases here as well because pinForUid passes its UID on unchanged: 04a1 and 04A1 must reach
// the same entry.
QString NfcEnrollmentStore::pinKey(const QString &uid)
{
    return SecureStoreKeys::kNfcPinPrefix + upperAscii(uid);
}

// An absent, empty or unreadable value gives a map without links, so lookups find nothing and the
// next change writes its result over the old text.
QMap<QString, QString> NfcEnrollmentStore::readMap(const QString &key)
{
    const QString text = PreferenceStore::text(key).value_or(QString());
    QMap<QString, QString> map;
    if (text.isEmpty())
        return map;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qWarning() << "Card link map" << key << "is unreadable and is treated as empty:"
                   << (error.error != QJsonParseError::NoError ? error.errorString()
                                                               : QStringLiteral("not an object"));
        return map;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), jsonValueText(it.value()));
    return map;
}

// Replaces the whole map, so the map passed in must have been read after beginChange returned. One
// read before that wait would wipe out the change that was waited for.
void NfcEnrollmentStore::writeMap(const QString &key, const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    // A store that cannot be written reaches the caller instead of passing unnoticed.
    if (!PreferenceStore::write(
                key, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))))
        throw NfcStoreError("Card links could not be saved to the preference store");
}

QCoro::Task<> NfcEnrollmentStore::beginChange()
{
    // A loop, since changeDone wakes all the waiting changes: the first to resume takes the slot,
    // and the others must find m_changing set and wait again.
    while (m_changing)
        co_await qCoro(this, &NfcEnrollmentStore::changeDone);
    m_changing = true;
}

void NfcEnrollmentStore::endChange()
{
    // The flag has to fall before the signal: a change resumed by the signal tests it, and if it
    // still found the slot taken it would wait for a signal already sent.
    m_changing = false;
    emit changeDone();
}

QCoro::Task<> NfcEnrollmentStore::linkStaff(QString uid, QString staffId, QString pin)
{
    uid = upperAscii(uid);
    co_await beginChange();
    // Held until the coroutine ends, across the secure store call too, so a link and an unlink of
    // one card cannot mix their map and PIN steps.
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kStaffMapKey);
    // Taken before the insert overwrites it, because the PIN step needs the earlier owner.
    const std::optional<QString> previous =
            map.contains(uid) ? std::optional<QString>(map.value(uid)) : std::nullopt;
    map.insert(uid, staffId);
    writeMap(kStaffMapKey, map);

    // Take a card linked to staff 7. Linked again to 7 without a PIN, it keeps the stored one;
    // linked to 9 without a PIN, it loses it. A card with no link has no previous owner, which
    // also differs from staffId, so a leftover PIN is removed as well.
    if (!pin.isEmpty())
        co_await m_storage.write(pinKey(uid), pin);
    else if (previous != staffId)
        co_await m_storage.remove(pinKey(uid));
}

// A card without a link goes through the same steps, so a PIN left behind without a link is
// removed too.
QCoro::Task<> NfcEnrollmentStore::unlinkStaff(QString uid)
{
    uid = upperAscii(uid);
    co_await beginChange();
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kStaffMapKey);
    map.remove(uid);
    writeMap(kStaffMapKey, map);
    co_await m_storage.remove(pinKey(uid));
}

// The UID is the map's key, so a card holds one customer at a time: linking it again moves it. The
// customer's other cards stay linked.
QCoro::Task<> NfcEnrollmentStore::linkCustomer(QString uid, QString customerId)
{
    uid = upperAscii(uid);
    co_await beginChange();
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kCustomerMapKey);
    map.insert(uid, customerId);
    writeMap(kCustomerMapKey, map);
}

QCoro::Task<> NfcEnrollmentStore::unlinkCustomer(QString uid)
{
    uid = upperAscii(uid);
    co_await beginChange();
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kCustomerMapKey);
    map.remove(uid);
    writeMap(kCustomerMapKey, map);
}

QCoro::Task<> NfcEnrollmentStore::replaceCustomerCards(QString uid, QString customerId)
{
    uid = upperAscii(uid);
    co_await beginChange();
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kCustomerMapKey);
    // With A1 and B2 linked to customers 5 and 8, giving C3 to customer 5 first drops A1, then
    // adds C3, leaving B2 and C3. The insert must come second, or the removal would take the new
    // link out again.
    map.removeIf([&customerId](const auto &link) { return link.value() == customerId; });
    map.insert(uid, customerId);
    writeMap(kCustomerMapKey, map);
}

QCoro::Task<> NfcEnrollmentStore::unlinkCustomerCards(QString customerId)
{
    co_await beginChange();
    ChangeGuard guard{[this] { endChange(); }};

    QMap<QString, QString> map = readMap(kCustomerMapKey);
    // Matches on the stored id, not on the key, so it needs no UID; ids are compared exactly, with
    // their case.
    map.removeIf([&customerId](const auto &link) { return link.value() == customerId; });
    writeMap(kCustomerMapKey, map);
}

QCoro::Task<std::optional<QString>> NfcEnrollmentStore::findStaffByUid(QString uid)
{
    const QMap<QString, QString> map = readMap(kStaffMapKey);
    const auto it = map.constFind(upperAscii(uid));
    co_return it == map.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<std::optional<QString>> NfcEnrollmentStore::findCustomerByUid(QString uid)
{
    const QMap<QString, QString> map = readMap(kCustomerMapKey);
    const auto it = map.constFind(upperAscii(uid));
    co_return it == map.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<QMap<QString, QString>> NfcEnrollmentStore::allStaffLinks()
{
    co_return readMap(kStaffMapKey);
}

QCoro::Task<QMap<QString, QString>> NfcEnrollmentStore::allCustomerLinks()
{
    co_return readMap(kCustomerMapKey);
}

// The two maps are independent, so one UID can stand in both. The staff map is asked first and
// wins.
QCoro::Task<NfcMatch> NfcEnrollmentStore::match(QString uid)
{
    if (const auto staff = co_await findStaffByUid(uid))
        co_return NfcMatch::staff(*staff);
    if (const auto customer = co_await findCustomerByUid(uid))
        co_return NfcMatch::customer(*customer);
    co_return NfcMatch::unknown();
}

// Asks the secure store alone and does not check that the card is still linked; signInWithCard
// looks up the owner first.
QCoro::Task<std::optional<QString>> NfcEnrollmentStore::pinForUid(QString uid)
{
    co_return co_await m_storage.read(pinKey(uid));
}

} // namespace velmora::pos
