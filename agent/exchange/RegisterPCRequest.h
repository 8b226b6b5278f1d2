#pragma once
// "RegisterPC": the PC's facts in the registration form.
#include "exchange/RequestBase.h"

namespace lx::orvane::api {

class RegisterPCRequest : public RequestBase {
public:
    RegisterPCRequest();
    std::string buildXML() override;
};

}  // namespace lx::orvane::api
