/*
 * Keeps Azerbaijani wording for a settings page as shared constants; being inline, each is one
 * object across all the sources that include it, and QStringLiteral builds its text at compile
 * time, so no conversion runs at start-up.
 */
#pragma once

#include <QString>

// The settings screen's fixed texts, spelled once.
namespace kds::settingstexts {

inline const QString kTitle = QStringLiteral("Tənzimləmələr");
inline const QString kSave = QStringLiteral("Yadda saxla");
inline const QString kSaving = QStringLiteral("Saxlanılır...");
inline const QString kSaved = QStringLiteral("Tənzimləmələr yadda saxlanıldı");
inline const QString kNotSaved =
        QStringLiteral("Tənzimləmələr yadda saxlanılmadı. Yenidən cəhd edin.");
inline const QString kGeneral = QStringLiteral("Ümumi");
inline const QString kOrderHandling = QStringLiteral("Sifariş idarəetməsi");
inline const QString kKitchenName = QStringLiteral("Mətbəxin adı");
inline const QString kKitchenNameHint = QStringLiteral("Mətbəx adı");
inline const QString kKitchenNameDefault = QStringLiteral("Mətbəx");

} // namespace kds::settingstexts
