// torve_probe: calls libtorve on behalf of the cross-process tests, one command a line:
//   "<thread> <command> [key1 key2 [wait]]"
// with thread 0..7 (each runs its commands in order on a thread of its own, so that one may
// block while the others go on) and the commands init, release, order, orderun, short, shortun,
// long, longun, and exit (the thread ends, whatever it holds, and 0x00000000 is replied once it
// has ended, its thread-local state gone with it; the next command for its number starts a new
// thread). Each reply is "<thread> <result as 0x%08x>". The
// probe ends at the end of its input, whatever its threads are doing.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "torve/Torve.h"

namespace {

constexpr int kThreads = 8;
std::mutex g_outMutex;

void Reply(int thread, const std::string& text) {
    const std::string line = std::to_string(thread) + " " + text + "\n";
    std::lock_guard<std::mutex> lock(g_outMutex);
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(3);
}

std::string Run(const std::string& command) {
    std::istringstream in(command);
    std::string op, k1, k2;
    int wait = 0;
    in >> op >> k1 >> k2 >> wait;
    // "-" stands for a null key
    const char* key1 = k1 == "-" ? nullptr : k1.c_str();
    const char* key2 = k2 == "-" ? nullptr : k2.c_str();
    std::int32_t r;
    if (op == "init") r = TRVInit();
    else if (op == "release") r = TRVRelease();
    else if (op == "order") r = TRVOrderLock("probe", key1, key2);
    else if (op == "orderun") r = TRVOrderUnlock("probe", key1, key2);
    else if (op == "short") r = TRVShortProcLock("probe", key1, key2, wait);
    else if (op == "shortun") r = TRVShortProcUnlock("probe", key1, key2);
    else if (op == "long") r = TRVLongProcLock("probe", key1, key2);
    else if (op == "longun") r = TRVLongProcUnlock("probe", key1, key2);
    else return "unknown";
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(r));
    return text;
}

bool IsExit(const std::string& command) {
    std::istringstream in(command);
    std::string op;
    in >> op;
    return op == "exit";
}

class Worker {
public:
    explicit Worker(int id) : id_(id), thread_([this] { Loop(); }) {}
    // Ends the thread after the commands posted before; the reply waits for its end, so the
    // locks it held are given up by the time the caller reads it.
    void Exit(std::string command) {
        Post(std::move(command));
        std::thread([this] {
            thread_.join();
            Reply(id_, "0x00000000");
        }).detach();
    }
    void Post(std::string command) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(command));
        ready_.notify_one();
    }

private:
    void Loop() {
        for (;;) {
            std::string command;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                command = std::move(queue_.front());
                queue_.pop_front();
            }
            if (IsExit(command)) return;
            Reply(id_, Run(command));
        }
    }
    int id_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> queue_;
    std::thread thread_;
};

}  // namespace

int main() {
    std::unique_ptr<Worker> workers[kThreads];
    std::vector<std::unique_ptr<Worker>> ended;  // their threads may still be finishing
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int thread = -1;
        in >> thread;
        std::string rest;
        std::getline(in, rest);
        if (thread < 0 || thread >= kThreads) {
            Reply(0, "bad-thread");
            continue;
        }
        if (!workers[thread]) workers[thread] = std::make_unique<Worker>(thread);
        if (IsExit(rest)) {
            workers[thread]->Exit(rest);
            ended.push_back(std::move(workers[thread]));
        } else {
            workers[thread]->Post(rest);
        }
    }
    std::_Exit(0);  // threads may still block in a lock; the kernel frees what they hold
}
