#include "platform/os/Installer.h"

#include <utility>

namespace os {

namespace {

// Desktop Linux: packages are installed by the user's own means, never by the game. Every call that would
// touch an installer fails with the same reason; no other application is ever reported as installed.
class DesktopInstaller final : public Installer {
public:
    bool available() const override { return false; }
    Answer isInstalled(const std::string&) override { return {false, ""}; }
    Answer openAppSettings(const std::string&) override { return Unavailable(); }
    Answer canInstall() override { return Unavailable(); }
    Answer requestPermission() override { return Unavailable(); }
    Answer install(const std::string&) override { return Unavailable(); }
    TextAnswer status() override { return {std::nullopt, kReason}; }
    Answer clearStatus() override { return Unavailable(); }

private:
    static constexpr const char* kReason = "installing packages is not available on this platform";
    static Answer Unavailable() { return {false, kReason}; }
};

std::unique_ptr<Installer>& current() {
    static std::unique_ptr<Installer> bridge = std::make_unique<DesktopInstaller>();
    return bridge;
}

} // namespace

Installer& installer() {
    return *current();
}

void setInstaller(std::unique_ptr<Installer> bridge) {
    current() = bridge ? std::move(bridge) : std::make_unique<DesktopInstaller>();
}

} // namespace os
