// JPEGMAIN beside libjpeg-turbo's own encoder (libjpeg API) on the same
// pixels, making the same kind of file: quality 95 with equal quantisation
// tables, 4:4:4, Huffman tables optimised per picture, float DCT, one thread.
// Each iteration runs both encoders in turn, so that both see the same machine
// load. The reported time is JPEGMAIN's; the counters give
//   ours_ms, turbo_ms   median times to a file (JPEGMAIN; libjpeg-turbo into
//                       memory followed by the same atomic write),
//   ratio               ours_ms / turbo_ms,
//   mem_ratio           the same ratio with both encoding to memory only,
//   ours_bytes, turbo_bytes, size_diff_%   the file sizes,
//   set_quality_diffs   entries in which jpeg_set_quality(95) would have
//                       chosen other tables than ours (ours are passed in).
// The CPU column covers all four encodes of an iteration.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include "imaging/atomic_file.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/jpeg_internals.h"
#include "tests/natural_picture.h"

namespace {

constexpr int kQuality = 95;

const std::vector<uint32_t>& benchPicture(int width, int height)
{
    static std::map<std::pair<int, int>, std::vector<uint32_t>> pictures;
    auto& picture = pictures[{width, height}];
    if (picture.empty())
        picture = makeNaturalPicture(width, height, 7);
    return picture;
}

// Our quantisation tables in libjpeg's natural order.
struct NaturalTables {
    unsigned int value[2][64];
};

NaturalTables naturalTables()
{
    QuantTables tables;
    makeQuantTables(kQuality, tables);
    NaturalTables out;
    for (int t = 0; t < 2; ++t)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column)
                out.value[t][row * 8 + column] = unsigned(tables.quantTable[t][ZigzagIndex[row][column]]);
    return out;
}

// Entries in which the encoder's tables differ from ours.
int tableDifferences(const jpeg_compress_struct& cinfo, const NaturalTables& ours)
{
    int differences = 0;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 64; ++i)
            differences += cinfo.quant_tbl_ptrs[t]->quantval[i] != ours.value[t][i];
    return differences;
}

struct TurboResult {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    int setQualityDifferences = 0; // with jpeg_set_quality's own tables
    int usedDifferences = 0;       // with the tables used
    ~TurboResult() { std::free(bytes); }
};

void encodeWithTurbo(const uint32_t* pixels, int width, int height, TurboResult& result)
{
    static const NaturalTables ours = naturalTables();

    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &result.bytes, &result.size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    result.setQualityDifferences = tableDifferences(cinfo, ours);
    // Scale 100 takes the entries as they are.
    jpeg_add_quant_table(&cinfo, 0, ours.value[0], 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, ours.value[1], 100, TRUE);
    result.usedDifferences = tableDifferences(cinfo, ours);
    for (int c = 0; c < 3; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.optimize_coding = TRUE;
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    // Bottom-up pixels: the top row is the last in memory.
    std::vector<JSAMPROW> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels) + size_t(height - 1 - y) * size_t(width));
    jpeg_write_scanlines(&cinfo, rows.data(), JDIMENSION(height));
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double secondsOf(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_JpegEncoderVsLibjpegTurbo(benchmark::State& state)
{
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    const std::vector<uint32_t>& pixels = benchPicture(width, height);
    const auto folder = std::filesystem::temp_directory_path() / ("velmora-bench-jpeg-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string oursPath = (folder / "ours.jpg").string();
    const std::string turboPath = (folder / "turbo.jpg").string();

    std::vector<double> oursFile, turboFile, oursMemory, turboMemory;
    size_t oursBytes = 0, turboBytes = 0;
    int setQualityDifferences = 0;
    for (auto _ : state) {
        const double ours = secondsOf([&] {
            if (JPEGMAIN(oursPath.c_str(), pixels.data(), width, height, 32, kQuality) != 0)
                state.SkipWithError("JPEGMAIN failed");
        });
        const double turbo = secondsOf([&] {
            TurboResult result;
            encodeWithTurbo(pixels.data(), width, height, result);
            writeFileAtomically(turboPath, result.bytes, result.size);
        });
        std::vector<uint8_t> file;
        const double oursInMemory = secondsOf([&] { encodeJpeg(pixels.data(), width, height, 32, kQuality, file); });
        TurboResult result;
        const double turboInMemory = secondsOf([&] { encodeWithTurbo(pixels.data(), width, height, result); });

        state.SetIterationTime(ours);
        oursFile.push_back(ours);
        turboFile.push_back(turbo);
        oursMemory.push_back(oursInMemory);
        turboMemory.push_back(turboInMemory);
        oursBytes = file.size();
        turboBytes = result.size;
        setQualityDifferences = result.setQualityDifferences;
        if (result.usedDifferences != 0)
            state.SkipWithError("libjpeg-turbo did not take our quantisation tables");
    }
    std::filesystem::remove_all(folder);

    const double oursMs = 1000 * median(oursFile), turboMs = 1000 * median(turboFile);
    state.counters["ours_ms"] = oursMs;
    state.counters["turbo_ms"] = turboMs;
    state.counters["ratio"] = oursMs / turboMs;
    state.counters["mem_ratio"] = median(oursMemory) / median(turboMemory);
    state.counters["ours_bytes"] = double(oursBytes);
    state.counters["turbo_bytes"] = double(turboBytes);
    state.counters["size_diff_%"] = 100.0 * (double(oursBytes) - double(turboBytes)) / double(turboBytes);
    // Entries where jpeg_set_quality(95) would have chosen other tables than ours.
    state.counters["set_quality_diffs"] = setQualityDifferences;
}

} // namespace

BENCHMARK(BM_JpegEncoderVsLibjpegTurbo)
    ->Args({4096, 2048})
    ->Args({6000, 3000})
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);
