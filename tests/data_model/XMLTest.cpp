// The XML wrapper's text conventions, presence rules, printing and parsing.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <climits>
#include <locale>
#include <sstream>

#include "StrictXml.h"
#include "lx/XML.h"

namespace {

// A parse failure is recorded with its text but does not stop the test, and the document is
// returned whatever Parse left in it.
lx::XMLDocument ParseOrFail(const std::string& text) {
    lx::XMLDocument doc;
    EXPECT_TRUE(doc.Parse(text)) << text;
    return doc;
}

// asInt and asUnsigned are checked only when present is true; otherwise the outputs must keep
// their sentinels.
struct NumberCase {
    const char* xml;  // the whole document; the value is the root's text
    bool present;     // a handle is returned
    int32_t asInt;
    uint32_t asUnsigned;
};

// Googletest finds this overload by argument lookup, so a failing parameter prints as its XML
// text.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.xml; }

class NumberText : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, StreamSemantics) {
    const NumberCase& c = GetParam();
    lx::XMLDocument doc = ParseOrFail(c.xml);
    // Sentinels -777 and 777 show whether an absent value left the outputs untouched.
    int32_t i = -777;
    uint32_t u = 777;
    EXPECT_EQ(!doc.RootElement().GetInt(i).IsNull(), c.present);
    EXPECT_EQ(!doc.RootElement().GetUnsigned(u).IsNull(), c.present);
    EXPECT_EQ(i, c.present ? c.asInt : -777);
    EXPECT_EQ(u, c.present ? c.asUnsigned : 777u);
}

// Reading follows stream extraction. Leading digits count ("12abc" gives 12, "1e3" gives 1). A
// leading space or '+' is accepted. Text with no digits gives 0 yet still counts as present. As
// unsigned, -5 wraps to 4294967291. Out-of-range values saturate at INT_MAX or UINT_MAX. Empty,
// self-closed or element-only content is absent.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberText,
    testing::Values(NumberCase{"<V>12abc</V>", true, 12, 12u}, NumberCase{"<V>abc</V>", true, 0, 0u},
                    NumberCase{"<V> 7</V>", true, 7, 7u}, NumberCase{"<V>+7</V>", true, 7, 7u},
                    NumberCase{"<V>-5</V>", true, -5, 4294967291u}, NumberCase{"<V>-</V>", true, 0, 0u},
                    NumberCase{"<V>0x10</V>", true, 0, 0u}, NumberCase{"<V>1e3</V>", true, 1, 1u},
                    NumberCase{"<V>99999999999</V>", true, INT_MAX, UINT_MAX},
                    NumberCase{"<V></V>", false, 0, 0u}, NumberCase{"<V/>", false, 0, 0u},
                    NumberCase{"<V><W>3</W></V>", false, 0, 0u}));

// Any other non-empty text, including "True", "1" and "true " with a trailing space, gives false
// with a non-null handle.
TEST(XMLBool, TrueOnlyForTwoSpellings) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"True", false}, {"1", false}, {"true ", false}, {"yes", false}};
    for (const auto& [text, expected] : cases) {
        lx::XMLDocument doc = ParseOrFail(std::string("<B>") + text + "</B>");
        // Starting at the opposite of the expected value proves the getter wrote the value.
        bool value = !expected;
        EXPECT_FALSE(doc.RootElement().GetBool(value).IsNull()) << text;
        EXPECT_EQ(value, expected) << text;
    }
    // Empty text returns a null handle and leaves the bool as it was.
    lx::XMLDocument empty = ParseOrFail("<B></B>");
    bool untouched = true;
    EXPECT_TRUE(empty.RootElement().GetBool(untouched).IsNull());
    EXPECT_TRUE(untouched);
}

