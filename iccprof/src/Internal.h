#pragma once
// Shared by the exported functions: the handle table, the tag lookup, error transport and the
// internal operations that several groups of exports (and the display-profile builder) use.
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "../codec/Profile.h"
#include "IccProf.h"
#include "lx/Copyright.h"
#include "lx/ErrorGuard.h"

namespace iccprof {

using codec::Profile;

// Failures travel as thrown IccProfError values and become the result at the export
// (lx/ErrorGuard.h): a thrown value is the result, anything else IccProfErrorFailed.
using lx::fail;

template <class F>
IccProfError guard(F&& body) noexcept {
    return lx::guard<IccProfError>(IccProfErrorFailed, std::forward<F>(body));
}

// Null when no profile is open under the handle.
Profile* findProfile(int handle);
// The profile under the handle, else throws IccProfErrorInvalidHandle.
Profile& profileOf(int handle);
// Enters a profile into the table and gives its handle.
int issueHandle(std::unique_ptr<Profile> profile);

// The common tag lookup: unknown handle 2, absent tag 3, a tag of another type `mismatch`.
template <class T>
T& tagOf(int handle, uint32_t signature, uint32_t typeSig, IccProfError mismatch = IccProfErrorTagTypeMismatch) {
    codec::Tag* t = profileOf(handle).find(signature);
    if (!t) fail(IccProfErrorTagNotFound);
    if (t->type() != typeSig) fail(mismatch);
    return static_cast<T&>(*t);
}

// Replaces the tag under the signature (it moves to the end of the directory).
void replaceTag(Profile& p, uint32_t signature, std::shared_ptr<codec::Tag> tag);

// Internal operations.
IccProfError GetXYZtag(int handle, uint32_t signature, double* X, double* Y, double* Z);
IccProfError SetXYZtag(int handle, uint32_t signature, double X, double Y, double Z);
IccProfError GetTRCtagEntryCount(int handle, uint32_t signature, int* count);
IccProfError GetTRCtagParamCount(int handle, uint32_t signature, int* count);
IccProfError GetTRCtagEntry(int handle, uint32_t signature, int index, double* value);
IccProfError GetTRCtagEntries(int handle, uint32_t signature, double* values);
IccProfError GetTRCtagParam(int handle, uint32_t signature, int index, short* functionType, double* value);
IccProfError GetTRCtagParams(int handle, uint32_t signature, short* functionType, double* values);
IccProfError SetTRCtagEntries(int handle, uint32_t signature, int count, const double* values);
IccProfError SetTRCtagParam(int handle, uint32_t signature, uint16_t functionType, const double* params);
IccProfError SetCHADtag(int handle, const double matrix[9]);
IccProfError GetNumMLUCtag(int handle, uint32_t signature, int* count);
IccProfError GetMLUCtagByIndex(int handle, uint32_t signature, unsigned index, uint16_t* language,
                               uint16_t* region, char* buffer, unsigned* length, bool utf8);
IccProfError GetMLUCtagByLang(int handle, uint32_t signature, uint16_t language, uint16_t region, char* buffer,
                              unsigned* length, bool utf8);
IccProfError SetMLUCtag(int handle, uint32_t signature, uint16_t language, uint16_t region, const char* text,
                        bool utf8);
IccProfError DeleteMLUCtag(int handle, uint32_t signature, uint16_t language, uint16_t region);

// A tone-curve record's value at input x (the builder takes a channel's black level at 0).
double EvaluateTRC(const IccProfExtTRC& record, double x);
double EvaluateTRC(const IccProfExtTRC10bit& record, double x);

// The project's copyright texts (lx/Copyright.h).
using lx::kCopyrightHolder;
using lx::kCopyrightPrefix;

// Text in the local code page (UTF-8 here) delivered with an in/out length: a size query with
// a null buffer, 8 for a length below the need, the terminator always counted.
IccProfError deliverText(const std::string& text, char* buffer, unsigned* length);

}  // namespace iccprof
