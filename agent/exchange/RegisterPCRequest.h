#pragma once
// "RegisterPC": the PC's facts in the registration form.
#include "exchange/RequestBase.h"
#include "lx/orvane/data/PCInfo.h"

namespace lx::orvane {

class RegisterPCRequest : public RequestBase {
public:
    explicit RegisterPCRequest(data::HostFacts host);
    std::string buildXML() override;

private:
    data::HostFacts host_;
};

}  // namespace lx::orvane
