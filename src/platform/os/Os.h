// Operating-system services: opening an address in the browser, platform flags.
#pragma once

#include <string>

namespace os {

// Opens an http:// or https:// address in the user's browser without a shell; other schemes are refused.
bool openUrl(const std::string& url);
bool isAndroid();
bool isDesktop();

} // namespace os
