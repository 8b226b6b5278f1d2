/*
 * Runs the pre-process, post-process and cancel commands on a monitor's control object and turns
 * each outcome into a result record for the server. Each handler wraps its monitor calls in
 * RunMonitorSteps closures under a SelfCalibrationLock, so a failing call becomes a status and the
 * lock is released before the report is built. The post-process and the cancel read the stored
 * monitor-information document first and only go on to change or rewrite it when that read
 * succeeded. Announcements and document-change notices go to Poco's default NotificationCenter.
 */
#include "exchange/CalibrationCommands.h"

#include <chrono>

#include <Poco/NotificationCenter.h>

#include "base/AgentSettings.h"
#include "device/ColorVocabulary.h"
#include "device/MonitorControl.h"
#include "device/MonitorProfiles.h"
#include "device/MonitorWait.h"
#include "device/SelfCalibrationCore.h"
#include "exchange/InfoCommands.h"
#include "exchange/Notifications.h"
#include "lx/MonitorInfo.h"
#include "lx/orvane/Logger.h"
#include "voctl.h"

namespace lx::orvane {

namespace {

// The post-process waits this long before its first monitor call.
constexpr std::chrono::milliseconds kPostProcessWait{1000};

// Holds the monitor's self-calibration lock for the length of a command's monitor steps. The
// steps take it (lock() is a step that can fail); it is released when the guard goes, whatever
// the steps gave, its status ignored.
class SelfCalibrationLock {
public:
    // The constructor takes no lock; the destructor unlocks even when lock() was never called or
    // failed.
    explicit SelfCalibrationLock(device::MonitorControl& control) : control_(control) {}
    ~SelfCalibrationLock() {
        // Every exception from the unlock is swallowed, because one escaping a destructor during
        // unwinding would terminate the process.
        try {
            control_.unlockSelfCalibration();
        } catch (...) {
        }
    }
    SelfCalibrationLock(const SelfCalibrationLock&) = delete;
    SelfCalibrationLock& operator=(const SelfCalibrationLock&) = delete;

