#pragma once

#include <QString>

namespace velmora::platform {

// `text` in capitals by the rules of the language it is written in:
// Azerbaijani and Turkish raise i to İ ("Maliyyə" gives "MALİYYƏ"), where
// QString::toUpper, the plain Unicode mapping, would give I.
QString upperInLanguage(const QString &languageCode, const QString &text);

// The same for a text in the language chosen now (a heading from the table).
QString upperInLanguage(const QString &text);

// Ids and codes that are never shown as words of a language (card numbers in
// hex, role and status codes, currency codes, language codes): only a-z are
// raised, so the result is the same whatever language is chosen and a code
// compares equal however it was typed.
QString upperAscii(const QString &text);

} // namespace velmora::platform
