#pragma once
// The failure transport of the libraries whose exports give an error code: inside, a failure is
// thrown as a value of the library's error type; at the export, `guard` turns the body's run into
// the result. Header-only, shared by the ICC library and the colour-profile library.
#include <type_traits>
#include <utility>

namespace lx {

// Ends the step with the error value, which the export's guard gives as its result.
template <class Error>
[[noreturn]] inline void fail(Error error) {
    static_assert(std::is_enum_v<Error>, "failures travel as values of an error enumeration");
    throw error;
}

// The body's result; a thrown Error value is the result instead, and anything else thrown is
// `other`. Nothing leaves it.
template <class Result, class Error, class Body>
Result guard(Error other, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (Error error) {
        return error;
    } catch (...) {
        return other;
    }
}

}  // namespace lx