    void lock() { VO_CHECK(control_.lockSelfCalibration()); }

private:
    device::MonitorControl& control_;
};

// The NotificationCenter takes over the raw pointer, so callers pass a freshly allocated
// notification and never delete it.
void Post(Poco::Notification* notification) { Poco::NotificationCenter::defaultCenter().postNotification(notification); }

// Posts an announcement of a job; a failure to post is logged and changes nothing.
void Announce(Poco::Notification* notification, const char* tag, const char* what,
              const data::RemoteCommand::Response& record) {
    // The handlers return true whether or not this post succeeded.
    try {
        Post(notification);
    } catch (...) {
        GetLogStream().error() << tag << MonitorName(record) << " Failed to post notification of " << what << "."
                               << std::endl;
    }
}

// A new result record of the command: result 0, sent at the reply's reception.
std::unique_ptr<data::RemoteCommand::Request> NewReport(const ClientReportResponse& context,
                                                        const data::RemoteCommand::Response& record) {
    auto report = std::make_unique<data::RemoteCommand::Request>();
    // Stamped with the reply's reception time from the context, not the current time.
    report->SetCommand(record, context.ReceptionTime.value);
    report->CommandResult.Set(0);
    return report;
}

// Reads the stored document into info (a text that does not parse leaves it empty).
void ParseStored(const std::string& text, const std::string& product, lx::MonitorInfo& info) {
    // The flag is set from the product even when there is no stored text.
    info.ModelFlag = device::IsDataFlagModel(product);
    if (!text.empty()) info.FromXMLString(text);
}

// The schedule of a monitor that calibrates neither itself nor corrects itself: the stored one
// with Timing "Off" when it has a type, else the default of these models.
lx::SelfCalibrationSchedule ScheduleWithoutSelfCalibration(const lx::SelfCalibrationSchedule& stored, bool storedHasType) {
    // Without a stored type, the schedule falls back to a fixed default type and interval rather
    // than to an empty schedule.
    lx::SelfCalibrationSchedule schedule;
    if (storedHasType) {
        schedule = stored;
    } else {
        schedule.Type.Set(31);
        schedule.IntervalHour.Set(200);
    }
    schedule.Timing.Set("Off");
    return schedule;
}

// The post-process's second handler: adopts the job and writes the new document into info.
void AdoptJob(device::MonitorControl& control, const data::RemoteCommand::Response& record, lx::MonitorInfo& info,
              int& detail) {
    const std::string& serial = record.MonitorSerial.value;
    const std::string& product = record.MonitorProduct.value;
    // The stored candela map is handed to the control object before postProcess runs.
    control.setCandelaMap(info.CandelaMap.value);
    VO_CHECK(control.postProcess(record));
    // The brightness regulator is set to 0 only on monitors that report support for it; a failing
    // set fails the command.
    if (VoCtrlSupportedBrightRegulator(serial.c_str(), product.c_str()) != 0)
        VO_CHECK(VoCtrlSetBrightRegulator(serial.c_str(), product.c_str(), 0));

    const lx::MonitorConfiguration& storedConfiguration = info.MonitorConfiguration.value;
    // A schedule counts as stored only when both the configuration and its schedule are set; a
    // Type of 0 counts as having no type.
    const bool storedHasSchedule = info.MonitorConfiguration.isSet && storedConfiguration.SelfCalibrationSchedule.isSet;
    const lx::SelfCalibrationSchedule storedSchedule =
        storedHasSchedule ? storedConfiguration.SelfCalibrationSchedule.value : lx::SelfCalibrationSchedule();
    const bool storedHasType = storedHasSchedule && storedSchedule.Type.value != 0;

    lx::CorrelationInfo correlation;
    // The correlation is read from the monitor only for self-calibration types other than G5;
    // every other monitor keeps the stored correlation.
    if (control.isSelfCalibrationType() && !device::IsG5Product(product))
        VO_CHECK(control.getCorrelationInfo(correlation));
    else
        correlation = info.CorrelationInfo.value;

    lx::CalibrationModeResult calibration;
    VO_CHECK(control.createCalibrationModeResult(record.MonitorConfiguration.value, correlation, calibration, &detail));
    lx::StandardModeResult standard;
    VO_CHECK(control.getStandardModeResult(info.StandardModeResult.value, correlation, standard));

    // Info is changed only after all three results were obtained, so an earlier failure leaves
    // info exactly as it was parsed.
    info.MonitorConfiguration.value = record.MonitorConfiguration.value;
    info.MonitorConfiguration.isSet = true;
    info.CalibrationModeResult.value = calibration;
    info.CalibrationModeResult.isSet = true;
    info.StandardModeResult.value = standard;
    info.StandardModeResult.isSet = true;
    info.CorrelationInfo.value = correlation;
    info.CorrelationInfo.isSet = true;
    // This runs after the record's configuration was copied in, so it overrides whatever schedule
    // the record carried.
    if (!control.isSelfCalibrationType() && !control.isSelfCorrection()) {
        info.MonitorConfiguration.value.SelfCalibrationSchedule.value =
            ScheduleWithoutSelfCalibration(storedSchedule, storedHasType);
        info.MonitorConfiguration.value.SelfCalibrationSchedule.isSet = true;
    }

    // The change notification is posted only after the write succeeded.
    VO_CHECK(control.writeAdjustmentData(info.ToXMLString(true)));
    Post(new MonitorInfoXMLChangeNotification(serial, product));
    // A failure here fails the command; the document stays written.
    if (GetAgentSettings().EnableProfileCreation.value) {
        // Profiles are made from the newly adopted colour-mode settings and calibration result.
        const lx::ColorModeSettings settings = info.MonitorConfiguration.value.ColorModeSettings.value;
        device::CreateMonitorProfiles(serial, product, settings, calibration);
    }
}

}  // namespace

std::string ReplaceXmlElement(const std::string& text, const std::string& name, const std::string& replacement) {
    const XmlElementSpan span = FindXmlElement(text, name);
    // Absent, or not well formed: where the element ends cannot be told, so nothing is replaced.
    if (span.start == std::string::npos || span.end == std::string::npos) return text;
    // span.end lies just past the closing tag, so for "a<X>1</X>b" with name "X" the result is "a"
    // + replacement + "b".
    return text.substr(0, span.start) + replacement + text.substr(span.end);
}

// ---- Pre-process ----

std::unique_ptr<data::RemoteCommand::Request> PreProcessMonitor(device::MonitorControl& control,
                                                                const ClientReportResponse& context,
                                                                const data::RemoteCommand::Response& record,
                                                                int& result) {
    // Set before the lock is taken and outside the steps, so it does not affect result.
    control.setSelfCalibrationClock();
    int detail = 0;
    {
        // The scope ends the lock before the report is built.
        SelfCalibrationLock lock(control);
        result = RunMonitorSteps([&] {
            lock.lock();
            VO_CHECK(control.preProcess(record, &detail));
        });
    }
    // The detail code is attached even when the steps failed, as long as the monitor set one.
    std::unique_ptr<data::RemoteCommand::Request> report = FinishCommandReport(result, kTagPreProcess, context, record);
    if (detail != 0) report->AddParameter("LXNetError", detail);
    return report;
}

bool PreProcessCommand::onWillExecute(ClientReportResponse*, data::RemoteCommand::Response* command) {
    Announce(new WillPreProcessExecuteNotification(command->MonitorSerial.value, command->MonitorProduct.value),
             kTagPreProcess, "WillPreProcess", *command);
    return true;
}

bool PreProcessCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    // result_ is filled through the reference and is read afterwards by onDidExecute.
    setReport(PreProcessMonitor(*control, *reply, *command, result_));
    return true;
}

