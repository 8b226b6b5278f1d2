// Cost of one uncontended TRVShortProcLock + TRVShortProcUnlock, measured against the floor of
// its protocol: the same four flock() calls (long lock taken as a probe, short lock taken, long
// probe given back, short lock given back) on two lock files kept open. The lock files go to a
// temporary folder of their own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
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

void BM_FourFlocks(benchmark::State& state) {
    const std::string longFile = Folder().path() + "/bare.Long", shortFile = Folder().path() + "/bare.Short";
    const int longFd = ::open(longFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    const int shortFd = ::open(shortFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (longFd < 0 || shortFd < 0) {
        state.SkipWithError("cannot open the lock files");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(::flock(longFd, LOCK_EX | LOCK_NB));
        benchmark::DoNotOptimize(::flock(shortFd, LOCK_EX | LOCK_NB));
        benchmark::DoNotOptimize(::flock(longFd, LOCK_UN));
        benchmark::DoNotOptimize(::flock(shortFd, LOCK_UN));
    }
    ::close(longFd);
    ::close(shortFd);
}
BENCHMARK(BM_FourFlocks);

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

int main(int argc, char** argv) {
    return lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        r.PrintRatio("BM_TrvShortLockUnlock", "BM_FourFlocks", 2.0);
    });
}
