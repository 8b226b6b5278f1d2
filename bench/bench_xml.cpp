// Parse, walk and print of one large monitor-information document, through the wrapper and
// through raw tinyxml2, in the same run.
#include <tinyxml2.h>

#include <cstdlib>
#include <string>

#include "RatioReporter.h"
#include "lx/XML.h"

namespace {

// Builds count numbers joined by '|', where the i-th is (seed + i * 40503) mod 1e9; seed 0 gives
// 0|40503|81006|... With count 1024 the largest term is about 41.4 million, so the modulus never
// changes a value here.
std::string Join(int count, uint32_t seed) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += '|';
        s += std::to_string((seed + static_cast<uint32_t>(i) * 40503u) % 1000000000u);
    }
    return s;
}

// A monitor-information document with ten colour modes in the settings and in the results.
const std::string& Document() {
    // Built once, on the first call, by the lambda. Ten modes with three channels of 1024 values
    // in each of the two sections make 61,440 numbers in all, which gives the document its size.
    static const std::string text = [] {
        std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<MonitorInfo Version=\"2\" MinorVersion=\"2\">"
                        "<UUID>0f8fad5b-d9cb-469f-a165-70867728950e</UUID><MonitorConfiguration Version=\"2\" MinorVersion=\"0\">"
                        "<Name>Bench</Name><ColorModeSettings Version=\"2\" MinorVersion=\"0\">";
        for (int m = 0; m < 10; ++m) {
            x += "<ColorMode Type=\"Calibration\"><Index>" + std::to_string(m) + "</Index><Name>Mode " +
                 std::to_string(m) + "</Name><Availability>1</Availability><Target Type=\"Lumivex\">"
                 "<TargetSetting Version=\"3\" MinorVersion=\"2\" Type=\"Calibration\"><Gamma>";
            for (const char* c : {"Red", "Green", "Blue"})
                x += std::string("<") + c + " Type=\"Lut\"><Lut>" + Join(1024, m * 7u) + "</Lut></" + c + ">";
            x += "</Gamma></TargetSetting></Target></ColorMode>";
        }
        x += "</ColorModeSettings></MonitorConfiguration><CalibrationModeResult Version=\"2\" MinorVersion=\"0\">";
        for (int m = 0; m < 10; ++m) {
            x += "<ColorMode Type=\"Calibration\"><Index>" + std::to_string(m) +
                 "</Index><MonitorParameter Version=\"4\" MinorVersion=\"0\"><Brightness>120</Brightness>";
            for (const char* c : {"RedLUT", "GreenLUT", "BlueLUT"})
                x += std::string("<") + c + ">" + Join(1024, m * 13u) + "</" + c + ">";
            x += "</MonitorParameter></ColorMode>";
        }
        x += "</CalibrationModeResult></MonitorInfo>\n";
        return x;
    }();
    return text;
}

// Checksum of every LUT value in both sections. For each settings mode it also adds the index plus
// the lengths of the name and the Type attribute: mode 3 adds 3 + 6 for 'Mode 3' + 11 for
// 'Calibration' = 20. WalkRaw computes the same sum, which main uses to check that both parsers
// read the same data.
uint64_t WalkWrapper(const lx::XMLDocument& doc) {
    uint64_t sum = 0;
    lx::XMLElement root = doc.RootElement();
    std::vector<uint32_t> values;
    std::string name;
    for (const lx::XMLElement& mode : root.GetChild("MonitorConfiguration").GetChild("ColorModeSettings").GetChildren("ColorMode")) {
        uint32_t index = 0;
        mode.GetChild("Index").GetUnsigned(index);
        mode.GetChildText("Name", name);
        std::string type;
        mode.GetAttribute("Type", type);
        lx::XMLElement gamma = mode.GetChild("Target").GetChild("TargetSetting").GetChild("Gamma");
        for (const char* c : {"Red", "Green", "Blue"}) {
            gamma.GetChild(c).GetChild("Lut").GetUnsignedList(values, "|");
            for (uint32_t v : values) sum += v;
        }
        sum += index + name.size() + type.size();
    }
    for (const lx::XMLElement& mode : root.GetChild("CalibrationModeResult").GetChildren("ColorMode")) {
        lx::XMLElement parameter = mode.GetChild("MonitorParameter");
        for (const char* c : {"RedLUT", "GreenLUT", "BlueLUT"}) {
            parameter.GetChild(c).GetUnsignedList(values, "|");
            for (uint32_t v : values) sum += v;
        }
    }
    return sum;
}

