/*
 * Turns numbers into display text, converts colours, draws random numbers and builds and applies
 * 3x3 matrices, all in static functions. Only the two generator words persist between calls:
 * randSeed sets them and randFloat advances them, while randSeededFloat runs the same step on
 * local copies. Both colour conversions use the same channel weights, which lets one undo the
 * other.
 */
#include "Foundation/ZPMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Foundation/Core/Vec3.h"
#include "Foundation/ZPCrypto.h"
#include "Foundation/ZPMessages.h"

namespace {

// These are also the shared state before any randSeed, and kStartW doubles as the fallback result
// of getIntegerFromString.
constexpr uint32_t kStartW = 521288629u;
constexpr uint32_t kStartZ = 362436069u;

// One multiply-with-carry step on (w, z); returns the value in [0, 1).
inline double mwcStep(uint32_t& w, uint32_t& z)
{
    // The low 16 bits are the value and the high 16 bits the carry. The largest result, 36969 *
    // 65535 + 65535 = 2422828950, is below 2^32, so the carry is never cut off.
    z = 36969u * (z & 0xFFFFu) + (z >> 16);
    w = 18000u * (w & 0xFFFFu) + (w >> 16);
    const uint32_t u = (z << 16) + w;
    // u / (2^32 + 1), so 1 is never reached.
    return u * 2.328306435996595e-10;
}

// NaN fails both comparisons and is returned as NaN.
inline float clamp01(double v)
{
    if (v < 0.0) {
        return 0.0f;
    }
    if (v > 1.0) {
        return 1.0f;
    }
    return static_cast<float>(v);
}

// The weights add up to 1, so a grey has its channel value as its brightness: 0.5, 0.5, 0.5 gives
// 0.5.
constexpr double kPr = 0.299;
constexpr double kPg = 0.587;
constexpr double kPb = 0.114;

} // namespace

uint32_t ZPMath::UValue = kStartW;
uint32_t ZPMath::VValue = kStartZ;

void ZPMath::RGBtoHSP(float r, float g, float b, float* h, float* s, float* p)
{
    const double R = r;
    const double G = g;
    const double B = b;
    double H = 0.0;
    double S = 0.0;
    const double P = std::sqrt(kPr * R * R + kPg * G * G + kPb * B * B);

    // Greys must be caught first: the hue formulas below divide by the spread between channels,
    // and black would also divide by a zero maximum.
    if (R == G && R == B) {
        H = 0.0;
        S = 0.0;
    } else if (R >= G && R >= B) {
        // Red is largest, so the hue lies on either side of the wrap point. Channels 1, 0.5, 0
        // give 0.5 / 6 = 0.083, while 1, 0, 0.5 give 1 - 0.5 / 6 = 0.917. Pure red takes this
        // first branch and gets hue 1, not 0.
        if (B >= G) {
            H = 1.0 - (B - G) / (6.0 * (R - G));
            S = 1.0 - G / R;
        } else {
            H = (G - B) / (6.0 * (R - B));
            S = 1.0 - B / R;
        }
    } else if (G >= R && G >= B) {
        if (R >= B) {
            H = 1.0 / 3.0 - (R - B) / (6.0 * (G - B));
            S = 1.0 - B / G;
        } else {
            H = 1.0 / 3.0 + (B - R) / (6.0 * (G - R));
            S = 1.0 - R / G;
        }
    } else {
        if (G >= R) {
            H = 2.0 / 3.0 - (G - R) / (6.0 * (B - R));
            S = 1.0 - R / B;
        } else {
            H = 2.0 / 3.0 + (R - G) / (6.0 * (B - G));
            S = 1.0 - G / B;
        }
    }

    *h = static_cast<float>(H);
    *s = static_cast<float>(S);
    *p = static_cast<float>(P);
}

