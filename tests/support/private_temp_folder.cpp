// Every test process keeps its temporary files in a folder of its own, <root>/zt-XXXXXX,
// which TMPDIR names for it and for every program it starts (QTemporaryDir and
// QDir::tempPath follow TMPDIR), so a test killed outright (a time-out's SIGKILL, which
// runs no destructor) leaves one folder that the next test process to start removes.
//
// The owner holds a lock on its folder for as long as it lives; the kernel drops the lock
// however the process ends, so a reused pid is never mistaken for the owner. The owner
// writes ".owner" (its pid and start time, for whoever looks) only once it holds the lock:
// a folder with ".owner" whose lock can be taken belongs to a process that is gone. The
// name stays short: servers the tests start put their Unix sockets below it.
//
// Linked into every test executable; it runs before main.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kRootVariable = "ZENTRA_TEST_TMP_ROOT";
constexpr const char* kPrefix = "zt-";
// A folder whose owner died before writing ".owner" goes once it is this old.
constexpr time_t kUnclaimedSeconds = 600;

// The folder all test processes put theirs in: the one a test process started this one
// with, else TMPDIR, else /tmp.
std::string rootFolder()
{
    for (const char* variable : {kRootVariable, "TMPDIR"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return "/tmp";
}

// This process's start time in clock ticks since boot (field 22 of /proc/self/stat).
std::string startTime()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return "?";
    std::size_t at = close + 2;  // field 3
    for (int field = 3; field < 22; ++field) {
        const std::size_t space = text.find(' ', at);
        if (space == std::string::npos)
            return "?";
        at = space + 1;
    }
    return text.substr(at, text.find(' ', at) - at);
}

// Removes `folder` when the process that made it is gone; its lock is held while removing
// so that two test processes starting at once do not both remove it.
void removeWhenOwnerGone(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    struct stat info {};
    const bool mine = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid();
    if (mine && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        std::error_code ignored;
        const bool claimed = std::filesystem::exists(folder + "/.owner", ignored);
        if (claimed || ::time(nullptr) - info.st_mtime > kUnclaimedSeconds)
            std::filesystem::remove_all(folder, ignored);
    }
    ::close(fd);  // drops the lock
}

void removeFoldersOfEndedTests(const std::string& root)
{
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) == 0)
            removeWhenOwnerGone(root + '/' + name);
    }
    ::closedir(dir);
}

class PrivateTempFolder {
public:
    PrivateTempFolder()
    {
        const std::string root = rootFolder();
        removeFoldersOfEndedTests(root);
        std::string name = root + '/' + kPrefix + "XXXXXX";
        if (!::mkdtemp(name.data()))
            return;  // the tests then use the root itself, as they did before
        // Others may pass through, as through /tmp, to what a test gives them below it (the
        // mail server's users reach their mail folder); they cannot list it.
        ::chmod(name.c_str(), 0711);
        m_fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
            return;
        }
        std::ofstream(name + "/.owner") << ::getpid() << ' ' << startTime() << '\n';
        m_folder = name;
        m_owner = ::getpid();
        ::setenv(kRootVariable, root.c_str(), 1);
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~PrivateTempFolder()
    {
        // A process forked from this one without a new program (a death test's child)
        // leaves the folder to its parent.
        if (m_folder.empty() || ::getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        ::close(m_fd);
    }
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

private:
    std::string m_folder;
    int m_fd = -1;
    pid_t m_owner = 0;
};

// Made before, and removed after, any other static object of the test.
__attribute__((init_priority(101))) const PrivateTempFolder privateTempFolder;

}  // namespace
