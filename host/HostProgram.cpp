#include "HostProgram.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lx/orvane/Helpers.h"
#include "lx/orvane/Logger.h"
#include "lx/platform/NamedMutex.h"
#include "lx/platform/Signals.h"
#include "lx/platform/Uevent.h"
#include "maker_usb.h"
#include "torve/Torve.h"

namespace lx::host {

namespace platform = lx::platform;

namespace {

constexpr const char* kClassName = "LXOrvane";
constexpr const char* kMutexName = "Global\\LXOrvane";

std::uint64_t TickCount() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// The host's delays and the stop that cuts them: the display-change threads still alive and
// whether the stop has come. The stop is raised by SIGTERM and SIGINT before the window hears of
// them, and by the shutdown, which then waits for the display-change threads before it
// releases the screens. A raised stop ends every delay at once, and no search or screen reading
// follows a delay it ended. Never destroyed: a thread may still leave it after main.
struct Delays {
    std::mutex lock;
    std::condition_variable changed;
    int displayThreads = 0;
    bool stopping = false;
};

Delays& HostDelays() {
    static Delays* delays = new Delays;
    return *delays;
}

// True when the whole delay went by without the stop; false at once once the stop is raised.
bool DelayUnlessStopped(unsigned milliseconds) {
    Delays& delays = HostDelays();
    std::unique_lock<std::mutex> guard(delays.lock);
    return !delays.changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return delays.stopping; });
}

void RaiseStop() {
    Delays& delays = HostDelays();
    {
        std::lock_guard<std::mutex> guard(delays.lock);
        delays.stopping = true;
    }
    delays.changed.notify_all();
}

struct HostState {
    lx::orvane::Application* application = nullptr;
    HostTiming timing;
    platform::NamedMutexHandle mutex;
    bool mutexHeld = false;
    std::atomic<platform::HWND> window{nullptr};
    void* notification = nullptr;
    std::uint64_t previousDisplayChange = TickCount();
    // A change of the maker's monitors is posted and not yet taken by the window thread.
    std::atomic<bool> makerChangeQueued{false};
};

HostState& State() {
    static HostState state;
    return state;
}

void StopDisplayThreads() {
    RaiseStop();
    Delays& delays = HostDelays();
    std::unique_lock<std::mutex> guard(delays.lock);
    delays.changed.wait(guard, [&] { return delays.displayThreads == 0; });
}

void Shutdown() {
    HostState& state = State();
    platform::WTSUnRegisterSessionNotification(state.window.load());
    if (state.notification) {
        DNHelperUnregisterDeviceNotification(state.notification);
        state.notification = nullptr;
    }
    if (state.application) state.application->exit();
    StopDisplayThreads();
    ReleaseScreens();
    ReleaseMonitors();
    TRVRelease();
    if (state.mutexHeld) {
        state.mutex.Release();
        state.mutex.Close();
        state.mutexHeld = false;
    }
    platform::CoUninitialize();
}

void OnDisplayChange() {
    HostState& state = State();
    const std::uint64_t now = TickCount();
    const auto elapsed = static_cast<std::uint32_t>(now - state.previousDisplayChange);
    Delays& delays = HostDelays();
    {
        std::lock_guard<std::mutex> guard(delays.lock);
        if (!delays.stopping) {
            ++delays.displayThreads;
            try {
                std::thread(DisplayChangeThread, elapsed).detach();
            } catch (const std::system_error&) {
                --delays.displayThreads;  // no thread: the change is dropped
            }
        }
    }
    state.previousDisplayChange = now;
}

// The maker's monitors (its vendor id, a product of device category 1).
bool IsMakerMonitor(std::uint16_t vendorId, std::uint16_t productId) {
    return vendorId == kMakerUsbVendorId && DNHelperGetDORVDeviceCategory(productId) == 1;
}