// Cuts the hue circle into six parts, in each of which the order of the channels is fixed. Hue and
// saturation then give the ratios between channels, and p sets their common scale.
void ZPMath::HSPtoRGB(float h, float s, float p, float* r, float* g, float* b)
{
    const double H = h;
    const double P = p;
    const double m = 1.0 - static_cast<double>(s);
    double R = 0.0;
    double G = 0.0;
    double B = 0.0;

    // m is smallest / largest channel. The formulas here divide by it, so a saturation of 1 or
    // more goes to the other branch.
    if (m > 0.0) {
        const double im = 1.0 / m - 1.0;
        const double mm = m * m;
        if (H < 1.0 / 6.0) {
            const double hh = 6.0 * H;
            // hh is how far the middle channel lies from smallest to largest, and k is middle /
            // smallest. With H = 1/12, s = 0.5 and P = 0.811, m is 0.5, im is 1, hh is 0.5 and k
            // is 1.5, which gives B = 0.5, R = 1 and G = 0.75.
            const double k = 1.0 + hh * im;
            B = P / std::sqrt(kPr / mm + kPg * k * k + kPb);
            R = B / m;
            G = B + hh * (R - B);
        } else if (H < 2.0 / 6.0) {
            // Measured back from the upper edge, because red falls here as the hue rises; the
            // direction alternates from one sixth to the next.
            const double hh = 6.0 * (2.0 / 6.0 - H);
            const double k = 1.0 + hh * im;
            B = P / std::sqrt(kPg / mm + kPr * k * k + kPb);
            G = B / m;
            R = B + hh * (G - B);
        } else if (H < 3.0 / 6.0) {
            const double hh = 6.0 * (H - 2.0 / 6.0);
            const double k = 1.0 + hh * im;
            R = P / std::sqrt(kPg / mm + kPb * k * k + kPr);
            G = R / m;
            B = R + hh * (G - R);
        } else if (H < 4.0 / 6.0) {
            const double hh = 6.0 * (4.0 / 6.0 - H);
            const double k = 1.0 + hh * im;
            R = P / std::sqrt(kPb / mm + kPg * k * k + kPr);
            B = R / m;
            G = R + hh * (B - R);
        } else if (H < 5.0 / 6.0) {
            const double hh = 6.0 * (H - 4.0 / 6.0);
            const double k = 1.0 + hh * im;
            G = P / std::sqrt(kPb / mm + kPr * k * k + kPg);
            B = G / m;
            R = G + hh * (B - G);
        } else {
            const double hh = 6.0 * (1.0 - H);
            const double k = 1.0 + hh * im;
            G = P / std::sqrt(kPr / mm + kPb * k * k + kPg);
            R = G / m;
            B = G + hh * (R - G);
        }
    } else {
        // Fully saturated: the smallest channel is 0.
        const double pp = P * P;
        // With the smallest channel at 0, hh is simply middle / largest, and the brightness
        // equation is solved for the largest channel. It can exceed 1: p = 1 with hh = 0 in a blue
        // part gives sqrt(1 / 0.114) = 2.96, which is clamped at the end, so the result is darker
        // than asked.
        if (H < 1.0 / 6.0) {
            const double hh = 6.0 * H;
            R = std::sqrt(pp / (kPr + kPg * hh * hh));
            G = R * hh;
            B = 0.0;
        } else if (H < 2.0 / 6.0) {
            const double hh = 6.0 * (2.0 / 6.0 - H);
            G = std::sqrt(pp / (kPg + kPr * hh * hh));
            R = G * hh;
            B = 0.0;
        } else if (H < 3.0 / 6.0) {
            const double hh = 6.0 * (H - 2.0 / 6.0);
            G = std::sqrt(pp / (kPg + kPb * hh * hh));
            B = G * hh;
            R = 0.0;
        } else if (H < 4.0 / 6.0) {
            const double hh = 6.0 * (4.0 / 6.0 - H);
            B = std::sqrt(pp / (kPb + kPg * hh * hh));
            G = B * hh;
            R = 0.0;
        } else if (H < 5.0 / 6.0) {
            const double hh = 6.0 * (H - 4.0 / 6.0);
            B = std::sqrt(pp / (kPb + kPr * hh * hh));
            R = B * hh;
            G = 0.0;
        } else {
            const double hh = 6.0 * (1.0 - H);
            R = std::sqrt(pp / (kPr + kPb * hh * hh));
            B = R * hh;
            G = 0.0;
        }
    }

    *r = clamp01(R);
    *g = clamp01(G);
    *b = clamp01(B);
}