// Lists split on "|" and drop empty pieces: "3||5|" gives {3, 5}, and "|" is present but empty. A
// non-number piece becomes 0. An empty or missing element returns null, clears isSet and keeps the
// old {9}.
TEST(XMLList, PiecesAndPresence) {
    struct Case {
        const char* xml;
        bool present;
        std::vector<uint32_t> values;
    };
    const Case cases[] = {{"<R><L>3||5|</L></R>", true, {3, 5}},
                          {"<R><L>|</L></R>", true, {}},
                          {"<R><L></L></R>", false, {9}},
                          {"<R/>", false, {9}},
                          {"<R><L>1|2|x|4</L></R>", true, {1, 2, 0, 4}}};
    for (const Case& c : cases) {
        lx::XMLDocument doc = ParseOrFail(c.xml);
        // isSet starts opposite to the expected outcome, so both directions of the flag are
        // exercised.
        lx::OptionalUnsignedList list{{9}, !c.present};
        EXPECT_EQ(!doc.RootElement().GetChildOptionalUnsignedList("L", list).IsNull(), c.present) << c.xml;
        EXPECT_EQ(list.isSet, c.present) << c.xml;
        EXPECT_EQ(list.value, c.values) << c.xml;
    }
    // With an explicit separator, the signed reader takes minus signs and replaces the old {42}.
    std::vector<int32_t> ints{42};
    lx::XMLDocument doc = ParseOrFail("<L>-1|2|-3</L>");
    EXPECT_FALSE(doc.RootElement().GetIntList(ints, "|").IsNull());
    EXPECT_EQ(ints, (std::vector<int32_t>{-1, 2, -3}));
}

// Unlike the list readers, SplitString keeps empty pieces: "1|2|" gives a trailing "", and ""
// gives one empty piece. A separator can be several characters. An empty separator returns the
// text whole.
TEST(XMLSplit, KeepsTrailingEmptyPiece) {
    using V = std::vector<std::string>;
    EXPECT_EQ(lx::SplitString("1|2|", "|"), (V{"1", "2", ""}));
    EXPECT_EQ(lx::SplitString("", "|"), (V{""}));
    EXPECT_EQ(lx::SplitString("abc", "|"), (V{"abc"}));
    EXPECT_EQ(lx::SplitString("a::b", "::"), (V{"a", "b"}));
    EXPECT_EQ(lx::SplitString("a|b", ""), (V{"a|b"}));
    // Text of only spaces reads as 0, and a trailing space after digits is ignored.
    EXPECT_EQ(lx::StringToInt("   "), 0);
    EXPECT_EQ(lx::StringToUnsigned("42 "), 42u);
}

TEST(XMLPresence, ChildTextAndAttributes) {
    lx::XMLDocument doc = ParseOrFail(R"(<R A="" N="5" S="-3"><Empty></Empty><T>x</T><T>y</T></R>)");
    lx::XMLElement root = doc.RootElement();

    // An empty child exists: the optional text is set and keeps its old value.
    lx::OptionalString text{"old", false};
    EXPECT_FALSE(root.GetChildOptionalText("Empty", text).IsNull());
    EXPECT_TRUE(text.isSet);
    EXPECT_EQ(text.value, "old");
    // A missing child returns null and clears isSet without touching the value.
    EXPECT_TRUE(root.GetChildOptionalText("Missing", text).IsNull());
    EXPECT_FALSE(text.isSet);
    EXPECT_EQ(text.value, "old");
    // With two T children the first one is read, giving "x".
    root.GetChildOptionalText("T", text);
    EXPECT_EQ(text.value, "x");

    // An empty child has no number.
    lx::OptionalUnsigned number{4, true};
    // The empty child exists but holds no number, so the getter returns null, clears isSet and
    // keeps 4.
    EXPECT_TRUE(root.GetChildOptionalUnsigned("Empty", number).IsNull());
    EXPECT_FALSE(number.isSet);
    EXPECT_EQ(number.value, 4u);

    // An empty attribute is there as text, not as a number.
    std::string attr = "unchanged";
    uint32_t u = 1;
    int32_t i = 1;
    // A="" is read as empty text, while the numeric attribute getters treat it as absent and leave
    // u at 1.
    EXPECT_FALSE(root.GetAttribute("A", attr).IsNull());
    EXPECT_EQ(attr, "");
    EXPECT_TRUE(root.GetAttributeUnsigned("A", u).IsNull());
    EXPECT_TRUE(root.GetAttributeUnsigned("Missing", u).IsNull());
    EXPECT_EQ(u, 1u);
    EXPECT_FALSE(root.GetAttributeUnsigned("N", u).IsNull());
    EXPECT_EQ(u, 5u);
    // The signed attribute reader keeps the minus sign: -3.
    EXPECT_FALSE(root.GetAttributeInt("S", i).IsNull());
    EXPECT_EQ(i, -3);

    // GetChildren returns every child of that name, and an empty vector when there is none.
    EXPECT_EQ(root.GetChildren("T").size(), 2u);
    EXPECT_TRUE(root.GetChildren("None").empty());
    EXPECT_EQ(root.GetName(), "R");
}

