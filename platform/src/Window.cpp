/*
 * Provides an in-process imitation of a Win32-style window and message API. A process-wide
 * registry holds window classes, window objects and device-notification registrations, and window
 * objects are never freed. Each thread has its own message queue, and a window is bound to the
 * thread that created it and to that thread's queue. PostMessage queues a message for the owner
 * thread's GetMessage. SendMessage runs the procedure directly on the owner thread, or otherwise
 * hands the call to the owner's GetMessage and blocks until a result comes back. Broadcasts first
 * collect their targets under the registry lock and then post to each one.
 */
#include "lx/platform/Window.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace lx::platform {

namespace {

struct Queue;

}  // namespace

// An HWND points to one of these. The object lives in the registry for the whole process, so a
// handle stays a valid pointer even after DestroyWindow.
struct WindowObject {
    WNDPROC procedure = nullptr;
    std::string title;
    std::thread::id owner;
    std::shared_ptr<Queue> queue;
    // Atomic because other threads test it through IsWindow while the owner thread clears it in
    // DestroyWindow.
    std::atomic<bool> alive{true};
};

namespace {

// A message sent from another thread: the owner runs it inside GetMessage.
struct SentMessage {
    MSG message;
    // Carries the procedure's return value, or its exception, back to the thread blocked in
    // SendMessage.
    std::promise<LRESULT> result;
};

// All fields are guarded by lock, and changed is notified after every push or quit request. quit
// is one-shot: GetMessage clears it when it delivers WM_QUIT.
struct Queue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
};

struct Registration {
    HWND window;
    GUID interfaceClass;
};

// Process-wide registries. Never destroyed: handles stay valid for the whole process, and
// other static objects may still post during static destruction.
struct Registry {
    std::mutex lock;
    std::map<std::string, WNDPROC> classes;
    std::vector<std::unique_ptr<WindowObject>> windows;
    std::map<std::uintptr_t, Registration> notifications;
    // Starts at 1 so a registration handle is never null, since RegisterDeviceNotification uses
    // null to mean failure.
    std::uintptr_t nextNotification = 1;
};

Registry& R() {
    static Registry* registry = new Registry;
    return *registry;
}

// Each thread creates its queue on first use. Windows hold a shared_ptr copy, so a window's queue
// stays alive even after its thread's own reference is gone.
std::shared_ptr<Queue>& ThreadQueue() {
    thread_local std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    return queue;
}

// Null or destroyed windows yield 0 without a call, so messages still queued when a window is
// destroyed are dispatched as no-ops.
LRESULT CallProcedure(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!window || !window->alive.load()) return 0;
    return window->procedure(window, message, wParam, lParam);
}

bool Enqueue(HWND window, MSG message) {
    if (!IsWindow(window)) return false;
    Queue& queue = *window->queue;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.posted.push_back(std::move(message));
    }
    queue.changed.notify_all();
    return true;
}

}  // namespace

// A duplicate name returns false and keeps the first procedure.
bool RegisterClass(const std::string& className, WNDPROC procedure) {
    if (className.empty() || !procedure) return false;
    std::lock_guard<std::mutex> guard(R().lock);
    return R().classes.emplace(className, procedure).second;
}

bool IsClassRegistered(const std::string& className) {
    std::lock_guard<std::mutex> guard(R().lock);
    return R().classes.count(className) != 0;
}

// The calling thread becomes the owner, so only that thread's GetMessage delivers messages posted
// or sent to this window.
HWND CreateWindow(const std::string& className, const std::string& title) {
    std::lock_guard<std::mutex> guard(R().lock);
    auto found = R().classes.find(className);
    if (found == R().classes.end()) return nullptr;
    auto window = std::make_unique<WindowObject>();
    window->procedure = found->second;
    window->title = title;
    window->owner = std::this_thread::get_id();
    window->queue = ThreadQueue();
    R().windows.push_back(std::move(window));
    return R().windows.back().get();
}

bool IsWindow(HWND window) { return window && window->alive.load(); }

std::string GetWindowTitle(HWND window) { return window ? window->title : std::string(); }

// Only the owner thread may destroy a window. alive is cleared before WM_DESTROY, so from then on
// only this direct call reaches the procedure, and the window's notification registrations are
// removed afterwards.
bool DestroyWindow(HWND window) {
    if (!window || window->owner != std::this_thread::get_id()) return false;
    // Only the first destruction reaches the procedure.
    if (!window->alive.exchange(false)) return false;
    window->procedure(window, WM_DESTROY, 0, 0);
    std::lock_guard<std::mutex> guard(R().lock);
    for (auto it = R().notifications.begin(); it != R().notifications.end();) {
        it = it->second.window == window ? R().notifications.erase(it) : std::next(it);
    }
    return true;
}

bool PostMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload) {
    return Enqueue(window, MSG{window, message, wParam, lParam, std::move(payload)});
}

// Returns 0 for a dead window. From another thread it blocks until the owner's GetMessage runs the
// call, and result.get rethrows any exception the procedure threw.
LRESULT SendMessage(HWND window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window)) return 0;
    if (window->owner == std::this_thread::get_id()) return CallProcedure(window, message, wParam, lParam);
    auto sent = std::make_shared<SentMessage>();
    sent->message = MSG{window, message, wParam, lParam, {}};
    std::future<LRESULT> result = sent->result.get_future();
    Queue& queue = *window->queue;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.sent.push_back(sent);
    }
    queue.changed.notify_all();
    return result.get();
}

