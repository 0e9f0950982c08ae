// Where named resources live: resources/ beside the executable, then $TARVOK_RECURSOS. A name has no
// extension ("Modelos/roca"); the caller lists the extensions its loader understands, in preference order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// The search roots in order (existing directories only).
std::vector<std::string> roots();
// Adds a root searched before the others (tests, tools).
void addRoot(std::string dir);
void clearExtraRoots();
// With false, only the roots added with addRoot are searched (tests that need a pack of their own).
void useDefaultRoots(bool on);
// The first existing file root/name+ext; null when none. Names that climb out of a root ("..", absolute
// paths) are refused.
std::optional<std::string> find(std::string_view name, const std::vector<std::string>& extensions);

} // namespace resources
