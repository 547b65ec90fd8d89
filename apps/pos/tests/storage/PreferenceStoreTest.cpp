#include "TempHome.h"

#include "core/storage/PreferenceStore.h"

namespace {
class PreferenceStoreTest : public TempHomeTest {};

TEST_F(PreferenceStoreTest, KeepsTextsAndNumbersAndForgetsRemovedKeys)
{
    EXPECT_EQ(PreferenceStore::text(PreferenceStore::kThemeVariant), std::nullopt);
    PreferenceStore::setValue(PreferenceStore::kThemeVariant, QStringLiteral("obsidian"));
    PreferenceStore::setValue(PreferenceStore::kUiFontScale, 1.15);
    PreferenceStore::setValue(PreferenceStore::kNfcStaffMap, QStringLiteral("{\"04AB\":\"u1\"}"));

    EXPECT_EQ(PreferenceStore::text(PreferenceStore::kThemeVariant), QStringLiteral("obsidian"));
    EXPECT_DOUBLE_EQ(PreferenceStore::value(PreferenceStore::kUiFontScale).toDouble(), 1.15);
    EXPECT_EQ(PreferenceStore::text(PreferenceStore::kNfcStaffMap), QStringLiteral("{\"04AB\":\"u1\"}"));

    PreferenceStore::remove(PreferenceStore::kThemeVariant);
    EXPECT_FALSE(PreferenceStore::contains(PreferenceStore::kThemeVariant));
}
} // namespace
