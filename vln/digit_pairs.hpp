// The two decimal digits of each number below 100, in order: the digits of k at 2k and 2k + 1.
// The unit's decimal output and the console's integers write two digits a step from it.
#pragma once

namespace vln {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace vln
