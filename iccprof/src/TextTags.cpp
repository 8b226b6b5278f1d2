// Text tags: desc and cprt in their ASCII forms, and the multi-localised desc, cprt and dscm.
#include <cstring>

#include "../codec/Utf.h"
#include "Internal.h"

namespace iccprof {
namespace {

// Tag signatures built from four-character codes. desc and cprt serve both the ASCII calls and the
// multi-localised calls below; dscm serves only the multi-localised ones.
constexpr uint32_t kDesc = codec::sig("desc");
constexpr uint32_t kCprt = codec::sig("cprt");
constexpr uint32_t kDscm = codec::sig("dscm");

// The local code page is UTF-8 here: narrow and UTF-8 text convert alike.
std::u16string fromNarrow(const char* text, bool /*utf8*/) { return codec::utf8ToUtf16(text); }
// Both converters ignore the flag, so the narrow and UTF-8 entry points produce identical bytes.
std::string toNarrow(const std::u16string& text, bool /*utf8*/) { return codec::utf16ToUtf8(text); }

// Writes the bytes and then a terminating null, so the buffer must hold size() + 1 bytes. No size
// is checked here.
void copyOut(const std::string& s, char* buffer) {
    std::memcpy(buffer, s.data(), s.size());
    buffer[s.size()] = '\0';
}

// Fetches the tag under the signature as an mluc tag. It names TagNotFound as the error for tagOf
// to use when the tag is absent or of another type.
codec::MlucTag& mlucOf(int handle, uint32_t signature) {
    return tagOf<codec::MlucTag>(handle, signature, codec::type::kMluc, IccProfErrorTagNotFound);
}

}  // namespace

// Shared output step with a size-query protocol. A non-null length with a null buffer only reports
// the bytes needed, counting the terminator, so "abc" reports 4. A non-null length with a buffer
// refuses any length below that need. A null length skips every check and copies straight into the
// buffer.
IccProfError deliverText(const std::string& text, char* buffer, unsigned* length) {
    size_t needed = text.size() + 1;
    if (length) {
        if (!buffer) {
            *length = static_cast<unsigned>(needed);
            return IccProfNoError;
        }
        if (*length < needed) return IccProfErrorBufferTooSmall;
    }
    copyOut(text, buffer);
    return IccProfNoError;
}

// The pointer is checked before guard, so a null count fails without touching the profile.
IccProfError GetNumMLUCtag(int handle, uint32_t signature, int* count) {
    if (!count) return IccProfErrorFailed;
    return guard([&] {
        *count = static_cast<int>(mlucOf(handle, signature).records.size());
        return IccProfNoError;
    });
}

// Shared by the ByIndex entry points. The narrow forms pass a null length with utf8 false; the
// UTF-8 forms pass the caller's length.
IccProfError GetMLUCtagByIndex(int handle, uint32_t signature, unsigned index, uint16_t* language,
                               uint16_t* region, char* buffer, unsigned* length, bool utf8) {
    return guard([&] {
        auto& tag = mlucOf(handle, signature);
        // The index is zero-based, and a past-the-end index is reported as TagNotFound. With two
        // records, index 2 fails this way.
        if (index >= tag.records.size()) return IccProfErrorTagNotFound;
        const auto& rec = tag.records[index];
        // Language and region are written before the buffer checks, so they are filled in even
        // when the call then returns BufferTooSmall.
        if (language) *language = rec.language;
        if (region) *region = rec.region;
        // Only UTF-8 callers may pass a null buffer, and only together with a length, to learn the
        // needed size through deliverText.
        if (!buffer && !length) return IccProfErrorBufferTooSmall;
        if (!utf8 && !buffer) return IccProfErrorBufferTooSmall;
        return deliverText(toNarrow(rec.text, utf8), buffer, length);
    });
}

// Same buffer rules as the by-index form, but checked before guard. A null buffer is accepted only
// for a UTF-8 size query that has a length.
IccProfError GetMLUCtagByLang(int handle, uint32_t signature, uint16_t language, uint16_t region, char* buffer,
                              unsigned* length, bool utf8) {
    if (!buffer && (!utf8 || !length)) return IccProfErrorFailed;
    return guard([&] {
        // find yields the record matching both language and region, or null. No other region is
        // tried here.
        auto* rec = mlucOf(handle, signature).find(language, region);
        if (!rec) return IccProfErrorTagNotFound;
        return deliverText(toNarrow(rec->text, utf8), buffer, length);
    });
}

// Creates the tag when it is absent, or replaces a tag of another type with an empty mluc tag. It
// then updates or appends the record for the language and region pair.
IccProfError SetMLUCtag(int handle, uint32_t signature, uint16_t language, uint16_t region, const char* text,
                        bool utf8) {
    if (!text) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        codec::Tag* t = p.find(signature);
        // A tag under this signature with a different type is dropped wholesale by replaceTag, so
        // its old contents are lost.
        if (!t || t->type() != codec::type::kMluc) {
            auto fresh = std::make_shared<codec::MlucTag>();
            replaceTag(p, signature, fresh);
            t = fresh.get();
        }
        auto& tag = static_cast<codec::MlucTag&>(*t);
        std::u16string converted = fromNarrow(text, utf8);
        // An existing pair has its text overwritten and keeps its position. Otherwise the record
        // goes on the end, so each pair stays unique.
        if (auto* rec = tag.find(language, region)) rec->text = std::move(converted);
        else tag.records.push_back(codec::LocalizedText{language, region, std::move(converted)});
        tag.touch();
        return IccProfNoError;
    });
}

