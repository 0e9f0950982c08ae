/*
 * Resolves the application's data directory and does whole-file reads and atomic replacements with
 * POSIX calls and std::filesystem. The directory is settled on first use and then cached, so
 * setAppName must run before the first dataDirectory() or dataPath() call to affect it. File
 * system failures come back through return values, and failed writes or directory creation also
 * log a warning.
 */
#include "platform/store/Files.h"

#include "platform/util/Log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace files {
namespace {
std::string gApp = "app";
std::string gDataDir;
} // namespace

void setAppName(std::string name) {
    gApp = std::move(name);
}

void setDataDirectory(std::string dir) {
    gDataDir = std::move(dir);
    makeDirectories(gDataDir);
}

const std::string& dataDirectory() {
    if (gDataDir.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        // An empty variable counts as unset. With only HOME=/home/u and the default name, the
        // result is /home/u/.local/share/app; with neither variable it is ./app under the working
        // directory.
        std::string base = xdg && *xdg ? xdg : (home && *home ? std::string(home) + "/.local/share" : ".");
        gDataDir = base + "/" + gApp;
        makeDirectories(gDataDir);
    }
    return gDataDir;
}

std::string dataPath(std::string_view name) {
    return dataDirectory() + "/" + std::string(name);
}

std::string executableDirectory() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.parent_path().string();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool makeDirectories(const std::string& path, bool ownerOnly) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    fs::create_directories(path, ec);
    if (ec) {
        logging::warn("Files", "cannot create " + path + ": " + ec.message());
        return false;
    }
    // Reached only when the directory was missing, so an existing one keeps its mode. Only the
    // last level is tightened; parents created on the way keep the default mode.
    if (ownerOnly) ::chmod(path.c_str(), 0700);
    return true;
}

ReadResult readFile(const std::string& path, size_t maxBytes) {
    ReadResult r;
    // Drops any partly read bytes, so a failed result carries only a status and a reason.
    auto fail = [&](ReadStatus status, std::string why) {
        r.status = status;
        r.error = std::move(why);
        r.bytes.clear();
        return r;
    };
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        // ENOTDIR means that something along the path is not a directory, so nothing can exist at
        // the full path.
        if (e == ENOENT || e == ENOTDIR) return fail(ReadStatus::Missing, std::strerror(e));
        return fail(ReadStatus::Unreadable, std::strerror(e));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // Queries the open descriptor, not the path, so the checks apply to the very file that is
    // read.
    if (::fstat(fd, &st) != 0) return fail(ReadStatus::Unreadable, std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(ReadStatus::Unreadable, "not a regular file");
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return fail(ReadStatus::TooLarge, "larger than the limit of " + std::to_string(maxBytes) + " bytes");
    // The size is only a hint: a file that grows while it is read, or a pseudo-file that reports 0, is
    // read on in chunks and still stopped at the bound.
    r.bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    char chunk[16384];
    while (true) {
        // Fills the presized buffer first, then appends chunks: a file reported as 100 bytes that
        // grows to 150 gets 100 in place and 50 by chunk.
        bool inPlace = done < r.bytes.size();
        char* dst = inPlace ? r.bytes.data() + done : chunk;
        size_t want = inPlace ? r.bytes.size() - done : sizeof chunk;
        ssize_t n = ::read(fd, dst, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(ReadStatus::Unreadable, std::strerror(errno));
        }
        if (n == 0) break;
        if (!inPlace) {
            // Only appended bytes need this test, as the presized part was held to maxBytes above.
            if (done + static_cast<size_t>(n) > maxBytes)
                return fail(ReadStatus::TooLarge, "larger than the limit of " + std::to_string(maxBytes) + " bytes");
            r.bytes.append(chunk, static_cast<size_t>(n));
        }
        done += static_cast<size_t>(n);
    }
    // Cuts off the unfilled tail if the file shrank during the read.
    r.bytes.resize(done);
    r.status = ReadStatus::Ok;
    return r;
}

std::optional<std::string> readText(const std::string& path, size_t maxBytes) {
    ReadResult r = readFile(path, maxBytes);
    if (r.status != ReadStatus::Ok) return std::nullopt;
    return std::move(r.bytes);
}

bool writeAtomic(const std::string& path, std::string_view bytes, bool ownerOnly) {
    fs::path target(path);
    if (target.has_parent_path()) makeDirectories(target.parent_path().string(), ownerOnly);
    // rename() is atomic only within one filesystem, hence the same directory; the process id
    // keeps two processes off each other's temporary file.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) {
        logging::warn("Files", "cannot write " + tmp + ": " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        // write() may take only part of the data, so the loop goes on from done.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            logging::warn("Files", "write failed for " + tmp + ": " + std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        logging::warn("Files", "cannot flush " + tmp + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The data was flushed first; otherwise a crash could leave the new name on disk pointing at
    // content that never got there.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        logging::warn("Files", "cannot replace " + path + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the file is already replaced, so a failure here does not change the result.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    // Also false when there was nothing to remove.
    return fs::remove(path, ec);
}

} // namespace files