// Posts a change of the maker's monitors unless one is queued already: the queued one searches
// after this change too (its delay starts when the window thread takes it), so a burst costs
// the search under way and one more, and the queue does not grow with it. The number of
// windows reached; 0 for a change left to the queued one.
int PostMakerChangeOnce(const std::function<int()>& post) {
    std::atomic<bool>& queued = State().makerChangeQueued;
    if (queued.exchange(true)) return 0;
    const int reached = post();
    if (reached == 0) queued.store(false);  // nothing queued after all
    return reached;
}

// What the uevent listener posts, with the maker's arrivals and removals through the gate above.
int PostHostUevent(const platform::Uevent& event) {
    const bool makerChange = (event.kind == platform::UeventKind::DeviceArrival ||
                              event.kind == platform::UeventKind::DeviceRemoval) &&
                             event.hasIds && IsMakerMonitor(event.vendorId, event.productId);
    if (!makerChange) return platform::PostUevent(event);
    return PostMakerChangeOnce([&] { return platform::PostUevent(event); });
}

void OnDeviceChange(platform::WPARAM wParam, platform::LPARAM lParam) {
    DNDeviceRecord record{};
    const int kind = DNHelperParseMessage(wParam, reinterpret_cast<const void*>(lParam), &record);
    if ((kind == 1 || kind == 2) && IsMakerMonitor(record.vendorId, record.productId)) {
        // Taken: a change that comes during the delay queues again and gets a search after it.
        State().makerChangeQueued.store(false);
        if (DelayUnlessStopped(State().timing.deviceDelayMs)) UpdateMonitors();
    }
}

void OnSignal(int signal) {
    HostState& state = State();
    static std::atomic<bool> closing{false};
    switch (signal) {
        case SIGTERM:
        case SIGINT:
            // Raised before WM_CLOSE is queued: a delay under way on the window thread ends at
            // once, and what waits in the queue ahead of WM_CLOSE searches nothing.
            RaiseStop();
            if (!closing.exchange(true)) platform::PostMessage(state.window.load(), platform::WM_CLOSE, 0, 0);
            break;
        case SIGUSR1:
            platform::BroadcastDisplayChange();
            break;
        case SIGUSR2:
            PostMakerChangeOnce([] {
                return platform::BroadcastDeviceInterfaceChange(
                    platform::DBT_DEVICEARRIVAL, platform::GUID_DEVINTERFACE_USB_DEVICE,
                    MakerDeviceName(kMakerUsbVendorId, kMakerUsbMonitorProductId));
            });
            break;
        default:
            break;
    }
}

// A line of the system-event sources in the agent's log, on the thread that writes it.
void LogSourceLine(const std::string& line) {
    lx::orvane::GetLogStream().warning() << "<Host> " << line << std::endl;
}

// The sources the options name that can be opened, and one line saying what the host hears.
std::vector<std::unique_ptr<platform::EventSource>> OpenSources(const HostTiming& timing) {
    std::vector<std::unique_ptr<platform::EventSource>> sources;
    if (timing.watchSystem) {
        platform::SystemEventOptions options = timing.system;
        options.uevent.post = PostHostUevent;
        sources = platform::OpenSystemEventSources(options, LogSourceLine);
    }
    std::string heard;
    for (const auto& source : sources) heard += source->describe() + ", ";
    lx::orvane::GetLogStream().information() << "<Host> Listens to " << heard << "SIGUSR1 and SIGUSR2." << std::endl;
    return sources;
}

}  // namespace

std::string MakerDeviceName(std::uint16_t vendorId, std::uint16_t productId) {
    return platform::UsbDeviceInterfaceName(vendorId, productId, "SIMULATED");
}

platform::HWND HostWindow() { return State().window.load(); }

void DisplayChangeThread(std::uint32_t elapsed) {
    if (elapsed > State().timing.displayQuietMs && DelayUnlessStopped(State().timing.displayDelayMs)) UpdateScreens();
    Delays& delays = HostDelays();
    std::lock_guard<std::mutex> guard(delays.lock);
    --delays.displayThreads;
    delays.changed.notify_all();
}

