#pragma once

// Gaussian drop shadow on the alpha bytes of RGBA pixels (rows as stored). Arrays returned
// here come from malloc/calloc and are freed by the caller with free().

// 2 * radius + 1 weights summing to 1; a radius below 1 gives the single weight 1.
float* get_kernel(int radius);
// The alpha channel blurred horizontally then vertically into a width x height byte array;
// the border of radius pixels stays 0. Null when the sizes or the radius are out of range.
unsigned char* blur_with_gaussian(const unsigned char* pixels, int width, int height, const float* kernel,
                                  int radius);
// Raises each pixel's alpha to the blurred value offset rows further on, times factor.
// An offset outside 0..height does nothing.
void overlay_image(unsigned char* pixels, const unsigned char* blurred, int width, int height, int offset,
                   float factor);
// kernel, blur and overlay; a radius below 1 or an offset outside 1..height - 1 leaves the
// pixels unchanged and returns false.
bool drop_shadow_image(unsigned char* pixels, int width, int height, int radius, int offset, float factor);
