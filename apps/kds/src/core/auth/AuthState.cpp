/*
 * Builds the next sign-in value from the current one and a set of changes, leaving the original
 * untouched.
 */
#include "core/auth/AuthState.h"

namespace velmora::kds {

AuthState AuthState::copyWith(const Changes &changes) const
{
    AuthState next = *this;
    if (changes.stage)
        next.stage = *changes.stage;
    if (changes.loading)
        next.loading = *changes.loading;
    // For the nested optionals the outer one says "change this" and the inner one is the new
    // value, so an outer optional holding an empty inner one clears the field.
    if (changes.brandSlug)
        next.brandSlug = *changes.brandSlug;
    if (changes.tenantId)
        next.tenantId = *changes.tenantId;
    if (changes.tenantName)
        next.tenantName = *changes.tenantName;
    if (changes.userId)
        next.userId = *changes.userId;
    if (changes.userName)
        next.userName = *changes.userName;
    if (changes.accessToken)
        next.accessToken = *changes.accessToken;
    if (changes.refreshToken)
        next.refreshToken = *changes.refreshToken;
    next.lastError = changes.lastError;
    return next;
}

} // namespace velmora::kds