TEST(XMLPresence, NullAndDocumentHandlesAreHarmless) {
    // A default element is a null handle: its getters and setters return null and leave outputs
    // alone, and its name reads as "".
    lx::XMLElement null;
    std::string s = "keep";
    EXPECT_TRUE(null.GetChild("A").IsNull());
    EXPECT_TRUE(null.GetChildText("A", s).IsNull());
    EXPECT_TRUE(null.AddChild("A").IsNull());
    EXPECT_TRUE(null.SetAttribute("A", "1").IsNull());
    EXPECT_EQ(null.GetName(), "");
    EXPECT_EQ(s, "keep");

    // A default document has no root to add to, so AddChild and AddChildText return null.
    // SetAttribute returns the document handle itself without setting anything, and Print gives
    // "".
    lx::XMLDocument doc;
    EXPECT_TRUE(doc.AddChild("A").IsNull());
    EXPECT_TRUE(doc.AddChildText("A", "x").IsNull());
    EXPECT_FALSE(doc.SetAttribute("A", "1").IsNull());  // same handle back, nothing set
    EXPECT_EQ(doc.Print(false), "");
}

// Print indents four spaces per level and ends each line with a newline. Empty text prints as a
// start/end pair, but a child without text prints self-closed. Re-setting an attribute keeps its
// position. In text, only <, & and > are escaped, while quotes stay.
TEST(XMLPrint, ExactIndentedFormWithAndWithoutDeclaration) {
    lx::XMLDocument doc;
    lx::XMLElement root = doc.AddRootElement("Root");
    root.SetAttributeUnsigned("Version", 2);
    root.AddChildText("Empty", "");
    root.AddChild("NoText");
    root.AddChildInt("Neg", -12);
    root.AddChildBool("Flag", true);
    root.AddChildIntList("Ints", {1, -2, 3}, "|");
    root.AddChildUnsignedList("None", {}, "|");
    root.AddChild("Outer").AddChildText("Quote", "a\"b'c<&>");
    root.SetAttribute("Version", "3");  // replaced in place
    root.SetAttribute("Extra", "x");

    const std::string body =
        "<Root Version=\"3\" Extra=\"x\">\n"
        "    <Empty></Empty>\n"
        "    <NoText/>\n"
        "    <Neg>-12</Neg>\n"
        "    <Flag>true</Flag>\n"
        "    <Ints>1|-2|3</Ints>\n"
        "    <None></None>\n"
        "    <Outer>\n"
        "        <Quote>a\"b'c&lt;&amp;&gt;</Quote>\n"
        "    </Outer>\n"
        "</Root>\n";
    EXPECT_EQ(doc.Print(false), body);
    // Print(true) prepends this declaration. Printing twice gives the same result, so the
    // declaration is added to the output only, not stored in the document.
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    EXPECT_EQ(doc.Print(true), decl + body);
    EXPECT_EQ(doc.Print(true), decl + body) << "printing must not add a declaration to the document";

    // Empty text reads back as no text: numbers become absent, strings keep their value.
    lx::XMLDocument again = ParseOrFail(doc.Print(true));
    lx::OptionalString s{"stale", false};
    lx::OptionalUnsigned u{8, true};
    again.RootElement().GetChildOptionalText("Empty", s);
    again.RootElement().GetChildOptionalUnsigned("Empty", u);
    // s is set but keeps "stale", while u is cleared because empty text has no number.
    EXPECT_TRUE(s.isSet);
    EXPECT_EQ(s.value, "stale");
    EXPECT_FALSE(u.isSet);
}

