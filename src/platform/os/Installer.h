// The bridge to the platform's package installer: whether this platform installs downloaded packages
// itself, the permission to do so, starting the system installer and reading its progress, and asking about
// (or opening the settings page of) another installed application. Desktop Linux installs nothing: its
// bridge says so and never runs a downloaded file. The Android port sets its own bridge at start-up.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace os {

class Installer {
public:
    // The outcome of one call into the platform. `error` is empty when the call worked; otherwise it says
    // why, and `value` / `text` are not to be relied on.
    struct Answer {
        bool value = false;
        std::string error;
    };
    struct TextAnswer {
        std::optional<std::string> text; // absent when the platform had nothing to say
        std::string error;
    };

    virtual ~Installer() = default;

    // True when this platform can install the packages the game downloads (the game then downloads them).
    virtual bool available() const = 0;
    // Whether the application with this package name is installed.
    virtual Answer isInstalled(const std::string& package) = 0;
    // Opens the system settings page of that application (so that the user can remove it).
    virtual Answer openAppSettings(const std::string& package) = 0;
    // Whether this application may install packages now, and asking the user for that permission.
    virtual Answer canInstall() = 0;
    virtual Answer requestPermission() = 0;
    // Starts the system installer on a local package file that the caller has already verified.
    virtual Answer install(const std::string& path) = 0;
    // The installer's status: "confirmar" while the system asks the user, "error" + a separator + the
    // reason after a failure, anything else while working or idle. clearStatus resets it.
    virtual TextAnswer status() = 0;
    virtual Answer clearStatus() = 0;
};

// The platform's bridge (the desktop one unless another was set).
Installer& installer();
// Replaces the bridge (a port at start-up, tests); null restores the platform's own.
void setInstaller(std::unique_ptr<Installer> bridge);

} // namespace os