// Parses decimal numbers separated by '|' and steps over any character where strtoul cannot start
// a number. For '12|x|7' it reads 12 and skips the '|'. At 'x' nothing is read, so p moves one on;
// that '|' is skipped and 7 is read, leaving {12, 7}. A null element, or one without text, leaves
// the list empty.
void RawList(const tinyxml2::XMLElement* e, std::vector<uint32_t>& values) {
    values.clear();
    const char* p = e ? e->GetText() : nullptr;
    if (!p) return;
    while (*p) {
        char* end = nullptr;
        unsigned long v = std::strtoul(p, &end, 10);
        if (end != p) values.push_back(static_cast<uint32_t>(v));
        p = (*end == '|') ? end + 1 : (end == p ? p + 1 : end);
    }
}

// Mirrors WalkWrapper step for step with tinyxml2 calls. It dereferences each FirstChildElement
// result directly, so it relies on the document having every element that Document writes.
uint64_t WalkRaw(const tinyxml2::XMLDocument& doc) {
    uint64_t sum = 0;
    std::vector<uint32_t> values;
    const tinyxml2::XMLElement* root = doc.RootElement();
    const tinyxml2::XMLElement* settings = root->FirstChildElement("MonitorConfiguration")->FirstChildElement("ColorModeSettings");
    for (const tinyxml2::XMLElement* mode = settings->FirstChildElement("ColorMode"); mode;
         mode = mode->NextSiblingElement("ColorMode")) {
        unsigned index = 0;
        mode->FirstChildElement("Index")->QueryUnsignedText(&index);
        std::string name = mode->FirstChildElement("Name")->GetText();
        std::string type = mode->Attribute("Type");
        const tinyxml2::XMLElement* gamma =
            mode->FirstChildElement("Target")->FirstChildElement("TargetSetting")->FirstChildElement("Gamma");
        for (const char* c : {"Red", "Green", "Blue"}) {
            RawList(gamma->FirstChildElement(c)->FirstChildElement("Lut"), values);
            for (uint32_t v : values) sum += v;
        }
        sum += index + name.size() + type.size();
    }
    const tinyxml2::XMLElement* results = root->FirstChildElement("CalibrationModeResult");
    for (const tinyxml2::XMLElement* mode = results->FirstChildElement("ColorMode"); mode;
         mode = mode->NextSiblingElement("ColorMode")) {
        const tinyxml2::XMLElement* parameter = mode->FirstChildElement("MonitorParameter");
        for (const char* c : {"RedLUT", "GreenLUT", "BlueLUT"}) {
            RawList(parameter->FirstChildElement(c), values);
            for (uint32_t v : values) sum += v;
        }
    }
    return sum;
}

// Each iteration times parse, walk and print together. The document text is built outside the
// loop, so building it is not timed.
void BM_Wrapper(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        lx::XMLDocument doc;
        if (!doc.Parse(text)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(WalkWrapper(doc));
        std::string printed = doc.Print(true);
        benchmark::DoNotOptimize(printed.data());
    }
    // Counts the input bytes per iteration, so the reported rate is document bytes parsed per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_RawTinyxml2(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        // Entity processing is on and whitespace is preserved.
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        if (doc.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(WalkRaw(doc));
        // A null file and compact set to false make the printer build the text in memory, which
        // CStr then returns.
        tinyxml2::XMLPrinter printer(nullptr, false);
        printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"");
        doc.Print(&printer);
        std::string printed(printer.CStr());
        benchmark::DoNotOptimize(printed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// MinTime(1.0) adds '/min_time:1.000' to each benchmark name, which is the form main passes to
// PrintRatio.
BENCHMARK(BM_RawTinyxml2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Wrapper)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // Before timing, both walks run once on fresh parses and must give the same checksum. A
    // mismatch ends the run with exit code 1 and no benchmarks.
    std::printf("document: %zu bytes\n", Document().size());
    {
        lx::XMLDocument a;
        a.Parse(Document());
        tinyxml2::XMLDocument b;
        b.Parse(Document().c_str());
        if (WalkWrapper(a) != WalkRaw(b)) {
            std::fprintf(stderr, "the two walks disagree\n");
            return 1;
        }
    }
    return lxbench::RunWithRatios(argc, argv, [](const lxbench::RatioReporter& r) {
        r.PrintRatio("BM_Wrapper/min_time:1.000", "BM_RawTinyxml2/min_time:1.000", 1.15);
    });
}