// Each code point XML 1.0 forbids, and each byte that begins no valid UTF-8 character, becomes one
// "?". Valid multi-byte characters stay whole, so an overlong form of two plus three bytes gives
// five "?" and a cut two-byte remainder gives two.
TEST(XMLForbiddenCharacters, EachBecomesOneQuestionMark) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"tab, line feed, carriage return stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other C0 controls", std::string("\x01\x08\x0B\x0C\x1B[1m\x1F", 9), "?????[1m?"},
        {"DEL and C1 controls are allowed", "\x7F\xC2\x85", "\x7F\xC2\x85"},
        {"two, three and four byte characters stay", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"U+D7FF and U+E000 stay", "\xED\x9F\xBF\xEE\x80\x80", "\xED\x9F\xBF\xEE\x80\x80"},
        {"a lone surrogate", "a\xED\xA0\x80" "b\xED\xBF\xBF" "c", "a?b?c"},
        {"U+FFFE and U+FFFF", "\xEF\xBF\xBE\xEF\xBF\xBF\xEF\xBF\xBD", "??\xEF\xBF\xBD"},
        {"a byte that starts no character", "a\xFF" "b\x80" "c", "a?b?c"},
        {"an overlong form", "\xC0\xBC\xE0\x80\xBC", "?????"},
        {"a cut sequence", "\xE2\x82", "??"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"plain text stays", "<a b=\"1\">text</a>", "<a b=\"1\">text</a>"},
        {"a fault after a clean start", "clean start\x01 \xC3\xA9\xFF end", "clean start? \xC3\xA9? end"},
        {"empty", "", ""},
    };
    // Each case runs through both overloads, a named string and a temporary, which must agree.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(c.in), c.out);
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(std::string(c.in)), c.out) << "the form that takes the text over";
    }
}

// Texts shown to a person lose the bidirectional controls as well; printed documents keep them.
TEST(XMLForbiddenCharacters, MisleadingCharactersAddTheBidirectionalControls) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"U+202A to U+202E", "a\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE" "b", "a?????b"},
        {"U+2066 to U+2069", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "????"},
        {"their neighbours stay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"what XML forbids", "a\x01\xEF\xBF\xBE\xED\xA0\x80\xFF", "a????"},
        {"tab and line breaks stay", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"accented text stays", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"after a long clean start", std::string(20, 'x') + "\xE2\x80\xAE", std::string(20, 'x') + "?"},
        {"empty", "", ""},
    };
    // The misleading-character replacement also removes the bidirectional controls listed in the
    // cases. HoldsNoMisleadingCharacter must be true exactly when the replacement changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lx::ReplaceMisleadingCharacters(c.in), c.out);
        EXPECT_EQ(lx::HoldsNoMisleadingCharacter(c.in), c.in == c.out);
    }
    // The XML-only replacement leaves a bidirectional control in place.
    EXPECT_EQ(lx::ReplaceNonXmlCharacters("abc\xE2\x80\xAEgpj"), "abc\xE2\x80\xAEgpj");
}

