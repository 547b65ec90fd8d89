/*
 * Writes a few preferences through the static PreferenceStore, reads them back as text and as a
 * number, and checks that a removed key is gone.
 */
#include "TempHome.h"

#include "core/storage/PreferenceStore.h"

namespace {
class PreferenceStoreTest : public TempHomeTest
{
};

TEST_F(PreferenceStoreTest, KeepsTextsAndNumbersAndForgetsRemovedKeys)
{
    // A key not yet written reads as nullopt rather than as an empty string, so this check has to
    // come before the first setValue.
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kThemeVariant), std::nullopt);
    PreferenceStore::setValue(PreferenceKeys::kThemeVariant, QStringLiteral("obsidian"));
    PreferenceStore::setValue(PreferenceKeys::kUiFontScale, 1.15);
    PreferenceStore::setValue(PreferenceKeys::kNfcStaffMap, QStringLiteral("{\"04AB\":\"u1\"}"));

    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kThemeVariant), QStringLiteral("obsidian"));
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceKeys::kUiFontScale).toDouble(), 1.15);
    EXPECT_EQ(PreferenceStore::text(PreferenceKeys::kNfcStaffMap),
              QStringLiteral("{\"04AB\":\"u1\"}"));

    PreferenceStore::remove(PreferenceKeys::kThemeVariant);
    EXPECT_FALSE(PreferenceStore::contains(PreferenceKeys::kThemeVariant));
}
} // namespace
