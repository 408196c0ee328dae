// A slow, obviously exact display text of a Single, for checking
// format_single: the value is expanded into all of its decimal digits with
// GMP, the first seven are kept and the eighth decides the rounding (an
// exact half and anything above it both go up, so nothing below the eighth
// digit matters).  Shares no code with the display itself.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string>

namespace velq::testing {

class FormatReference {
public:
    FormatReference() {
        mpz_inits(five_149_, work_, nullptr);
        // Every finite Single is an integer times 2^-149, so v * 10^149 is
        // an integer: v * 2^149 * 5^149.
        mpz_ui_pow_ui(five_149_, 5, 149);
    }
    ~FormatReference() { mpz_clears(five_149_, work_, nullptr); }
    FormatReference(const FormatReference&) = delete;
    FormatReference& operator=(const FormatReference&) = delete;

    std::string text(std::uint32_t bits) {
        const bool negative = (bits >> 31) != 0;
        const std::uint32_t biased = (bits >> 23) & 0xFF;
        const std::uint32_t fraction = bits & 0x7FFFFF;
        std::string sign = negative ? "-" : " ";
        if (biased == 0xFF) {
            if (fraction == 0) return sign + "1.#INF";
            if (bits == 0xFFC00000u) return "-1.#IND";
            return sign + "1.#NAN";
        }
        if (biased == 0 && fraction == 0) return " 0";

        // v * 2^149 = m * 2^(biased - 1) for normal values, m for subnormal.
        const std::uint32_t m = biased == 0 ? fraction : (fraction | 0x800000u);
        mpz_set_ui(work_, m);
        if (biased > 1) mpz_mul_2exp(work_, work_, biased - 1);
        mpz_mul(work_, work_, five_149_);
        digits_.resize(mpz_sizeinbase(work_, 10) + 2);
        mpz_get_str(digits_.data(), 10, work_);
        digits_.resize(std::char_traits<char>::length(digits_.data()));
        // v = 0.<digits> * 10^(length - 149)
        const int length = static_cast<int>(digits_.size());
        std::uint64_t kept = 0;
        for (int i = 0; i < 7; ++i) kept = kept * 10 + (i < length ? digits_[static_cast<std::size_t>(i)] - '0' : 0);
        int exponent = length - 149 - 7;  // value ~ kept * 10^exponent
        if (length > 7 && digits_[7] >= '5') ++kept;
        if (kept == 10000000) {
            kept = 1000000;
            ++exponent;
        }
        while (kept % 10 == 0) {
            kept /= 10;
            ++exponent;
        }
        return sign + layout(std::to_string(kept), exponent);
    }

    // The body of the text for digit string d and value d * 10^x.
    static std::string layout(const std::string& d, int x) {
        const int n = static_cast<int>(d.size());
        const int before_point = x + n;
        if (x >= -7 && before_point <= 7) {
            if (before_point <= 0) return "." + std::string(static_cast<std::size_t>(-before_point), '0') + d;
            if (before_point < n) return d.substr(0, static_cast<std::size_t>(before_point)) + "." + d.substr(static_cast<std::size_t>(before_point));
            return d + std::string(static_cast<std::size_t>(before_point - n), '0');
        }
        std::string body = d.substr(0, 1);
        if (n > 1) body += "." + d.substr(1);
        const int shown = x + n - 1;
        const int magnitude = shown < 0 ? -shown : shown;
        body += shown < 0 ? "E-" : "E+";
        if (magnitude < 10) body += "0";
        body += std::to_string(magnitude);
        return body;
    }

private:
    mpz_t five_149_;
    mpz_t work_;
    std::string digits_;
};

}  // namespace velq::testing