TEST(XMLForbiddenCharacters, FoundAtEveryPlaceOfALongText) {
    // Long texts are scanned several bytes at a time: a fault at any place, and a character of
    // two bytes across any place, are still found.
    const std::string clean(40, 'x');
    // At each offset 0 to 39, a control byte must become "?", an inserted two-byte character must
    // stay, a lone lead byte must become "?", and tab or line feed must stay, so no position
    // within a multi-byte scan is missed.
    for (std::size_t at = 0; at < clean.size(); ++at) {
        SCOPED_TRACE(at);
        std::string faulty = clean, expected = clean;
        faulty[at] = '\x1B';
        expected[at] = '?';
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(faulty), expected);
        std::string accented = clean;
        accented.insert(at, "\xC3\xA9");
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(accented), accented);
        std::string cut = clean;
        cut.insert(at, "\xC3");
        std::string cutExpected = clean;
        cutExpected.insert(at, "?");
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(cut), cutExpected);
        std::string lines = clean;
        // Odd offsets get a line feed and even ones a tab, so both allowed controls are tried
        // everywhere.
        lines[at] = at % 2 ? '\n' : '\t';
        EXPECT_EQ(lx::ReplaceNonXmlCharacters(lines), lines);
    }
}

TEST(XMLPrint, TextsFromOutsidePrintAsADocumentThatParses) {
    lx::XMLDocument doc;
    lx::XMLElement root = doc.AddRootElement("Root");
    root.SetAttribute("Name", "a\x01" "b");
    // The control bytes and the invalid byte here each become one "?" in the printed text, while
    // the line feed in Asset2 passes through.
    root.AddChildText("Asset1", "Room\x1B[2J\x07 4\xFF");
    root.AddChildText("Asset2", "line\nbreak");
    const std::string printed = doc.Print(true);
    EXPECT_TRUE(lxtest::WellFormedXml(printed)) << printed;
    EXPECT_NE(printed.find("<Asset1>Room?[2J? 4?</Asset1>"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Name=\"a?b\""), std::string::npos) << printed;
    EXPECT_NE(printed.find("<Asset2>line\nbreak</Asset2>"), std::string::npos) << printed;
    // The reader the printer's fix is for: the same document printed raw does not parse.
    tinyxml2::XMLPrinter raw;
    // The same tinyxml2 document printed directly is rejected by the strict checker. The stored
    // text therefore still holds the bytes, and only lx::XMLDocument::Print replaces them.
    static_cast<tinyxml2::XMLDocument*>(doc.Node()->ToDocument())->Print(&raw);
    EXPECT_FALSE(lxtest::WellFormedXml(raw.CStr()));
}

// A failed parse leaves no root and prints "". A comment-only document parses but has no root
// element. Each Parse replaces whatever the document held before.
TEST(XMLDocumentParse, FailuresLeaveAnEmptyDocument) {
    lx::XMLDocument doc;
    EXPECT_FALSE(doc.Parse(""));
    EXPECT_TRUE(doc.Parse("<A><B/></A>"));
    EXPECT_FALSE(doc.Parse("<A><B></A>"));
    EXPECT_TRUE(doc.RootElement().IsNull());
    EXPECT_EQ(doc.Print(false), "");
    EXPECT_TRUE(doc.Parse("<!-- only a comment -->"));
    EXPECT_TRUE(doc.RootElement().IsNull());
    EXPECT_TRUE(doc.Parse("<First/>"));
    EXPECT_TRUE(doc.Parse("<Second/>"));
    EXPECT_EQ(doc.RootElement().GetName(), "Second");
    // The string is 7 bytes with a NUL at index 4. Parsing stops there, so the trailing "<B" is
    // ignored and the parse succeeds.
    EXPECT_TRUE(doc.Parse(std::string("<A/>\0<B", 7)));  // stops at the first NUL
}

