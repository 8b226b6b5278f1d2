// device_lock_holder <serial> <product>: takes the short-process lock of one monitor, prints
// the status as "0x%08x", holds the lock until its standard input ends, then releases it.
#include <unistd.h>

#include <cstdio>

#include "torve/Torve.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    TRVInit();
    const std::int32_t status = TRVShortProcLock("holder", argv[1], argv[2], 0);
    std::printf("0x%08x\n", static_cast<unsigned>(status));
    std::fflush(stdout);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    if (status == TRV_OK) TRVShortProcUnlock("holder", argv[1], argv[2]);
    TRVRelease();
    return 0;
}
