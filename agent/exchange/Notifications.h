/*
 * Each class carries a monitor's serial and product, plus values for its event, from the code that
 * posts it to the observers that receive it. An object is made with new, handed to the centre, and
 * freed by its reference count when the last AutoPtr lets it go; the protected destructors keep
 * every object on the heap under that count.
 */
#pragma once
// The twelve notifications that the agent posts to POCO's default notification centre. Each one
// derives directly from Poco::Notification (observers are matched by dynamic_cast, so no class
// may derive from another). Every field has an is-set flag; the constructor that takes values
// sets them all.
#include <cstdint>
#include <string>

#include <Poco/Notification.h>

#include "lx/Optional.h"

namespace lx::orvane {
// Posted by AssetInfoCommand once a changed AssetInfo has been written to the stored document; it
// names only the monitor and carries none of the new text.
class MonitorInfoXMLChangeNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<MonitorInfoXMLChangeNotification>;
    // A default object has every field unset, which an observer can test through the is-set flags.
    MonitorInfoXMLChangeNotification() = default;
    MonitorInfoXMLChangeNotification(const std::string& serialNumber, const std::string& productName)
        : serial(serialNumber, true), product(productName, true) {}
    // Returns the class's own name as fixed text, the same for every instance.
    std::string name() const override { return "MonitorInfoXMLChangeNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;

protected:
    // Protected, so only the reference count's release may delete the object; a stack instance or
    // a direct delete does not compile.
    ~MonitorInfoXMLChangeNotification() override = default;
};

// Posted right after MonitorInfoXMLChangeNotification for the same write, carrying the record's
// AssetInfo printed by ToXMLString(true).
class AssetInfoChangeNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<AssetInfoChangeNotification>;
    AssetInfoChangeNotification() = default;
    AssetInfoChangeNotification(const std::string& serialNumber, const std::string& productName, const std::string& assetInfoValue)
        : serial(serialNumber, true), product(productName, true), assetInfo(assetInfoValue, true) {}
    std::string name() const override { return "AssetInfoChangeNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    // Not the spliced element: that one is printed by ToXMLString(false) and stripped of its line
    // ending.
    lx::OptionalString assetInfo;

protected:
    ~AssetInfoChangeNotification() override = default;
};

// Carries only the monitor; PreProcessExecuteNotification adds a signed 32-bit result.
class WillPreProcessExecuteNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<WillPreProcessExecuteNotification>;
    WillPreProcessExecuteNotification() = default;
    WillPreProcessExecuteNotification(const std::string& serialNumber, const std::string& productName)
        : serial(serialNumber, true), product(productName, true) {}
    std::string name() const override { return "WillPreProcessExecuteNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;

protected:
    ~WillPreProcessExecuteNotification() override = default;
};

class PreProcessExecuteNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<PreProcessExecuteNotification>;
    PreProcessExecuteNotification() = default;
    PreProcessExecuteNotification(const std::string& serialNumber, const std::string& productName, int32_t resultValue)
        : serial(serialNumber, true), product(productName, true), result(resultValue, true) {}
    std::string name() const override { return "PreProcessExecuteNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalInt result;

protected:
    ~PreProcessExecuteNotification() override = default;
};

// Names only the monitor; PostProcessExecuteNotification adds a result and a result XML text.
class WillPostProcessExecuteNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<WillPostProcessExecuteNotification>;
    WillPostProcessExecuteNotification() = default;
    WillPostProcessExecuteNotification(const std::string& serialNumber, const std::string& productName)
        : serial(serialNumber, true), product(productName, true) {}
    std::string name() const override { return "WillPostProcessExecuteNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;

protected:
    ~WillPostProcessExecuteNotification() override = default;
};

class PostProcessExecuteNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<PostProcessExecuteNotification>;
    PostProcessExecuteNotification() = default;
    // All four fields are flagged as set, an empty resultXml included.
    PostProcessExecuteNotification(const std::string& serialNumber, const std::string& productName, int32_t resultValue, const std::string& resultXmlValue)
        : serial(serialNumber, true), product(productName, true), result(resultValue, true), resultXml(resultXmlValue, true) {}
    std::string name() const override { return "PostProcessExecuteNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalInt result;
    lx::OptionalString resultXml;

protected:
    ~PostProcessExecuteNotification() override = default;
};

class CancelExecuteNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<CancelExecuteNotification>;
    CancelExecuteNotification() = default;
    // The monitor-information text is kept beside the monitor, flagged as set even when empty.
    CancelExecuteNotification(const std::string& serialNumber, const std::string& productName, const std::string& monitorInfoValue)
        : serial(serialNumber, true), product(productName, true), monitorInfo(monitorInfoValue, true) {}
    std::string name() const override { return "CancelExecuteNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalString monitorInfo;

protected:
    ~CancelExecuteNotification() override = default;
};

class MonitorColorModeChangeNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<MonitorColorModeChangeNotification>;
    MonitorColorModeChangeNotification() = default;
    // The colour mode is a signed 32-bit number.
    MonitorColorModeChangeNotification(const std::string& serialNumber, const std::string& productName, int32_t colorModeValue)
        : serial(serialNumber, true), product(productName, true), colorMode(colorModeValue, true) {}
    std::string name() const override { return "MonitorColorModeChangeNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalInt colorMode;

protected:
    ~MonitorColorModeChangeNotification() override = default;
};

class ApplicationChangeProfileNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<ApplicationChangeProfileNotification>;
    ApplicationChangeProfileNotification() = default;
    // applied is an int32_t held in an OptionalInt, unlike the bool flags of the matching
    // notifications.
    ApplicationChangeProfileNotification(const std::string& serialNumber, const std::string& productName, const std::string& profileValue, int32_t appliedValue)
        : serial(serialNumber, true), product(productName, true), profile(profileValue, true), applied(appliedValue, true) {}
    std::string name() const override { return "ApplicationChangeProfileNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalString profile;
    lx::OptionalInt applied;

protected:
    ~ApplicationChangeProfileNotification() override = default;
};

class ProfileMatchingNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<ProfileMatchingNotification>;
    ProfileMatchingNotification() = default;
    // The flag is marked set even when false, so set means reported, not matched.
    ProfileMatchingNotification(const std::string& serialNumber, const std::string& productName, bool matchingValue)
        : serial(serialNumber, true), product(productName, true), matching(matchingValue, true) {}
    std::string name() const override { return "ProfileMatchingNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalBool matching;

protected:
    ~ProfileMatchingNotification() override = default;
};

class SignalMatchingNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<SignalMatchingNotification>;
    SignalMatchingNotification() = default;
    // Three separate flags; the value constructor marks all three set, false values included.
    SignalMatchingNotification(const std::string& serialNumber, const std::string& productName, bool rangeMatchingValue, bool firstCodeMatchingValue, bool transferMatchingValue)
        : serial(serialNumber, true), product(productName, true), rangeMatching(rangeMatchingValue, true), firstCodeMatching(firstCodeMatchingValue, true), transferMatching(transferMatchingValue, true) {}
    std::string name() const override { return "SignalMatchingNotification"; }

    lx::OptionalString serial;
    lx::OptionalString product;
    lx::OptionalBool rangeMatching;
    lx::OptionalBool firstCodeMatching;
    lx::OptionalBool transferMatching;

protected:
    ~SignalMatchingNotification() override = default;
};

// Has no fields, so the default constructor is its only one; MainPollingTask posts it once, on its
// first tick past the counter check.
class InitialProcessNotification : public Poco::Notification {
public:
    using Ptr = Poco::AutoPtr<InitialProcessNotification>;

    InitialProcessNotification() = default;
    std::string name() const override { return "InitialProcessNotification"; }

protected:
    ~InitialProcessNotification() override = default;
};

}  // namespace lx::orvane