// Entities are decoded, including &#65; as "A", and spaces inside text are kept exactly.
TEST(XMLDocumentParse, EntitiesAndWhitespace) {
    lx::XMLDocument doc = ParseOrFail("<A><T>&lt;x&gt; &#65;</T><S>  two  spaces  </S></A>");
    std::string t, s;
    doc.RootElement().GetChildText("T", t);
    doc.RootElement().GetChildText("S", s);
    EXPECT_EQ(t, "<x> A");
    EXPECT_EQ(s, "  two  spaces  ");
}

TEST(XMLDocumentOwnership, BorrowedViewsAndMoves) {
    lx::XMLDocument owner;
    owner.AddRootElement("Root").AddChildText("A", "1");
    {
        // Borrow wraps an existing tinyxml2 document without owning it: adding through the view
        // changes the owner's document, and the view's destruction does not free it.
        lx::XMLDocument view = lx::XMLDocument::Borrow(owner.Node()->ToDocument());
        EXPECT_TRUE(view.IsBorrowed());
        view.AddRootElement("Second");
    }
    // The view's end left the document alone; a second top-level element follows the first.
    EXPECT_EQ(owner.Print(false), "<Root>\n    <A>1</A>\n</Root>\n\n<Second/>\n");

    // A move leaves the source null; copying is rejected at compile time.
    lx::XMLDocument moved = std::move(owner);
    EXPECT_TRUE(owner.IsNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(moved.RootElement().GetName(), "Root");
    static_assert(!std::is_copy_constructible_v<lx::XMLDocument>);
}

TEST(XMLSetText, ReplacesChildren) {
    lx::XMLDocument doc = ParseOrFail("<A><B>old</B></A>");
    lx::XMLElement b = doc.RootElement().GetChild("B");
    // SetText replaces B's old text, and SetAttributeInt writes the signed value.
    b.SetText("new");
    b.SetAttributeInt("N", -4);
    EXPECT_EQ(doc.Print(false), "<A>\n    <B N=\"-4\">new</B>\n</A>\n");
}

}  // namespace

namespace {

// The number readers must agree with classic-locale stream extraction on any text.
template <typename T>
T ByStream(const std::string& text) {
    // The classic locale keeps locale rules, such as digit grouping, from changing the reference
    // value.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Since C++11, a failed extraction stores 0 and an out-of-range one stores the type's limit,
    // so the readers must match those values.
    T value{};
    in >> value;
    return value;
}

// The fixed list covers signs, spacing, the limits of both 32-bit types and overflow. Another 4000
// texts come from a fixed seed, so the set is the same on every run.
TEST(XMLNumbers, AgreeWithStreamExtraction) {
    std::vector<std::string> texts = {"", " ", "0", "-0", "+0", "007", "2147483647", "2147483648", "-2147483648",
                                      "-2147483649", "4294967295", "4294967296", "-4294967295", "-4294967296",
                                      "18446744073709551616", "99999999999999999999999", "\t\n 12", "12 34", "+-1",
                                      "--1", "1.5", "-", "+", "x1", " -7x", "\v9", "0x1F"};
    const char alphabet[] = "0123456789+- \tx.e9";
    uint32_t seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        std::string t;
        // Each step is a linear congruential update of seed, and the bits from 16 up give a length
        // of 0 to 13.
        int length = static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 14;
        // sizeof alphabet - 1 leaves out the terminating NUL, so pieces are drawn from the 18
        // visible characters.
        for (int k = 0; k < length; ++k) t += alphabet[((seed = seed * 1103515245u + 12345u) >> 16) % (sizeof alphabet - 1)];
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        // On a mismatch, the text is printed in quotes so leading or trailing spaces show.
        EXPECT_EQ(lx::StringToInt(t), ByStream<int32_t>(t)) << '"' << t << '"';
        EXPECT_EQ(lx::StringToUnsigned(t), ByStream<uint32_t>(t)) << '"' << t << '"';
    }
}

}  // namespace