bool PreProcessCommand::onDidReport(ClientReportResponse*, data::RemoteCommand::Response* command) {
    // Only ReflectTiming 1 asks for the state change; every other value leaves the monitor alone.
    if (command->ReflectTiming.value != 1) return true;
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    // A V5 monitor starts its job by itself.
    if (!control->isV5())
        VoCtrlSetSelfCalibrationState(command->MonitorSerial.value.c_str(), command->MonitorProduct.value.c_str(), 1);
    return true;
}

bool PreProcessCommand::onDidExecute(ClientReportResponse*, data::RemoteCommand::Response* command) {
    Announce(new PreProcessExecuteNotification(command->MonitorSerial.value, command->MonitorProduct.value, result_),
             kTagPreProcess, "PreProcess", *command);
    return true;
}

// ---- Post-process ----

std::unique_ptr<data::RemoteCommand::Request> PostProcessMonitor(device::MonitorControl& control,
                                                                 const ClientReportResponse& context,
                                                                 const data::RemoteCommand::Response& record,
                                                                 int& result, std::string& monitorInfoXml) {
    // The wait comes before the lock is taken.
    device::MonitorWait(kPostProcessWait, device::PauseKind::RunsOut);
    int detail = 0;
    lx::MonitorInfo info;
    {
        SelfCalibrationLock lock(control);
        std::string stored;
        // A failed read ends here: a document written without the stored one would lose its
        // asset information, correlation and schedule.
        result = RunMonitorSteps([&] {
            lock.lock();
            VO_CHECK(control.readAdjustmentData(stored));
            ParseStored(stored, record.MonitorProduct.value, info);
        });
        // Adoption runs only after a successful read; its failure becomes the result.
        if (VoSucceeded(result)) result = RunMonitorSteps([&] { AdoptJob(control, record, info, detail); });
    }
    // Printed after the lock is released and on every path, so after a failure this is the stored
    // document as parsed (empty if the read failed).
    monitorInfoXml = info.ToXMLString(true);
    // The report starts at result 0, and ApplyReportRule then applies the status to it.
    std::unique_ptr<data::RemoteCommand::Request> report = NewReport(context, record);
    if (detail != 0) report->AddParameter("LXNetError", detail);
    ApplyReportRule(*report, result, kTagPostProcess, record);
    return report;
}