// Removes the first record with exactly this language and region. A pair that is not present still
// returns NoError.
IccProfError DeleteMLUCtag(int handle, uint32_t signature, uint16_t language, uint16_t region) {
    return guard([&] {
        auto& tag = mlucOf(handle, signature);
        for (auto it = tag.records.begin(); it != tag.records.end(); ++it) {
            if (it->language == language && it->region == region) {
                tag.records.erase(it);
                tag.touch();
                // Stopping right after erase is required, because the erased iterator is invalid
                // and must not be advanced.
                break;
            }
        }
        return IccProfNoError;
    });
}

}  // namespace iccprof

using namespace iccprof;

extern "C" {

// Copies the ASCII part with no length limit, so the caller's buffer must fit that text plus its
// terminator.
IccProfError IccProfV2GetDESCtag(int handle, char* buffer) {
    if (!buffer) return IccProfErrorFailed;
    return guard([&] {
        copyOut(tagOf<codec::TextDescriptionTag>(handle, kDesc, codec::type::kTextDesc).ascii, buffer);
        return IccProfNoError;
    });
}

IccProfError IccProfV2SetDESCtag(int handle, const char* text) {
    if (!text) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        codec::Tag* t = p.find(kDesc);
        if (t && t->type() == codec::type::kTextDesc) {
            // Edited in place: its directory place and its Unicode and ScriptCode parts stay.
            static_cast<codec::TextDescriptionTag&>(*t).ascii = text;
            t->touch();
        } else {
            // Reached when desc is absent or has another type. The fresh tag is filled with the
            // ASCII text only.
            auto fresh = std::make_shared<codec::TextDescriptionTag>();
            fresh->ascii = text;
            replaceTag(p, kDesc, fresh);
        }
        return IccProfNoError;
    });
}

// Reads cprt only when it is stored as the plain text type. A multi-localised cprt fails the tagOf
// lookup.
IccProfError IccProfV2GetCPRTtag(int handle, char* buffer) {
    if (!buffer) return IccProfErrorFailed;
    return guard([&] {
        copyOut(tagOf<codec::TextTag>(handle, kCprt, codec::type::kText).text, buffer);
        return IccProfNoError;
    });
}

// Same edit-or-replace pattern as the desc setter: a text-typed cprt is changed in place, and
// anything else is replaced.
IccProfError IccProfV2SetCPRTtag(int handle, const char* text) {
    if (!text) return IccProfErrorFailed;
    return guard([&] {
        Profile& p = profileOf(handle);
        codec::Tag* t = p.find(kCprt);
        if (t && t->type() == codec::type::kText) {
            static_cast<codec::TextTag&>(*t).text = text;
            t->touch();
        } else {
            auto fresh = std::make_shared<codec::TextTag>();
            fresh->text = text;
            replaceTag(p, kCprt, fresh);
        }
        return IccProfNoError;
    });
}

// Count wrappers over GetNumMLUCtag. Each fails when the tag under that signature is not mluc.
IccProfError IccProfV4GetNumDESCtag(int handle, int* count) { return GetNumMLUCtag(handle, kDesc, count); }
IccProfError IccProfV4GetNumCPRTtag(int handle, int* count) { return GetNumMLUCtag(handle, kCprt, count); }
IccProfError IccProfGetNumDSCMtag(int handle, int* count) { return GetNumMLUCtag(handle, kDscm, count); }

