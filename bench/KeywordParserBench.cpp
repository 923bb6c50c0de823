// Throughput of the keyword parser on scheme files of growing size, beside a
// baseline that only splits the same bytes at blanks and converts each token
// to a number, and beside rapidjson's DOM reading the same values written as
// JSON. The parser should keep at least half of the baseline's throughput, at
// a cost linear in the file size.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "keyword/Qxt.h"
#include "scheme/SchemeTables.h"

namespace {

// The rule keywords that take LAYER children, in table order.
std::vector<const QXT_KEYWORD_DEF*> PerLayerRules() {
    std::vector<const QXT_KEYWORD_DEF*> rules;
    for (const QXT_KEYWORD_DEF* k = kSchemeKeywordTable; k->id != 0; ++k) {
        bool perLayer = false;
        for (const int32_t* id = k->optionalIds; id && *id; ++id) perLayer |= *id == qm::kKw_LAYER;
        if (perLayer && k->id != qm::kKw_LAYERS_TO_CHECK) rules.push_back(k);
    }
    return rules;
}

// A scheme text with `layers` layers under every per-layer rule keyword.
std::string SchemeText(int layers) {
    std::string text =
        ".FILETYPE DRC_DFF_FILE\r\n.VERSION \"01.00\"\r\n.CREATOR HALVEX\r\n\r\n.UNITS MM\r\n\r\n";
    for (const QXT_KEYWORD_DEF* k : PerLayerRules()) {
        text += "\r\n.";
        text += k->name;
        text += " YES\r\n";
        // A required option line first (SLIVERS_PAD_ENTRY's IGNORE_TEARDROPS).
        for (const int32_t* id = k->requiredIds; id && *id; ++id) {
            const QXT_KEYWORD_DEF& required = kSchemeKeywordTable[*id - 1];
            text += "..";
            text += required.name;
            text += required.constNames ? std::string(" ") + required.constNames[0] : std::string(" 1");
            text += "\r\n";
        }
        for (int n = 1; n <= layers; ++n) {
            text += "..LAYER " + std::to_string(n) + "\r\n";
            text += "...SEVERE 0.127\r\n...MODERATE 0.254\r\n...WARNING 1e-05\r\n";
        }
    }
    text += "\r\n! End Quillmark Dialog\r\n";
    return text;
}

// The same rules and values as JSON: an object per rule with its layers.
std::string JsonText(int layers) {
    std::string text =
        "{\"FILETYPE\":\"DRC_DFF_FILE\",\"VERSION\":\"01.00\",\"CREATOR\":\"HALVEX\",\"UNITS\":\"MM\","
        "\"rules\":[";
    bool firstRule = true;
    for (const QXT_KEYWORD_DEF* k : PerLayerRules()) {
        text += firstRule ? "\r\n" : ",\r\n";
        firstRule = false;
        text += "{\"rule\":\"";
        text += k->name;
        text += "\",\"check\":\"YES\",";
        for (const int32_t* id = k->requiredIds; id && *id; ++id) {
            const QXT_KEYWORD_DEF& required = kSchemeKeywordTable[*id - 1];
            text += "\"";
            text += required.name;
            text += required.constNames ? std::string("\":\"") + required.constNames[0] + "\"," : "\":1,";
        }
        text += "\"layers\":[";
        for (int n = 1; n <= layers; ++n) {
            text += n == 1 ? "\r\n" : ",\r\n";
            text +=
                "{\"LAYER\":" + std::to_string(n) + ",\"SEVERE\":0.127,\"MODERATE\":0.254,\"WARNING\":1e-05}";
        }
        text += "]}";
    }
    text += "]}\r\n";
    return text;
}

int SizeIndex(int layers) {
    return layers == 0 ? 4 : layers <= 64 ? 0 : layers <= 1024 ? 1 : layers <= 16384 ? 2 : 3;
}

const std::string& Text(int layers) {
    static std::string texts[5];
    const int i = SizeIndex(layers);
    if (texts[i].empty()) texts[i] = SchemeText(layers);
    return texts[i];
}

const std::string& Json(int layers) {
    static std::string texts[5];
    const int i = SizeIndex(layers);
    if (texts[i].empty()) texts[i] = JsonText(layers);
    return texts[i];
}

FILE* Sink() {
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

void BM_Parser(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QxtParser p;
        QxtOpenMemory(&p, "bench", text.data(), text.size(), Sink(), kSchemeKeywordTable, kSchemeConstTable);
        int constructs = 0;
        while (QxtNode* n = QxtParseNext(&p, nullptr)) {
            ++constructs;
            QxtFreeNode(&p, n);
        }
        if (p.errorCount != 0) state.SkipWithError("the generated text has errors");
        QxtClose(&p);
        benchmark::DoNotOptimize(constructs);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_Baseline(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        const char* s = text.data();
        const char* end = s + text.size();
        while (s < end) {
            while (s < end && static_cast<unsigned char>(*s) <= ' ') ++s;
            const char* start = s;
            while (s<end&& static_cast<unsigned char>(*s)> ' ') ++s;
            double v = 0;
            if (s > start) std::from_chars(start, s, v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// rapidjson's DOM over the JSON form, every value visited once. The
// throughput is given per byte of the scheme text, so that the times compare
// on the same values.
void BM_RapidJson(benchmark::State& state) {
    const std::string& json = Json(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(json.data(), json.size());
        if (doc.HasParseError()) {
            state.SkipWithError("the generated JSON does not parse");
            break;
        }
        double sum = 0;
        for (const auto& rule : doc["rules"].GetArray())
            for (const auto& layer : rule["layers"].GetArray())
                for (const auto& member : layer.GetObject()) sum += member.value.GetDouble();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Text(static_cast<int>(state.range(0))).size()));
}

BENCHMARK(BM_Parser)->Arg(0)->Arg(64)->Arg(1024)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(64)->Arg(1024)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJson)->Arg(64)->Arg(1024)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
