#include "scanning/PhotoFeaturePrint.hpp"

#include <array>
#include <cstdint>
#include <cmath>
#include <numbers>

namespace sorvane {

namespace {

constexpr int kGrid = PhotoFeaturePrint::kGrid;
constexpr int kLuma = PhotoFeaturePrint::kLumaBand;
constexpr int kChroma = PhotoFeaturePrint::kChromaBand;

// Weights of the two halves, calibrated on photographs and their near-duplicates.
constexpr float kLumaWeight = 0.48F;
constexpr float kChromaWeight = 2.4F;

using Plane = std::array<float, kGrid * kGrid>;

// Area-averaging resampling of one axis: each output cell is the mean of the source span it covers.
void resampleAxis(const float* source, int sourceLength, int stride, float* target, int targetStride) {
    const double scale = static_cast<double>(sourceLength) / kGrid;
    for (int cell = 0; cell < kGrid; ++cell) {
        const double from = cell * scale;
        const double to = from + scale;
        double sum = 0;
        for (int i = static_cast<int>(from); i < sourceLength && i < to; ++i) {
            const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
            if (overlap > 0) sum += overlap * source[static_cast<std::ptrdiff_t>(i) * stride];
        }
        target[static_cast<std::ptrdiff_t>(cell) * targetStride] = static_cast<float>(sum / scale);
    }
}

// The photo stretched to the grid, one plane per channel (Y, Cb, Cr, full-range BT.601). Channels are
// converted as the rows are resampled, so no full-size plane is made; the resampled rows are kept by the
// thread for its next photo.
std::array<Plane, 3> planes(const PhotoBitmap& bitmap) {
    const int width = bitmap.width;
    const int height = bitmap.height;
    const auto rowsPerPlane = static_cast<std::size_t>(kGrid) * height;
    thread_local std::vector<float> rows;
    if (rows.size() < 3 * rowsPerPlane) rows.resize(3 * rowsPerPlane);
    const double scale = static_cast<double>(width) / kGrid;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = bitmap.rgb.data() + static_cast<std::ptrdiff_t>(y) * width * 3;
        for (int cell = 0; cell < kGrid; ++cell) {
            const double from = cell * scale;
            const double to = from + scale;
            double sums[3] = {0, 0, 0};
            for (int i = static_cast<int>(from); i < width && i < to; ++i) {
                const double overlap = std::min<double>(i + 1, to) - std::max<double>(i, from);
                if (overlap <= 0) continue;
                const float r = line[3 * i];
                const float g = line[3 * i + 1];
                const float b = line[3 * i + 2];
                sums[0] += overlap * (0.299F * r + 0.587F * g + 0.114F * b);
                sums[1] += overlap * (-0.168736F * r - 0.331264F * g + 0.5F * b);
                sums[2] += overlap * (0.5F * r - 0.418688F * g - 0.081312F * b);
            }
            for (int c = 0; c < 3; ++c) {
                rows[c * rowsPerPlane + static_cast<std::size_t>(y) * kGrid + cell] =
                    static_cast<float>(sums[c] / scale);
            }
        }
    }
    std::array<Plane, 3> result;
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < kGrid; ++x)
            resampleAxis(rows.data() + c * rowsPerPlane + x, height, kGrid, result[c].data() + x, kGrid);
    }
    return result;
}

// Orthonormal DCT-II basis: basis[k][n].
const std::array<std::array<double, kGrid>, kLuma>& cosineBasis() {
    static const auto basis = [] {
        std::array<std::array<double, kGrid>, kLuma> table{};
        for (int k = 0; k < kLuma; ++k) {
            const double norm = std::sqrt((k == 0 ? 1.0 : 2.0) / kGrid);
            for (int n = 0; n < kGrid; ++n) {
                table[k][n] = norm * std::cos(std::numbers::pi * (2 * n + 1) * k / (2.0 * kGrid));
            }
        }
        return table;
    }();
    return basis;
}

// The coefficients u, v < band of the plane's two-dimensional DCT, row by row.
std::vector<double> lowFrequencies(const Plane& plane, int band) {
    const auto& basis = cosineBasis();
    std::vector<double> columns(static_cast<std::size_t>(kGrid) * band); // per row y, frequency v
    for (int y = 0; y < kGrid; ++y) {
        for (int v = 0; v < band; ++v) {
            double sum = 0;
            for (int x = 0; x < kGrid; ++x) sum += basis[v][x] * plane[y * kGrid + x];
            columns[static_cast<std::size_t>(y) * band + v] = sum;
        }
    }
    std::vector<double> coefficients(static_cast<std::size_t>(band) * band);
    for (int u = 0; u < band; ++u) {
        for (int v = 0; v < band; ++v) {
            double sum = 0;
            for (int y = 0; y < kGrid; ++y)
                sum += basis[u][y] * columns[static_cast<std::size_t>(y) * band + v];
            coefficients[static_cast<std::size_t>(u) * band + v] = sum;
        }
    }
    return coefficients;
}

} // namespace

std::optional<PhotoFeaturePrint> PhotoFeaturePrint::of(const PhotoBitmap& bitmap) {
    if (!bitmap.isValid()) return std::nullopt;
    const auto channels = planes(bitmap);
    std::vector<float> values;

    // Brightness: the pattern of the low frequencies, scaled to unit length. A photo without any pattern
    // (one flat tone) keeps zeros and is told apart by its colour only.
    auto luma = lowFrequencies(channels[0], kLuma);
    luma.erase(luma.begin());
    double energy = 0;
    for (const double c : luma) energy += c * c;
    const double length = std::sqrt(energy);
    const bool flat = length < 1e-3 * kGrid * 255.0;
    for (const double c : luma) values.push_back(flat ? 0.0F : static_cast<float>(kLumaWeight * c / length));

    // Colour: the mean and the coarsest layout of both colour planes, on the scale of the mean (−0.5 … 0.5).
    for (int c = 1; c <= 2; ++c) {
        for (const double coefficient : lowFrequencies(channels[c], kChroma)) {
            values.push_back(static_cast<float>(kChromaWeight * coefficient / (kGrid * 255.0)));
        }
    }
    return PhotoFeaturePrint(std::move(values));
}

std::optional<float> PhotoFeaturePrint::distance(const PhotoFeaturePrint& other) const {
    if (values_.size() != other.values_.size() || values_.empty()) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const double d = static_cast<double>(values_[i]) - other.values_[i];
        sum += d * d;
    }
    return static_cast<float>(std::sqrt(sum));
}

} // namespace sorvane