// The narrow by-index wrappers pass no length, so deliverText copies without a size check and the
// buffer must fit the record.
IccProfError IccProfV4GetDESCtagByIndex(int handle, unsigned index, uint16_t* language, uint16_t* region,
                                        char* buffer) {
    return GetMLUCtagByIndex(handle, kDesc, index, language, region, buffer, nullptr, false);
}
IccProfError IccProfV4GetCPRTtagByIndex(int handle, unsigned index, uint16_t* language, uint16_t* region,
                                        char* buffer) {
    return GetMLUCtagByIndex(handle, kCprt, index, language, region, buffer, nullptr, false);
}
IccProfError IccProfGetDSCMtagByIndex(int handle, unsigned index, uint16_t* language, uint16_t* region,
                                      char* buffer) {
    return GetMLUCtagByIndex(handle, kDscm, index, language, region, buffer, nullptr, false);
}
// The UTF-8 wrappers pass the caller's length, which enables the size query with a null buffer.
IccProfError IccProfV4GetDESCtagByIndexUTF8(int handle, unsigned index, uint16_t* language, uint16_t* region,
                                            char* buffer, unsigned* length) {
    return GetMLUCtagByIndex(handle, kDesc, index, language, region, buffer, length, true);
}
IccProfError IccProfGetDSCMtagByIndexUTF8(int handle, unsigned index, uint16_t* language, uint16_t* region,
                                          char* buffer, unsigned* length) {
    return GetMLUCtagByIndex(handle, kDscm, index, language, region, buffer, length, true);
}

// The narrow by-language wrappers require a buffer. GetMLUCtagByLang rejects a null one before any
// lookup.
IccProfError IccProfV4GetDESCtagByLang(int handle, uint16_t language, uint16_t region, char* buffer) {
    return GetMLUCtagByLang(handle, kDesc, language, region, buffer, nullptr, false);
}
IccProfError IccProfV4GetCPRTtagByLang(int handle, uint16_t language, uint16_t region, char* buffer) {
    return GetMLUCtagByLang(handle, kCprt, language, region, buffer, nullptr, false);
}
IccProfError IccProfV4GetDESCtagByLangUTF8(int handle, uint16_t language, uint16_t region, char* buffer,
                                           unsigned* length) {
    return GetMLUCtagByLang(handle, kDesc, language, region, buffer, length, true);
}

// The narrow and UTF-8 setters differ only in the flag, which fromNarrow ignores, so both store
// the same UTF-16 text.
IccProfError IccProfV4SetDESCtag(int handle, uint16_t language, uint16_t region, const char* text) {
    return SetMLUCtag(handle, kDesc, language, region, text, false);
}
IccProfError IccProfV4SetCPRTtag(int handle, uint16_t language, uint16_t region, const char* text) {
    return SetMLUCtag(handle, kCprt, language, region, text, false);
}
IccProfError IccProfSetDSCMtag(int handle, uint16_t language, uint16_t region, const char* text) {
    return SetMLUCtag(handle, kDscm, language, region, text, false);
}
IccProfError IccProfV4SetDESCtagUTF8(int handle, uint16_t language, uint16_t region, const char* text) {
    return SetMLUCtag(handle, kDesc, language, region, text, true);
}
IccProfError IccProfSetDSCMtagUTF8(int handle, uint16_t language, uint16_t region, const char* text) {
    return SetMLUCtag(handle, kDscm, language, region, text, true);
}

IccProfError IccProfV4DeleteDESCtag(int handle, uint16_t language, uint16_t region) {
    return DeleteMLUCtag(handle, kDesc, language, region);
}
IccProfError IccProfV4DeleteCPRTtag(int handle, uint16_t language, uint16_t region) {
    return DeleteMLUCtag(handle, kCprt, language, region);
}

// Copies the whole notice including its terminator, 81 bytes as the static_assert pins, so the
// buffer must hold that many. A null buffer is returned unchanged.
char* IccProfGetIccCopyright(char* buffer) {
    static const char kNotice[] = "Copyright (c) 2003-2010 The International Color Consortium. All rights reserved.";
    static_assert(sizeof kNotice == 81);
    if (buffer) std::memcpy(buffer, kNotice, sizeof kNotice);
    return buffer;
}

}  // extern "C"
