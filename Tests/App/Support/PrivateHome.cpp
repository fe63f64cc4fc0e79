// Every test program of the application runs in a home of its own: a temporary folder, made before `main` starts and
// removed when the program ends, that TMPDIR, HOME and the XDG folders name. Whatever the application writes to its
// standard places while a test drives it (its settings, the desktop icon, Qt's runtime folder, a file dialog's state,
// the scratch settings of the appearance) lands there, so no test writes outside the temporary folders it makes, and
// two runs on one machine never share a file.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class PrivateHome {
public:
    PrivateHome() {
        std::error_code error;
        std::string pattern = (fs::temp_directory_path(error) / "mossbridge-test-home-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) return;  // the tests then run in the usual places
        root_ = pattern;
        for (const char* folder : {"tmp", "home", "config", "data", "cache", "runtime"}) {
            fs::create_directory(root_ / folder, error);
        }
        fs::permissions(root_ / "runtime", fs::perms::owner_all, error);
        ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
    }
    ~PrivateHome() {
        if (root_.empty()) return;
        std::error_code error;
        // A test may have taken the write permission from a folder to make a write fail.
        for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
        }
        fs::remove_all(root_, error);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    fs::path root_;
};

const PrivateHome home;

}  // namespace