// Acts on the calling thread's queue, not on any window. Repeated calls before the next WM_QUIT
// keep only the last code.
void PostQuitMessage(int exitCode) {
    Queue& queue = *ThreadQueue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.quit = true;
        queue.quitCode = exitCode;
    }
    queue.changed.notify_all();
}

// Sent messages run first, then one posted message is returned with result 1, and WM_QUIT is
// returned with result 0 only when both deques are empty. For example, after PostQuitMessage(3)
// with nothing queued, the message is WM_QUIT with wParam 3.
int GetMessage(MSG* message) {
    Queue& queue = *ThreadQueue();
    std::unique_lock<std::mutex> guard(queue.lock);
    for (;;) {
        queue.changed.wait(guard, [&] { return !queue.sent.empty() || !queue.posted.empty() || queue.quit; });
        if (!queue.sent.empty()) {
            std::shared_ptr<SentMessage> sent = queue.sent.front();
            queue.sent.pop_front();
            // The procedure may post or send to this same queue, and the mutex is not recursive,
            // so the lock is released around the call.
            guard.unlock();
            LRESULT result = 0;
            try {
                result = CallProcedure(sent->message.hwnd, sent->message.message, sent->message.wParam,
                                       sent->message.lParam);
            } catch (...) {
                sent->result.set_exception(std::current_exception());
                guard.lock();
                continue;
            }
            sent->result.set_value(result);
            guard.lock();
            continue;
        }
        if (!queue.posted.empty()) {
            MSG next = std::move(queue.posted.front());
            queue.posted.pop_front();
            if (message) *message = std::move(next);
            return 1;
        }
        queue.quit = false;
        if (message) *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, {}};
        return 0;
    }
}

void TranslateMessage(const MSG*) {}

LRESULT DispatchMessage(const MSG* message) {
    if (!message) return 0;
    return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

// Only WM_CLOSE has default handling, which destroys the window when the caller is its owner;
// everything else returns 0.
LRESULT DefWindowProc(HWND window, unsigned message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

// Returns how many windows the post reached. Posting happens after the registry lock is released,
// so queue locks are never taken while holding it.
int BroadcastDisplayChange() {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(R().lock);
        for (auto& window : R().windows) {
            if (window->alive.load()) windows.push_back(window.get());
        }
    }
    int reached = 0;
    for (HWND window : windows) {
        if (PostMessage(window, WM_DISPLAYCHANGE, 32, 0)) ++reached;
    }
    return reached;
}

void HidD_GetHidGuid(GUID* guid) {
    if (guid) *guid = GUID_DEVINTERFACE_HID;
}

// Only device-interface filters are accepted, and the flags argument is ignored. The handle is the
// registration id cast to a pointer.
void* RegisterDeviceNotification(HWND window, const DEV_BROADCAST_DEVICEINTERFACE_A* filter, unsigned) {
    if (!IsWindow(window) || !filter || filter->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return nullptr;
    std::lock_guard<std::mutex> guard(R().lock);
    std::uintptr_t id = R().nextNotification++;
    R().notifications.emplace(id, Registration{window, filter->dbcc_classguid});
    return reinterpret_cast<void*>(id);
}

int UnregisterDeviceNotification(void* handle) {
    std::lock_guard<std::mutex> guard(R().lock);
    return R().notifications.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0 ? 1 : 0;
}

std::shared_ptr<DEV_BROADCAST_DEVICEINTERFACE_A> MakeDeviceInterfaceRecord(const GUID& interfaceClass,
                                                                          const std::string& name) {
    // Header up to dbcc_name, plus the name, plus one byte for the NUL. The array is zero-filled,
    // so that terminator is already there. For example, for name "abc" the size is the offset of
    // dbcc_name plus 4.
    const std::size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + name.size() + 1;
    auto bytes = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[size]());
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(bytes.get());
    record->dbcc_size = static_cast<std::uint32_t>(size);
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_reserved = 0;
    record->dbcc_classguid = interfaceClass;
    std::memcpy(bytes.get() + offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name), name.data(), name.size());
    // An aliasing shared_ptr: it points at the record but shares ownership of the whole byte
    // array.
    return std::shared_ptr<DEV_BROADCAST_DEVICEINTERFACE_A>(bytes, record);
}

int BroadcastDeviceInterfaceChange(WPARAM event, const GUID& interfaceClass, const std::string& name) {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(R().lock);
        for (auto& [id, registration] : R().notifications) {
            if (registration.interfaceClass == interfaceClass) windows.push_back(registration.window);
        }
    }
    int reached = 0;
    for (HWND window : windows) {
        // Each window gets its own record. Passing it as the payload keeps it alive while the
        // message waits, since lParam points into it.
        auto record = MakeDeviceInterfaceRecord(interfaceClass, name);
        LPARAM lParam = reinterpret_cast<LPARAM>(record.get());
        if (PostMessage(window, WM_DEVICECHANGE, event, lParam, record)) ++reached;
    }
    return reached;
}

// These stubs report success and do nothing.
bool WTSRegisterSessionNotification(HWND, unsigned) { return true; }
bool WTSUnRegisterSessionNotification(HWND) { return true; }
long CoInitializeEx(void*, unsigned) { return 0; }
void CoUninitialize() {}

}  // namespace lx::platform