platform::LRESULT HostWindowProc(platform::HWND window, unsigned message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) {
    switch (message) {
        case platform::WM_DESTROY:
            Shutdown();
            platform::PostQuitMessage(0);
            return 0;
        case platform::WM_QUIT:
            Shutdown();
            platform::DefWindowProc(window, message, wParam, lParam);
            return 0;
        case platform::WM_DISPLAYCHANGE:
            OnDisplayChange();
            return 0;
        case platform::WM_DEVICECHANGE:
            OnDeviceChange(wParam, lParam);
            return 0;
        default:
            return platform::DefWindowProc(window, message, wParam, lParam);
    }
}

std::string GetModuleDirectory() {
    std::vector<char> buffer;
    std::size_t size = 260;
    bool fits = false;
    for (int call = 0; call < 3 && !fits; ++call, size *= 2) {
        buffer.assign(size, '\0');
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return "";
        fits = static_cast<std::size_t>(length) < buffer.size();
    }
    if (!fits) return "";
    const std::string path(buffer.data());
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

void ReportUnusableLock(const std::string& path, int error) {
    // The lock layer reports a FIFO, device or folder in the lock file's place as EINVAL.
    const std::string cause = error == EINVAL ? "not a regular file" : std::strerror(error);
    std::fprintf(stderr, "LXOrvane: cannot use the instance lock file %s: %s\n", path.c_str(), cause.c_str());
}

}  // namespace

int HostMain(lx::orvane::Application& application, const HostTiming& timing) {
    HostState& state = State();
    state.application = &application;
    state.timing = timing;
    {
        std::lock_guard<std::mutex> guard(HostDelays().lock);
        HostDelays().stopping = false;
    }
    state.makerChangeQueued.store(false);

    // Another instance holding the lock ends this one without a word; a lock file that cannot be
    // used at all says why, or it would look the same.
    int lockError = 0;
    state.mutex = platform::NamedMutexHandle::Open(kMutexName, &lockError);
    if (!state.mutex) {
        ReportUnusableLock(platform::NamedMutexPath(kMutexName), lockError);
        return -1;
    }
    const platform::WaitResult locked = state.mutex.Wait(0);
    if (locked == platform::WaitResult::Failed) ReportUnusableLock(state.mutex.path(), errno);
    if (locked != platform::WaitResult::Acquired) return -1;
    state.mutexHeld = true;
    platform::CoInitializeEx(nullptr, 0);
    if (!platform::IsClassRegistered(kClassName) && !platform::RegisterClass(kClassName, HostWindowProc)) return -1;
    platform::HWND window = platform::CreateWindow(kClassName, "LXOrvane");
    if (!window) return -1;
    state.window.store(window);
    platform::WTSRegisterSessionNotification(window, platform::NOTIFY_FOR_THIS_SESSION);
    state.notification = DNHelperRegisterDeviceNotification(window, 1);
    TRVInit();
    EnableCompatibilityMode();
    UpdateScreens();
    InitializeMonitors();

    char program[] = "LXOrvane.exe";
    char* arguments[] = {program};
    application.initWithArgs(1, arguments);
    application.setOption("ApplicationVersion", lx::orvane::Application::Version());
    application.setOption("EnableMonitorManagement", "false");
    application.setOpenSSLLegacySearchPath(GetModuleDirectory().c_str());
    application.applyConfig();
    // Opened while the log is surely open (the loop detaches it when it ends); what arrives
    // before the watcher runs waits in the sources.
    std::vector<std::unique_ptr<platform::EventSource>> sources;
    if (timing.watchSignals) sources = OpenSources(timing);
    application.run(true);

    std::unique_ptr<platform::SignalWatcher> signals;
    if (timing.watchSignals) signals = std::make_unique<platform::SignalWatcher>(OnSignal, std::move(sources));

    platform::MSG message;
    while (platform::GetMessage(&message) != 0) {
        platform::TranslateMessage(&message);
        platform::DispatchMessage(&message);
    }
    if (signals) signals->stop();
    state.window.store(nullptr);
    return static_cast<int>(message.wParam);
}

}  // namespace lx::host
