/*
 * Opens web addresses in the user's browser through xdg-open and tells which platform the build is
 * for.
 */
#include "platform/os/Os.h"

#include "platform/util/Log.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace os {

bool openUrl(const std::string& url) {
    bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    bool clean = url.find_first_of(" \t\r\n\"'`") == std::string::npos;
    if (!web || !clean) {
        logging::warn("Os", "refused to open an address that is not http or https");
        return false;
    }
    pid_t pid = 0;
    // The address travels as a single argument and no shell parses it.
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) {
        logging::warn("Os", "xdg-open could not be started");
        return false;
    }
    // xdg-open hands the address to the browser and exits; reap it so no zombie is left.
    int status = 0;
    // Blocks the calling thread until xdg-open exits.
    waitpid(pid, &status, 0);
    // A death by signal or a nonzero exit code counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isAndroid() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

bool isDesktop() { return !isAndroid(); }

} // namespace os