bool PostProcessCommand::onWillExecute(ClientReportResponse*, data::RemoteCommand::Response* command) {
    Announce(new WillPostProcessExecuteNotification(command->MonitorSerial.value, command->MonitorProduct.value),
             kTagPostProcess, "WillPostProcess", *command);
    return true;
}

bool PostProcessCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    setReport(PostProcessMonitor(*control, *reply, *command, result_, monitorInfoXml_));
    return true;
}

bool PostProcessCommand::onDidExecute(ClientReportResponse*, data::RemoteCommand::Response* command) {
    Announce(new PostProcessExecuteNotification(command->MonitorSerial.value, command->MonitorProduct.value, result_,
                                                monitorInfoXml_),
             kTagPostProcess, "PostProcess", *command);
    return true;
}

// ---- Cancel ----

std::unique_ptr<data::RemoteCommand::Request> CancelMonitor(device::MonitorControl& control,
                                                            const ClientReportResponse& context,
                                                            const data::RemoteCommand::Response& record) {
    const std::string& serial = record.MonitorSerial.value;
    const std::string& product = record.MonitorProduct.value;
    int detail = 0;
    int status = 0;
    {
        SelfCalibrationLock lock(control);
        // Declared outside the closures so the rewrite step sees the text and info that the first
        // step read.
        std::string text;
        lx::MonitorInfo info;
        status = RunMonitorSteps([&] {
            lock.lock();
            VO_CHECK(control.cancel(record, &detail));
            VO_CHECK(control.readAdjustmentData(text));
            // With no stored document, the cancel is announced with empty text and nothing is
            // written.
            if (text.empty())
                Post(new CancelExecuteNotification(serial, product, ""));
            else
                ParseStored(text, product, info);
        });
        // The rewrite runs only when the cancel and the read succeeded and there was a document.
        if (VoSucceeded(status) && !text.empty()) {
            status = RunMonitorSteps([&] {
                const lx::MonitorConfiguration& configuration = info.MonitorConfiguration.value;
                // Without a stored schedule, a default one is written, still with Timing "Off".
                lx::SelfCalibrationSchedule schedule;
                if (info.MonitorConfiguration.isSet && configuration.SelfCalibrationSchedule.isSet)
                    schedule = configuration.SelfCalibrationSchedule.value;
                schedule.Timing.Set("Off");
                // The edit is textual, so every byte outside the two elements stays as read; an
                // element that is absent is left alone.
                text = ReplaceXmlElement(text, "StandardModeCalibration",
                                         "<StandardModeCalibration>0</StandardModeCalibration>");
                text = ReplaceXmlElement(text, "SelfCalibrationSchedule",
                                         WithoutTrailingNewline(schedule.ToXMLString(false)));
                VO_CHECK(control.writeAdjustmentData(text));
                Post(new MonitorInfoXMLChangeNotification(serial, product));
                Post(new CancelExecuteNotification(serial, product, text));
            });
        }
    }
    std::unique_ptr<data::RemoteCommand::Request> report = NewReport(context, record);
    if (detail != 0) {
        // The two detail codes choose their own command results before ApplyReportRule applies the
        // status; any other non-zero detail keeps result 0 and is only attached.
        if (detail == device::kDetailJobAdopted) report->CommandResult.Set(kCommandResultCancelRefused);
        if (detail == device::kDetailNothingToCancel) report->CommandResult.Set(kCommandResultNothingToCancel);
        report->AddParameter("LXNetError", detail);
    }
    ApplyReportRule(*report, status, kTagCancel, record);
    return report;
}

// Cancel posts no will or did announcements of its own; its notifications come from CancelMonitor.
bool CancelCommand::onExecute(ClientReportResponse* reply, data::RemoteCommand::Response* command) {
    Poco::SharedPtr<device::MonitorControl> control = RequireControl(*command);
    setReport(CancelMonitor(*control, *reply, *command));
    return true;
}

}  // namespace lx::orvane
