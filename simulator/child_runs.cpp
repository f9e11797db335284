/*
 * Runs copies of a program as child processes, each given its own argument list plus the path of a
 * result file in a fresh temporary folder, and collects what each child writes there. A pool of
 * worker threads takes indices from a shared atomic counter and runs one child at a time through
 * RunAndWait, which uses posix_spawn and waitpid on POSIX and _wspawnv with hand-quoted wide
 * arguments on Windows. Each worker records either the file's text or the first failure under one
 * mutex. The calling thread waits on a condition variable, reports progress, then joins the
 * workers and removes the folder.
 */
#include "simulator/child_runs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "simulator/cli_io.h"

#ifdef _WIN32
#include <process.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>  // GetModuleFileNameW: the program's own path
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// The parent's environment, which posix_spawn passes unchanged to each child; POSIX has the
// program declare it itself.
extern char** environ;
#endif

namespace wm::sim {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The C runtime joins the arguments with spaces into one command line, and the child's runtime
// splits it again: quote so that it gets back exactly these strings.
std::string QuoteArgument(const std::string& a) {
    // A non-empty argument with no whitespace or quote goes through bare; an empty one must still
    // be quoted as "" or it would disappear from the command line.
    if (!a.empty() && a.find_first_of(" \t\n\v\"") == std::string::npos) return a;
    std::string q = "\"";
    // Backslashes are literal except before a quote or at the end, where they must be doubled;
    // e.g. a\"b becomes "a\\\"b", which the child splits back into a\"b.
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < a.size() && a[i] == '\\') {
            ++i;
            ++backslashes;
        }
        if (i == a.size()) {
            q.append(backslashes * 2, '\\');
            break;
        }
        if (a[i] == '"') {
            q.append(backslashes * 2 + 1, '\\');
            q += '"';
        } else {
            q.append(backslashes, '\\');
            q += a[i];
        }
    }
    q += '"';
    return q;
}

int ProcessId() { return _getpid(); }

std::wstring Wide(const std::string& utf8) {
    const std::filesystem::path path = NativePath(utf8);  // UTF-8 to UTF-16, as every path is
    return path.native();
}

// The child's exit status, or -1 with `why` when it could not be started. Its arguments go wide,
// so that a settings file in a folder named in any script reaches the child as it is.
int RunAndWait(const std::string& exe, const std::vector<std::string>& args, std::string& why) {
    // _wspawnv joins these strings with spaces into one command line, so the quoting is what keeps
    // the arguments apart, the program's own path included.
    std::vector<std::wstring> quoted;
    quoted.push_back(Wide(QuoteArgument(exe)));
    for (const std::string& a : args) quoted.push_back(Wide(QuoteArgument(a)));
    std::vector<const wchar_t*> argv;
    for (const std::wstring& q : quoted) argv.push_back(q.c_str());
    argv.push_back(nullptr);
    // With _P_WAIT the call blocks until the child ends and returns its exit code; -1 means it was
    // never started, and errno says why.
    const intptr_t status = _wspawnv(_P_WAIT, Wide(exe).c_str(), argv.data());
    if (status == -1) {
        why = std::strerror(errno);
        return -1;
    }
    return static_cast<int>(status);
}
#else
int ProcessId() { return static_cast<int>(::getpid()); }

int RunAndWait(const std::string& exe, const std::vector<std::string>& args, std::string& why) {
    std::vector<char*> argv;
    // posix_spawn wants mutable char pointers, so the strings are copied into `all`, which
    // outlives the call.
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    const int rc = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        why = std::strerror(rc);
        return -1;
    }
    int status = 0;
    // A wait interrupted by a signal (EINTR) is retried; any other error gives up.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            why = std::strerror(errno);
            return -1;
        }
    }
    // Without WUNTRACED a child that did not exit normally was ended by a signal, reported as -1
    // with the signal's number.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    why = "stopped by signal " + std::to_string(WTERMSIG(status));
    return -1;
}
#endif

}  // namespace

// A folder of our own under the system's temporary folder.
std::optional<fs::path> MakeTempFolder(std::string& why) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        why = ec.message();
        return std::nullopt;
    }
    // The name holds the process id and a random number below 1000000; create_directory returns
    // false without an error when the name is taken, so another is tried, up to 20 times, while a
    // real error stops at once.
    std::random_device device;
    for (int attempt = 0; attempt < 20; ++attempt) {
        const fs::path dir =
            base / ("wobblemere-sim-" + std::to_string(ProcessId()) + "-" + std::to_string(device() % 1000000));
        if (fs::create_directory(dir, ec)) return dir;
        if (ec) {
            why = Utf8Path(dir) + ": " + ec.message();
            return std::nullopt;
        }
    }
    why = "no free name for a temporary folder in " + Utf8Path(base);
    return std::nullopt;
}

