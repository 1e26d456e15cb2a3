#include "console/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace solfara::console {
namespace {

constexpr int kSignificant = 7;

// The exact decimal digits of a nonzero float and the power of ten of the first one.
void ExactDigits(float magnitude, std::string& digits, int& first_power) {
  // A float has at most 112 significant decimal digits; printf gives them exactly.
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%.120e", static_cast<double>(magnitude));
  digits.clear();
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  }
  first_power = std::atoi(p + 1);
}

// The digits of a nonzero magnitude rounded to the significant ones, less trailing zeros,
// and the power of ten of the last digit kept.
std::string SignificantDigits(float magnitude, int& e) {
  std::string digits;
  int first_power = 0;
  ExactDigits(magnitude, digits, first_power);
  const bool round_up = digits[kSignificant] >= '5';
  digits.resize(kSignificant);
  if (round_up) {
    int i = kSignificant - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits[0] = '1';  // 9999999 rounded up: 1000000 one power higher
      ++first_power;
    } else {
      ++digits[i];
    }
  }
  e = first_power - (kSignificant - 1);
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++e;
  }
  return digits;
}

}  // namespace

std::string NumberText(float value) {
  std::string text(1, std::signbit(value) && value != 0.0F ? '-' : ' ');
  // Never passed by the program, but the text is always made: no digits to read for these.
  if (std::isinf(value)) return text + "INF ";
  if (std::isnan(value)) return text + "NAN ";
  int e = 0;  // power of ten of the last digit kept
  const std::string digits = value == 0.0F ? "0" : SignificantDigits(std::fabs(value), e);
  const int d = static_cast<int>(digits.size());
  if (std::abs(e) <= 7 && d + e <= 7) {
    if (e >= 0) {
      text += digits;
      text.append(e, '0');
    } else if (d + e > 0) {
      text += digits.substr(0, d + e);
      text += '.';
      text += digits.substr(d + e);
    } else {
      text += '.';
      text.append(-(d + e), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (d > 1) {
      text += '.';
      text += digits.substr(1);
    }
    const int power = e + d - 1;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", power < 0 ? '-' : '+', std::abs(power));
    text += exponent;
  }
  text += ' ';
  return text;
}

}  // namespace solfara::console
