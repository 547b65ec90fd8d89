#pragma once

#include <QString>

// The kitchen display speaks Azerbaijani only and has no text table: the
// texts its services put into their states, spelled once.
namespace kds::texts {

inline const QString kBrandNotFound = QStringLiteral("Bu adda restoran tapılmadı");
inline const QString kBrandCheckFailed = QStringLiteral("Yoxlama xətası");
inline const QString kErrorPrefix = QStringLiteral("Xəta: ");
inline const QString kNoBrand = QStringLiteral("Brend tapılmadı, başdan başlayın");
inline const QString kWrongCredentials = QStringLiteral("Email və ya şifrə yanlışdır");
inline const QString kNoServer = QStringLiteral("Serverə qoşulmaq mümkün olmadı");
inline const QString kServerError = QStringLiteral("Server xətası");
inline const QString kSessionExpired = QStringLiteral("Sessiya bitib. Yenidən daxil olun.");
inline const QString kDefaultUserName = QStringLiteral("Kitchen");

} // namespace kds::texts
