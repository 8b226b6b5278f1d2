#pragma once
// The failure boundary of one monitor operation: a VoErrorException becomes its status, any
// other failure the generic one.
#include <exception>
#include <utility>

#include "device/VoErrorException.h"

namespace lx::orvane::device {

template <typename Operation>
int RunVoOperation(Operation&& operation) {
    try {
        return std::forward<Operation>(operation)();
    } catch (const VoErrorException& e) {
        return e.code();
    } catch (const std::exception&) {  // Poco::Exception among them
        return kVoFailure;
    }
}

}  // namespace lx::orvane::device