std::string ZPMath::numberToOrdinal(long n)
{
    const char* suffix = "th";
    const long tens = n % 100;
    // 11, 12 and 13 keep "th" in every hundred: 112 leaves 12 and skips the switch, while 121
    // leaves 21 and gets "st". For a negative n the remainders are zero or negative, so no case
    // matches.
    if (tens < 10 || tens > 13) {
        switch (n % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return std::to_string(n) + suffix;
}

std::string ZPMath::numberToCommaSeperated(long n)
{
    const std::string digits = std::to_string(n);
    // Group the digits only, so a minus sign is never followed by a comma.
    const size_t first = (n < 0) ? 1 : 0;
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left. Testing against first keeps -123 from becoming "-,123".
        if (i > first && (digits.size() - i) % 3 == 0) {
            text.push_back(',');
        }
        text.push_back(digits[i]);
    }
    return text;
}

std::string ZPMath::numberTo5Digits(long n)
{
    // Negative numbers of any size also leave here, without commas or a suffix.
    if (n < 1000) {
        return std::to_string(n);
    }
    if (n <= 9999) {
        return numberToCommaSeperated(n);
    }

    float quotient;
    const char* suffix;
    if (n <= 999999) {
        quotient = static_cast<float>(n) / 1000.0f;
        suffix = "k";
    } else {
        quotient = static_cast<float>(n) / 1000000.0f;
        suffix = "M";
    }

    std::string text = std::to_string(quotient);
    // Four characters; a quotient of five or more whole digits keeps all of them
    // rather than cutting off its magnitude.
    size_t keep = 4;
    // 12345 becomes "12.345..." and is cut to "12.3". For 12345678900 the point sits at index 5,
    // so all of "12345" is kept.
    const size_t point = text.find('.');
    if (point != std::string::npos && point > keep) {
        keep = point;
    }
    text.resize(std::min(keep, text.size()));
    // 123456 is cut to "123.", so the bare point is dropped to give "123k".
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text + suffix;
}

// Signs, spaces and decimal points are refused. Length is not checked, so a text that passes may
// still be too large for an int.
bool ZPMath::stringIsInteger(std::string text)
{
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Two equal infinities compare as false, because their difference is NaN.
bool ZPMath::lessPreciseEquals(float a, float b, float tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

int ZPMath::lowestPowerOfTwoGreaterThan(int n)
{
    // Counted in 64 bits because any n above 2^30 takes the doubling to 2^31, which would overflow
    // an int. 5 gives 8, 8 gives 8, and anything below 2 gives 2.
    int64_t power = 2;
    while (power < n) {
        power *= 2;
    }
    // Above 2^30 the answer does not fit an int.
    if (power > INT32_MAX) {
        return 0;
    }
    return static_cast<int>(power);
}

// 0xFF8000 gives x = 0, y = 128 / 255 = 0.502 and z = 1; bits above 23 are ignored.
zcore::Vec3 ZPMath::getColorFromLong(unsigned long v)
{
    return zcore::Vec3(static_cast<float>(v & 0xFFu) / 255.0f,
                       static_cast<float>((v >> 8) & 0xFFu) / 255.0f,
                       static_cast<float>((v >> 16) & 0xFFu) / 255.0f);
}

double ZPMath::randFloat()
{
    return mwcStep(UValue, VValue);
}

void ZPMath::randSeed(int seed)
{
    const uint32_t word = static_cast<uint32_t>(seed);
    // Seed 0 leaves both start words unchanged, so it restores the state the program began with.
    UValue = word ^ kStartW;
    VValue = word ^ kStartZ;
}

double ZPMath::randSeededFloat(unsigned int seed)
{
    uint32_t w = static_cast<uint32_t>(seed) ^ kStartW;
    uint32_t z = static_cast<uint32_t>(seed) ^ kStartZ;
    return mwcStep(w, z);
}

int ZPMath::getIntegerFromString(std::string text)
{
    try {
        const std::string digest = ZPCrypto::MD5(text);
        // Eight hex digits are exactly 32 bits, so the value fits an unsigned long on every
        // platform. From 80000000 upward the int comes out negative.
        const unsigned long value = std::stoul(digest.substr(0, 8), nullptr, 16);
        return static_cast<int>(static_cast<uint32_t>(value));
    } catch (...) {
        ZPAlertMessage("Exception with getting integer from string!");
        return static_cast<int>(kStartW);
    }
}

// The angle is in radians; a positive quarter turn takes +y to +z.
void ZPMath::mat3RotationX(float* m, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m[0] = 1.0f;
    m[1] = 0.0f;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = c;
    m[5] = -s;
    m[6] = 0.0f;
    m[7] = s;
    m[8] = c;
}

// A positive quarter turn takes +z to +x, hence the minus sign sits below the diagonal here.
void ZPMath::mat3RotationY(float* m, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m[0] = c;
    m[1] = 0.0f;
    m[2] = s;
    m[3] = 0.0f;
    m[4] = 1.0f;
    m[5] = 0.0f;
    m[6] = -s;
    m[7] = 0.0f;
    m[8] = c;
}

void ZPMath::mat3Multiply(const float* a, const float* b, float* out)
{
    // Computed into a temporary so that out may alias a or b.
    float result[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row r of b times column c of a. Passing an X rotation as a and a Y rotation as b
            // gives a matrix that turns about x first.
            result[3 * r + c] = b[3 * r] * a[c] + b[3 * r + 1] * a[3 + c] + b[3 * r + 2] * a[6 + c];
        }
    }
    std::memcpy(out, result, sizeof(result));
}

void ZPMath::mat3MultiplyVector(const float* m, float* v)
{
    // Copied first, since each output row needs all three old components and v is overwritten as
    // it goes.
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    v[0] = m[0] * x + m[1] * y + m[2] * z;
    v[1] = m[3] * x + m[4] * y + m[5] * z;
    v[2] = m[6] * x + m[7] * y + m[8] * z;
}
