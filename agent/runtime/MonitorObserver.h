#pragma once
// The bridge between the notification centre and one ApplicationObserver, which it owns: each
// handler copies the notification's strings and calls the observer's matching callback on the
// posting thread.
#include <vector>

#include <Poco/AutoPtr.h>
#include <Poco/SharedPtr.h>

#include "lx/orvane/ApplicationObserver.h"
#include "exchange/Notifications.h"

namespace lx::orvane {

class MonitorObserver {
public:
    explicit MonitorObserver(ApplicationObserver* observer);
    virtual ~MonitorObserver();
    MonitorObserver(const MonitorObserver&) = delete;
    MonitorObserver& operator=(const MonitorObserver&) = delete;

    const ApplicationObserver* observer() const { return observer_.get(); }

    // Registers (or removes) one handler per notification class with the default centre.
    void subscribe();
    void unsubscribe();
    void handleNotification(const Poco::AutoPtr<MonitorInfoXMLChangeNotification>& notification);
    void handleNotification(const Poco::AutoPtr<AssetInfoChangeNotification>& notification);
    void handleNotification(const Poco::AutoPtr<WillPreProcessExecuteNotification>& notification);
    void handleNotification(const Poco::AutoPtr<PreProcessExecuteNotification>& notification);
    void handleNotification(const Poco::AutoPtr<WillPostProcessExecuteNotification>& notification);
    void handleNotification(const Poco::AutoPtr<PostProcessExecuteNotification>& notification);
    void handleNotification(const Poco::AutoPtr<CancelExecuteNotification>& notification);
    void handleNotification(const Poco::AutoPtr<MonitorColorModeChangeNotification>& notification);
    void handleNotification(const Poco::AutoPtr<ApplicationChangeProfileNotification>& notification);
    void handleNotification(const Poco::AutoPtr<ProfileMatchingNotification>& notification);
    void handleNotification(const Poco::AutoPtr<SignalMatchingNotification>& notification);
    void handleNotification(const Poco::AutoPtr<InitialProcessNotification>& notification);

private:
    Poco::SharedPtr<ApplicationObserver> observer_;
};

using MonitorObserverList = std::vector<Poco::SharedPtr<MonitorObserver>>;

// Wraps the observer, appends it and subscribes it; the list then owns the observer. An observer
// that the list holds already is refused with a warning (it stays with its first registration).
bool AddApplicationObserver(MonitorObserverList& observers, ApplicationObserver* observer);
// Unsubscribes and erases the first entry that holds the observer, which deletes it. False when
// the list does not hold it.
bool RemoveApplicationObserver(MonitorObserverList& observers, ApplicationObserver* observer);
// Unsubscribes every entry, then releases them all.
void RemoveAllApplicationObservers(MonitorObserverList& observers);

}  // namespace lx::orvane
