// Limb primitives for x86-64 with bmi2 and adx, in GNU inline asm. mulx multiplies without
// touching the flags, and adcx and adox are two add-with-carry instructions on two different
// flags (CF and OF), so a product row runs two carry chains side by side. The loops take four
// limbs a step; the n mod 4 limbs below them go first, in C++, and hand on their carry.
#include "vln/nat_kernels.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#if VLN_HAVE_AMD64_KERNELS

namespace vln::nat::amd64 {
// From cpuid leaf 7 (bmi2 is bit 8 of ebx, adx bit 19): clang 14's __builtin_cpu_supports
// does not know adx.
bool Supported() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx >> 8 & 1) != 0 && (ebx >> 19 & 1) != 0;
}

// Four limbs of an adc (or sbb) chain of r := a op b; lea and dec leave CF alone, so the carry
// stays in the flag through the loop.
#define VLN_ADD_SUB_LOOP(op)                             \
  "1:\n\t"                                               \
  "mov (%[a]), %[t0]\n\t"                                \
  "mov 8(%[a]), %[t1]\n\t" op " (%[b]), %[t0]\n\t" op    \
  " 8(%[b]), %[t1]\n\t"                                  \
  "mov %[t0], (%[r])\n\t"                                \
  "mov %[t1], 8(%[r])\n\t"                               \
  "mov 16(%[a]), %[t0]\n\t"                              \
  "mov 24(%[a]), %[t1]\n\t" op " 16(%[b]), %[t0]\n\t" op \
  " 24(%[b]), %[t1]\n\t"                                 \
  "mov %[t0], 16(%[r])\n\t"                              \
  "mov %[t1], 24(%[r])\n\t"                              \
  "lea 32(%[a]), %[a]\n\t"                               \
  "lea 32(%[b]), %[b]\n\t"                               \
  "lea 32(%[r]), %[r]\n\t"                               \
  "dec %[blocks]\n\t"                                    \
  "jnz 1b\n\t"

// rp := ap op bp on n >> 2 blocks of four limbs, from the carry c (0 or 1) of the limbs below.
#define VLN_ADD_SUB(op, rp, ap, bp, n, c)                                                    \
  do {                                                                                       \
    long blocks = (n) >> 2;                                                                  \
    if (blocks == 0) break;                                                                  \
    Limb t0;                                                                                 \
    Limb t1;                                                                                 \
    asm volatile("neg %[carry]\n\t" /* CF := carry */ VLN_ADD_SUB_LOOP(op)                 \
                 "mov $0, %k[carry]\n\t"                                                    \
                 "adc $0, %k[carry]"                                                        \
                 : [r] "+r"(rp), [a] "+r"(ap), [b] "+r"(bp), [blocks] "+r"(blocks),            \
                   [carry] "+r"(c), [t0] "=&r"(t0), [t1] "=&r"(t1)                      \
                 :                                                                          \
                 : "cc", "memory"); \
  } while (false)

Limb Add(Limb* r, const Limb* a, const Limb* b, int n) {
  const int head = n & 3;
  Limb carry = portable::Add(r, a, b, head);
  r += head;
  a += head;
  b += head;
  VLN_ADD_SUB("adc", r, a, b, n, carry);
  return carry;
}

Limb Sub(Limb* r, const Limb* a, const Limb* b, int n) {
  const int head = n & 3;
  Limb borrow = portable::Sub(r, a, b, head);
  r += head;
  a += head;
  b += head;
  VLN_ADD_SUB("sbb", r, a, b, n, borrow);
  return borrow;
}

// One chain: each low half of a_i·b plus the high half of the product below it, with CF.
Limb Mul1(Limb* r, const Limb* a, int n, Limb b) {
  const int head = n & 3;
  Limb carry = portable::Mul1(r, a, head, b);
  long blocks = n >> 2;
  if (blocks == 0) return carry;
  r += head;
  a += head;
  Limb lo0;
  Limb hi0;
  Limb lo1;
  Limb hi1;
  asm volatile(
      "xor %k[lo0], %k[lo0]\n\t"  // CF := 0
      "1:\n\t"
      "mulx (%[a]), %[lo0], %[hi0]\n\t"
      "adc %[carry], %[lo0]\n\t"
      "mov %[lo0], (%[r])\n\t"
      "mulx 8(%[a]), %[lo1], %[hi1]\n\t"
      "adc %[hi0], %[lo1]\n\t"
      "mov %[lo1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[lo0], %[hi0]\n\t"
      "adc %[hi1], %[lo0]\n\t"
      "mov %[lo0], 16(%[r])\n\t"
      "mulx 24(%[a]), %[lo1], %[carry]\n\t"
      "adc %[hi0], %[lo1]\n\t"
      "mov %[lo1], 24(%[r])\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "dec %[blocks]\n\t"
      "jnz 1b\n\t"
      "adc $0, %[carry]"
      : [r] "+r"(r), [a] "+r"(a), [blocks] "+r"(blocks), [carry] "+r"(carry), [lo0] "=&r"(lo0),
        [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1)
      : "d"(b)
      : "cc", "memory");
  return carry;
}

