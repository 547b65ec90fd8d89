#pragma once

#include <QString>

#include <optional>

namespace velmora::kds {

// Which step of the sign-in the display is at.
enum class AuthStage { brand, email, ready };

// The display's sign-in as the screens see it; an immutable value replaced
// through copyWith.
struct AuthState
{
    AuthStage stage = AuthStage::brand;
    bool loading = false;
    std::optional<QString> brandSlug;
    std::optional<QString> tenantId;
    std::optional<QString> tenantName;
    std::optional<QString> userId;
    std::optional<QString> userName;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> lastError;

    // What a copy changes. A field left out keeps its value, except lastError:
    // a change that names no error clears the one shown.
    struct Changes
    {
        std::optional<AuthStage> stage;
        std::optional<bool> loading;
        std::optional<std::optional<QString>> brandSlug;
        std::optional<std::optional<QString>> tenantId;
        std::optional<std::optional<QString>> tenantName;
        std::optional<std::optional<QString>> userId;
        std::optional<std::optional<QString>> userName;
        std::optional<std::optional<QString>> accessToken;
        std::optional<std::optional<QString>> refreshToken;
        std::optional<QString> lastError;
    };
    AuthState copyWith(const Changes &changes) const;

    bool operator==(const AuthState &) const = default;
};

} // namespace velmora::kds
