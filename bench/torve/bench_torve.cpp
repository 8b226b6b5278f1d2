// Cost of one uncontended TRVShortProcLock + TRVShortProcUnlock, measured against the floor of
// what it is built on: one flock() lock and unlock on a file that is already open. The lock
// files go to a temporary folder of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lx/platform/NamedMutex.h"
#include "torve/Torve.h"

namespace {

class LockFolder {
public:
    LockFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lx-bench-torve-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        lx::platform::SetNamedObjectDirectory(path_);
    }
    ~LockFolder() {
        lx::platform::SetNamedObjectDirectory("");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

LockFolder& Folder() {
    static LockFolder folder;
    return folder;
}

void BM_FlockPair(benchmark::State& state) {
    const std::string file = Folder().path() + "/bare";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot open the lock file");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(::flock(fd, LOCK_EX | LOCK_NB));
        benchmark::DoNotOptimize(::flock(fd, LOCK_UN));
    }
    ::close(fd);
}
BENCHMARK(BM_FlockPair);

void BM_TrvShortLockUnlock(benchmark::State& state) {
    Folder();
    TRVInit();
    for (auto _ : state) {
        if (TRVShortProcLock("Lumivex", "A1234567", "PX3304", 0) != TRV_OK ||
            TRVShortProcUnlock("Lumivex", "A1234567", "PX3304") != TRV_OK) {
            state.SkipWithError("lock failed");
            break;
        }
    }
    TRVRelease();
}
BENCHMARK(BM_TrvShortLockUnlock);

}  // namespace

BENCHMARK_MAIN();
