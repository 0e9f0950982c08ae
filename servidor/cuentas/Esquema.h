// The account store's schema, versioned: each step moves the store from one version to the next, inside
// one transaction that keeps other processes out, and the version reached is written with it. A store
// newer than this program is refused rather than touched.
#pragma once

#include "servidor/cuentas/Base.h"

#include <string>
#include <vector>

namespace cuentas::Esquema {

// The statements of each step, in order: step i takes the store from version i to version i + 1.
const std::vector<std::string>& Pasos();
inline int Version() {
    return static_cast<int>(Pasos().size());
}
// The store's version (0 for an empty store).
int Actual(Base& b);
// Brings the store to Version(). False with the reason in `error` for a store newer than this program.
bool Migrar(Base& b, std::string& error, int hasta = Version());

} // namespace cuentas::Esquema