// One limb of r ± a·b: w := lo + high half below + OF, then r_i := r_i + w (or ~w) + CF. The
// complement turns the subtraction into an addition: r - w = r + ~w + 1 - B^n.
#define VLN_ROW_LIMB(offset, lo, below, hi, complement)                            \
  "mulx " offset "(%[a]), %[" lo "], %[" hi                                        \
  "]\n\t"                                                                          \
  "adox %[" below "], %[" lo "]\n\t" complement(lo) "adcx " offset "(%[r]), %[" lo \
                                                    "]\n\t"                        \
                                                    "mov %[" lo "], " offset "(%[r])\n\t"

// The complement step: "not" of a register, which leaves the flags alone, or nothing.
#define VLN_COMPLEMENT(lo) "not %[" lo "]\n\t"
#define VLN_KEEP(lo) ""

// Four limbs a step of the row, the high half of the last product left in carry. The loop
// counts in rcx with lea and jrcxz, which touch no flag.
#define VLN_ROW_LOOP(complement) \
  "1:\n\t" VLN_ROW_LIMB("", "lo0", "carry", "hi0", complement)       \
      VLN_ROW_LIMB("8", "lo1", "hi0", "hi1", complement)             \
          VLN_ROW_LIMB("16", "lo0", "hi1", "hi0", complement)        \
              VLN_ROW_LIMB("24", "lo1", "hi0", "carry", complement)  \
                  "lea 32(%[a]), %[a]\n\t"                           \
                  "lea 32(%[r]), %[r]\n\t"                           \
                  "lea -1(%[blocks]), %[blocks]\n\t"                 \
                  "jrcxz 2f\n\t"                                     \
                  "jmp 1b\n\t"                                       \
                  "2:\n\t"

// The row rp ± ap·b on n >> 2 blocks of four limbs, from the carry c of the limbs below: start
// sets the flags, finish folds them into c.
#define VLN_ROW(start, complement, finish, rp, ap, n, b, c)                                  \
  do {                                                                                       \
    long blocks = (n) >> 2;                                                                  \
    if (blocks == 0) break;                                                                  \
    Limb lo0;                                                                                \
    Limb hi0;                                                                                \
    Limb lo1;                                                                                \
    Limb hi1;                                                                                \
    asm volatile("xor %k[lo0], %k[lo0]\n\t" /* CF := OF := 0 */ start VLN_ROW_LOOP(        \
                     complement) "mov $0, %k[lo0]\n\t"                                       \
                                 "adox %[lo0], %[carry]\n\t" finish                          \
                 : [r] "+r"(rp), [a] "+r"(ap), [blocks] "+c"(blocks), [carry] "+r"(c),     \
                   [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1)    \
                 : "d"(b)                                                                    \
                 : "cc", "memory"); \
  } while (false)

// Two chains side by side: adox adds the high half of the product below to each low half (OF),
// adcx adds that to the limb of r (CF).
Limb AddMul1(Limb* r, const Limb* a, int n, Limb b) {
  const int head = n & 3;
  Limb carry = portable::AddMul1(r, a, head, b);
  r += head;
  a += head;
  VLN_ROW("", VLN_KEEP, "adcx %[lo0], %[carry]", r, a, n, b, carry);
  return carry;
}

// As AddMul1 on the complements, with CF starting at 1; the borrow out is the top of the row
// plus 1 - CF.
Limb SubMul1(Limb* r, const Limb* a, int n, Limb b) {
  const int head = n & 3;
  Limb borrow = portable::SubMul1(r, a, head, b);
  r += head;
  a += head;
  VLN_ROW("stc\n\t", VLN_COMPLEMENT, "sbb $-1, %[carry]", r, a, n, b, borrow);
  return borrow;
}

}  // namespace vln::nat::amd64

#endif