std::string SelfExecutable(const char* argv0) {
#ifdef _WIN32
    // Starts at MAX_PATH characters and doubles while the result fills the buffer completely (a
    // truncated path); past 32768 characters it falls back to argv0.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return argv0 ? argv0 : "";
        if (n < path.size()) return Utf8Path(std::filesystem::path(path.substr(0, n)));
        if (path.size() >= 32768) return argv0 ? argv0 : "";
        path.resize(path.size() * 2);
    }
#else
    (void)argv0;
    std::error_code ec;
    // The kernel's link to the running executable, rather than argv0, which may be relative or a
    // name found on PATH; empty where /proc is absent.
    return fs::exists("/proc/self/exe", ec) ? "/proc/self/exe" : "";
#endif
}

std::optional<std::vector<std::string>> RunChildren(const std::string& exe,
                                                    const std::vector<std::vector<std::string>>& argLists,
                                                    unsigned parallel, const std::function<void(size_t)>& progress,
                                                    std::string& problem) {
    const std::optional<fs::path> dir = MakeTempFolder(problem);
    if (!dir) return std::nullopt;

    const size_t n = argLists.size();
    std::vector<std::string> answers(n);
    std::mutex mutex;
    std::condition_variable changed;
    // done counts finished children and workersLeft counts live worker threads; both are guarded
    // by `mutex`, and the waiting loop ends when workersLeft reaches 0.
    size_t done = 0, workersLeft = 0;
    std::string failure;  // the first child's that failed
    // next hands each index out exactly once across threads; stop keeps workers from taking new
    // indices after a failure, while children already running finish.
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        for (;;) {
            const size_t i = next++;
            if (i >= n || stop) break;
            // One file per index, so children running side by side never share one.
            const fs::path file = *dir / ("evening-" + std::to_string(i) + ".json");
            std::vector<std::string> args = argLists[i];
            args.push_back(Utf8Path(file));
            std::string why;
            // The child runs outside the lock, which is what lets several run at once.
            const int status = RunAndWait(exe, args, why);
            std::string answer;
            if (status == 0) {
                std::ifstream in(file, std::ios::binary);
                std::ostringstream text;
                text << in.rdbuf();
                // An unopenable file leaves the stream failed and counts as no answer; an empty
                // file that exists is an empty answer.
                if (!in) why = "it wrote no answer";
                answer = text.str();
            } else if (status > 0) {
                why = "it exited with status " + std::to_string(status);
            }
            std::lock_guard<std::mutex> lock(mutex);
            // Only the first failure's message is kept; later ones still set stop.
            if (!why.empty()) {
                if (failure.empty()) failure = "child run " + std::to_string(i + 1) + " of " + std::to_string(n) + " failed: " + why;
                stop = true;
            } else {
                answers[i] = std::move(answer);
            }
            ++done;
            changed.notify_one();
        }
        // A worker leaving decrements under the lock and notifies, so the wait loop can see the
        // last one go.
        std::lock_guard<std::mutex> lock(mutex);
        --workersLeft;
        changed.notify_one();
    };

    // parallel is clamped to between 1 and n, with at least one thread when n is 0; e.g. parallel
    // 8 with 3 lists gives 3 threads, parallel 0 gives 1.
    const size_t count = std::clamp<size_t>(parallel, 1, std::max<size_t>(n, 1));
    std::vector<std::thread> workers;
    // Set before any thread starts, so none can decrement it before it is counted.
    workersLeft = count;
    for (size_t w = 0; w < count; ++w) workers.emplace_back(work);
    {
        std::unique_lock<std::mutex> lock(mutex);
        size_t shown = 0;
        while (workersLeft > 0) {
            // The lock is dropped around progress so the callback never holds up workers recording
            // results; several children may finish meanwhile, so the counts shown can skip
            // numbers.
            changed.wait(lock, [&] { return done != shown || workersLeft == 0; });
            if (done != shown && progress) {
                shown = done;
                lock.unlock();
                progress(shown);
                lock.lock();
            }
            // Without this, a missing progress callback would leave done != shown true and the
            // wait would spin.
            shown = done;
        }
    }
    for (std::thread& t : workers) t.join();
    std::error_code ec;
    // A folder that cannot be removed is ignored; the answers still stand.
    fs::remove_all(*dir, ec);
    // Any failure discards every answer, including those that succeeded.
    if (!failure.empty()) {
        problem = failure;
        return std::nullopt;
    }
    return answers;
}

}  // namespace wm::sim
