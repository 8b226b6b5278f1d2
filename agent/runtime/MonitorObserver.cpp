/*
 * Connects ApplicationObserver callbacks to the Poco default notification centre. A
 * MonitorObserver registers one NObserver per notification class through the Classes fold. Each
 * posted notification reaches the handleNotification overload for its type, which checks the
 * pointer, copies the string fields and forwards them to the wrapped observer. The free functions
 * keep a MonitorObserverList in step with the centre: an entry is subscribed right after it is
 * appended and unsubscribed before it is erased, so the centre holds no handler for an entry the
 * list has dropped.
 */
#include "runtime/MonitorObserver.h"

#include <algorithm>
#include <string>

#include <Poco/Exception.h>
#include <Poco/NObserver.h>
#include <Poco/NotificationCenter.h>

#include "lx/orvane/Logger.h"

namespace lx::orvane {
namespace {

// Builds the centre's observer for one notification class. The static_cast picks, out of the
// twelve handleNotification overloads, the one taking AutoPtr<N>; without it the member pointer
// would be ambiguous. Poco's removeObserver finds a registration by matching target object and
// handler, so remove can build an equal observer here rather than keep the one that was added.
template <typename N>
Poco::NObserver<MonitorObserver, N> Binding(MonitorObserver& target) {
    using Handler = void (MonitorObserver::*)(const Poco::AutoPtr<N>&);
    return Poco::NObserver<MonitorObserver, N>(target, static_cast<Handler>(&MonitorObserver::handleNotification));
}

// Applies add or remove to every class in the pack, in the order listed, through a comma fold over
// Binding.
template <typename... N>
struct Classes {
    static void add(MonitorObserver& target) {
        Poco::NotificationCenter& center = Poco::NotificationCenter::defaultCenter();
        (center.addObserver(Binding<N>(target)), ...);
    }
    static void remove(MonitorObserver& target) {
        Poco::NotificationCenter& center = Poco::NotificationCenter::defaultCenter();
        (center.removeObserver(Binding<N>(target)), ...);
    }
};

// In the order of the observer's callbacks.
using AllNotifications = Classes<MonitorInfoXMLChangeNotification,
                                 AssetInfoChangeNotification,
                                 WillPreProcessExecuteNotification,
                                 PreProcessExecuteNotification,
                                 WillPostProcessExecuteNotification,
                                 PostProcessExecuteNotification,
                                 CancelExecuteNotification,
                                 MonitorColorModeChangeNotification,
                                 ApplicationChangeProfileNotification,
                                 ProfileMatchingNotification,
                                 SignalMatchingNotification,
                                 InitialProcessNotification>;

// Throws Poco::NullPointerException for an empty AutoPtr. Every handler calls it before looking at
// observer_, so a null notification throws even when the wrapped observer is null.
template <typename N>
const N& Checked(const Poco::AutoPtr<N>& notification) {
    if (notification.isNull()) throw Poco::NullPointerException();
    return *notification;
}

}  // namespace

// Takes ownership of observer through the SharedPtr. A null observer is accepted, and the handlers
// then return without calling anything.
MonitorObserver::MonitorObserver(ApplicationObserver* observer) : observer_(observer) {}

MonitorObserver::~MonitorObserver() = default;

void MonitorObserver::subscribe() { AllNotifications::add(*this); }

void MonitorObserver::unsubscribe() { AllNotifications::remove(*this); }

// Each handler copies the string fields into locals first, so the c_str pointers passed to the
// callback stay valid for the whole call. Numeric fields such as result or colorMode are passed by
// value straight from the notification.
void MonitorObserver::handleNotification(const Poco::AutoPtr<MonitorInfoXMLChangeNotification>& notification) {
    const MonitorInfoXMLChangeNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onMonitorInfoXMLChange(serial.c_str(), product.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<AssetInfoChangeNotification>& notification) {
    const AssetInfoChangeNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    const std::string assetInfo = n.assetInfo.value;
    observer_->onAssetInfoChange(serial.c_str(), product.c_str(), assetInfo.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<WillPreProcessExecuteNotification>& notification) {
    const WillPreProcessExecuteNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onWillPreProcessExecute(serial.c_str(), product.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<PreProcessExecuteNotification>& notification) {
    const PreProcessExecuteNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onPreProcessExecute(serial.c_str(), product.c_str(), n.result.value);
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<WillPostProcessExecuteNotification>& notification) {
    const WillPostProcessExecuteNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onWillPostProcessExecute(serial.c_str(), product.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<PostProcessExecuteNotification>& notification) {
    const PostProcessExecuteNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    const std::string resultXml = n.resultXml.value;
    observer_->onPostProcessExecute(serial.c_str(), product.c_str(), n.result.value, resultXml.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<CancelExecuteNotification>& notification) {
    const CancelExecuteNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    const std::string monitorInfo = n.monitorInfo.value;
    observer_->onCancelExecute(serial.c_str(), product.c_str(), monitorInfo.c_str());
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<MonitorColorModeChangeNotification>& notification) {
    const MonitorColorModeChangeNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onMonitorColorModeChange(serial.c_str(), product.c_str(), n.colorMode.value);
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<ApplicationChangeProfileNotification>& notification) {
    const ApplicationChangeProfileNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    const std::string profile = n.profile.value;
    observer_->onApplicationChangeProfile(serial.c_str(), product.c_str(), profile.c_str(), n.applied.value);
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<ProfileMatchingNotification>& notification) {
    const ProfileMatchingNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onProfileMatching(serial.c_str(), product.c_str(), n.matching.value);
}

void MonitorObserver::handleNotification(const Poco::AutoPtr<SignalMatchingNotification>& notification) {
    const SignalMatchingNotification& n = Checked(notification);
    if (observer_.isNull()) return;
    const std::string serial = n.serial.value;
    const std::string product = n.product.value;
    observer_->onSignalMatching(serial.c_str(), product.c_str(), n.rangeMatching.value, n.firstCodeMatching.value, n.transferMatching.value);
}

// This notification carries no fields, so Checked is called only for its null check.
void MonitorObserver::handleNotification(const Poco::AutoPtr<InitialProcessNotification>& notification) {
    Checked(notification);
    if (observer_.isNull()) return;
    observer_->onInitialProcess();
}

// A null observer skips the duplicate search, so each call with null appends and subscribes
// another entry whose handlers do nothing. subscribe runs last, after the entry is already in the
// list.
bool AddApplicationObserver(MonitorObserverList& observers, ApplicationObserver* observer) {
    if (observer) {
        auto held = std::find_if(observers.begin(), observers.end(),
                                 [observer](const auto& entry) { return entry->observer() == observer; });
        if (held != observers.end()) {
            GetLogStream().warning() << "<Application> The observer has been added already." << std::endl;
            return false;
        }
    }
    // From here the SharedPtr held in the list is what keeps the MonitorObserver, and with it the
    // observer, alive.
    Poco::SharedPtr<MonitorObserver> entry(new MonitorObserver(observer));
    observers.push_back(entry);
    entry->subscribe();
    return true;
}

// Compares by pointer, so a null observer matches the first null entry. unsubscribe must come
// before erase, because erasing can delete the MonitorObserver that the centre's handlers point
// at.
bool RemoveApplicationObserver(MonitorObserverList& observers, ApplicationObserver* observer) {
    auto held = std::find_if(observers.begin(), observers.end(),
                             [observer](const auto& entry) { return entry->observer() == observer; });
    if (held == observers.end()) return false;
    (*held)->unsubscribe();
    observers.erase(held);
    return true;
}

// Unsubscribes all entries before clear, for the same reason as in RemoveApplicationObserver. An
// empty list does nothing.
void RemoveAllApplicationObservers(MonitorObserverList& observers) {
    for (auto& entry : observers) entry->unsubscribe();
    observers.clear();
}

}  // namespace lx::orvane
