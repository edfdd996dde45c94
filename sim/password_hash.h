#pragma once
// How the simulator keeps passwords: PBKDF2-HMAC-SHA256 with a random salt per password, written
// as "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>". The store never holds a password itself.

#include <string>
#include <string_view>

namespace platform_sim {

// Slow on purpose: a copied store must not give the passwords away cheaply.
constexpr unsigned kPasswordHashIterations = 100000;

std::string HashPassword(std::string_view password);
// True when the password matches the stored hash. A stored text that is not a hash matches
// nothing.
bool VerifyPassword(std::string_view password, std::string_view stored);
bool IsPasswordHash(std::string_view stored);

}  // namespace platform_sim
