#include "platform/storage/JsonMembers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace velmora::platform {

namespace {

// The index of the quote that closes the string starting at `open`.
qsizetype closingQuote(const QByteArray &json, qsizetype open)
{
    qsizetype i = open + 1;
    while (i < json.size()) {
        if (json.at(i) == '\\')
            i += 2;
        else if (json.at(i) == '"')
            return i;
        else
            ++i;
    }
    return json.size();
}

QString decodedString(const QByteArray &quoted)
{
    return QJsonDocument::fromJson("[" + quoted + "]").array().at(0).toString();
}

} // namespace

std::optional<QList<QPair<QString, QJsonValue>>> jsonObjectMembersInOrder(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    // The text is valid JSON: the names are the strings at the top level that
    // stand first or after a comma.
    QList<QPair<QString, QJsonValue>> members;
    QSet<QString> seen;
    int depth = 0; // nesting below the top-level object
    bool nameNext = true;
    for (qsizetype i = json.indexOf('{') + 1; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            const qsizetype close = closingQuote(json, i);
            if (depth == 0 && nameNext) {
                const QString name = decodedString(json.mid(i, close - i + 1));
                if (!seen.contains(name)) {
                    seen.insert(name);
                    members.append({name, object.value(name)});
                }
                nameNext = false;
            }
            i = close;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        } else if (c == ',' && depth == 0) {
            nameNext = true;
        }
    }
    return members;
}

QByteArray jsonObjectTextInOrder(const QList<QPair<QString, QJsonValue>> &members)
{
    // Each name and value is written by QJsonDocument as the only element of
    // an array, so escaping stays Qt's.
    auto element = [](const QJsonValue &value) {
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    };
    QByteArray out("{");
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (i > 0)
            out += ',';
        out += element(members.at(i).first);
        out += ':';
        out += element(members.at(i).second);
    }
    out += '}';
    return out;
}

} // namespace velmora::platform
