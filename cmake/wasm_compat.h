// Forced into every source of the WebAssembly build (preset wasm) only: what the C++ library of
// Debian's emscripten (libc++ 13) lacks of the C++20 the project uses. Nothing else sees it.
#pragma once
#ifdef __cplusplus
#include <version>

#include <charconv>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// libc++ 13 has no constexpr std::vector, so the script's state (which holds two) cannot be
// constant-initialised here: in this build it is initialised dynamically instead. Nothing reads it
// before that: the settings are read and the state reset only when an evening loads the script.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
#define constinit
#endif

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {
// The shortest text that reads back as the same float, laid out as the standard's to_chars does
// it: plain or scientific, whichever is shorter (plain on a tie), an exponent of two digits at
// least. The digits are the fewest that printf's correctly rounded "%.*e" needs to read back.
inline to_chars_result to_chars(char* first, char* last, float value) {
    char e[32];
    if (value != value || value - value != 0.0f) {  // NaN and the infinities
        std::snprintf(e, sizeof e, "%g", static_cast<double>(value));
    } else {
        for (int p = 0; p <= 9; ++p) {
            std::snprintf(e, sizeof e, "%.*e", p, static_cast<double>(value));
            if (std::strtof(e, nullptr) == value) break;
        }
    }
    std::string text = e;
    const size_t mark = text.find('e');
    if (mark != std::string::npos) {
        const bool negative = text[0] == '-';
        std::string digits;
        for (size_t i = negative ? 1 : 0; i < mark; ++i)
            if (text[i] != '.') digits += text[i];
        const int exponent = std::atoi(text.c_str() + mark + 1);
        const int n = static_cast<int>(digits.size());
        std::string plain;
        if (value == 0.0f) {
            plain = "0";
        } else if (exponent >= n - 1) {
            plain = digits + std::string(static_cast<size_t>(exponent - n + 1), '0');
        } else if (exponent >= 0) {
            plain = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." + digits.substr(static_cast<size_t>(exponent + 1));
        } else {
            plain = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
        char exp[8];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        std::string scientific = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : std::string()) + exp;
        text = (negative ? "-" : "") + (scientific.size() < plain.size() ? scientific : plain);
    }
    if (static_cast<size_t>(last - first) < text.size()) return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc{}};
}
}  // namespace std
#endif
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 17000
namespace std {
// Reading a double as the standard's from_chars does (general format, the "C" locale, no leading
// space or plus sign, no hexadecimal), by strtod on a copy that ends where the text does: the
// typed targets read the same here as in the native build.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
    std::string text(first, last);
    const size_t body = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= body || text[body] == ' ' || text[body] == '\t' || text[body] == '\n' || text[body] == '\r' ||
        text[body] == '\f' || text[body] == '\v' || text[body] == '+' || text[body] == '-')
        return {first, errc::invalid_argument};
    // strtod would read "0x1A" whole; from_chars stops after the 0.
    const size_t hex = text.find_first_of("xX");
    if (hex != std::string::npos) text.resize(hex);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    const size_t used = static_cast<size_t>(end - text.c_str());
    if (used == 0) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + used, errc::result_out_of_range};
    value = v;
    return {first + used, errc{}};
}
}  // namespace std
#endif
#endif
