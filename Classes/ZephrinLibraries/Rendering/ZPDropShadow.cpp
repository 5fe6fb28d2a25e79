/*
 * Darkens the alpha channel of an RGBA image in place with a blurred, shifted copy of itself. The
 * last function chains the steps: weights, then blur, then overlay, and frees both intermediate
 * arrays. The blur writes to arrays of its own, so the overlay can change the pixels while it
 * still reads unmodified shadow values. Colour bytes are not touched.
 */
#include "Rendering/ZPDropShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

float* get_kernel(int radius)
{
    if (radius < 1) {
        auto* single = static_cast<float*>(malloc(sizeof(float)));
        single[0] = 1.0f;
        return single;
    }
    const int n = 2 * radius + 1;
    auto* kernel = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(n)));
    const float s = static_cast<float>(1.0 / (radius * 2.5066282745951782));
    float sum = 0.0f;
    for (int d = -radius; d <= radius; ++d) {
        // The factor s cancels in the division below; only the s in the exponent shapes the curve.
        // Radius 1 gives about 0.287, 0.427, 0.287.
        const float weight = std::exp(s * static_cast<float>(-(d * d))) * s;
        kernel[d + radius] = weight;
        sum += weight;
    }
    for (int i = 0; i < n; ++i)
        kernel[i] /= sum;
    return kernel;
}

namespace {
// Running sum of count alpha samples, truncated at every step as the shadow has always been.
unsigned char weightedSum(const unsigned char* first, long step, const float* kernel, int count)
{
    float sum = 0.0f;
    // Truncating at each step loses a little: three samples of 255 at radius 1 run 73, 181, 254.
    for (int k = 0; k < count; ++k)
        sum = std::trunc(static_cast<float>(first[k * step]) * kernel[k] + sum);
    return static_cast<unsigned char>(sum);
}
}  // namespace

unsigned char* blur_with_gaussian(const unsigned char* pixels, int width, int height, const float* kernel,
                                  int radius)
{
    if (pixels == nullptr || kernel == nullptr || width <= 0 || height <= 0 || radius < 0)
        return nullptr;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    auto* across = static_cast<unsigned char*>(calloc(area, 1));
    auto* result = static_cast<unsigned char*>(calloc(area, 1));
    const int taps = 2 * radius + 1;
    // Only columns with a full window are written, so a width of 2 * radius or less leaves
    // everything 0.
    for (int y = 0; y < height; ++y)
        for (int x = radius; x < width - radius; ++x) {
            const size_t first = (static_cast<size_t>(y) * width + (x - radius)) * 4 + 3;
            across[static_cast<size_t>(y) * width + x] = weightedSum(pixels + first, 4, kernel, taps);
        }
    for (int y = radius; y < height - radius; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t first = static_cast<size_t>(y - radius) * width + x;
            // A step of width walks down one column of the first pass's result.
            result[static_cast<size_t>(y) * width + x] = weightedSum(across + first, width, kernel, taps);
        }
    free(across);
    return result;
}

void overlay_image(unsigned char* pixels, const unsigned char* blurred, int width, int height, int offset,
                   float factor)
{
    if (pixels == nullptr || blurred == nullptr || width <= 0 || offset < 0 || offset > height)
        return;
    // The last offset rows have no source row below them and keep their alpha.
    const long count = static_cast<long>(width) * (height - offset);
    const long shift = static_cast<long>(width) * offset;
    for (long i = 0; i < count; ++i) {
        const float v = static_cast<float>(blurred[shift + i]) * factor;
        unsigned char& alpha = pixels[i * 4 + 3];
        // A factor above 1 can exceed a byte: 200 * 1.5 = 300 is stored as 255.
        if (v > alpha)
            alpha = static_cast<unsigned char>(std::min(v, 255.0f));
    }
}

bool drop_shadow_image(unsigned char* pixels, int width, int height, int radius, int offset, float factor)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || radius < 1 || offset < 1 || offset >= height)
        return false;
    float* kernel = get_kernel(radius);
    unsigned char* blurred = blur_with_gaussian(pixels, width, height, kernel, radius);
    overlay_image(pixels, blurred, width, height, offset, factor);
    free(kernel);
    free(blurred);
    return true;
}
