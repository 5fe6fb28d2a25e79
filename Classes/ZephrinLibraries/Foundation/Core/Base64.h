#pragma once

// Base64 with the standard alphabet and "=" padding (RFC 4648 section 4), no line breaks.

namespace zcore {

// The 64 digits in value order, followed by a zero byte.
extern const char alphabet[65];

// Writes the text and a zero byte; output must hold ((length + 2) / 3) * 4 + 1 bytes.
void _base64Encode(const unsigned char* input, unsigned int length, char* output);

// Decodes up to the first "=", skipping bytes outside the alphabet; output must
// hold length / 4 * 3 + 1 bytes. Returns the number of errors (0 or 1): a single
// digit before the padding is one.
int _base64Decode(const unsigned char* input, unsigned int length, unsigned char* output,
                  unsigned int* outputLength);

// Returns the text length and stores in *out a malloc'ed zero-terminated copy
// (null when it cannot be allocated). Release it with free().
unsigned int base64Encode(const unsigned char* in, unsigned int inLength, char** out);

// Returns the decoded length and stores in *out a malloc'ed buffer of
// inLength / 4 * 3 + 1 bytes; on a decode error or allocation failure it
// returns 0 and *out is null. Release it with free().
unsigned int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace zcore
