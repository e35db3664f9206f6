// Limb primitives for x86-64 with bmi2 and adx, in GNU inline asm. mulx multiplies without
// touching the flags, and adcx and adox are two add-with-carry instructions on two different
// flags (CF and OF), so a product row runs two carry chains side by side. The loops take four
// limbs a step; the n mod 4 limbs below them go first, in C++, and hand on their carry.
#include "vln/nat/kernels.hpp"

#if VLN_HAVE_AMD64_KERNELS

namespace vln::nat::amd64 {
// The asm below is laid out by hand, one instruction a line; clang-format would split its
// strings.
// clang-format off

// Four limbs of an adc (or sbb) chain of r := a op b; lea and dec leave CF alone, so the carry
// stays in the flag through the loop.
#define VLN_ADD_SUB_LOOP(op)       \
  "1:\n\t"                         \
  "mov (%[a]), %[t0]\n\t"          \
  "mov 8(%[a]), %[t1]\n\t"         \
  op " (%[b]), %[t0]\n\t"          \
  op " 8(%[b]), %[t1]\n\t"         \
  "mov %[t0], (%[r])\n\t"          \
  "mov %[t1], 8(%[r])\n\t"         \
  "mov 16(%[a]), %[t0]\n\t"        \
  "mov 24(%[a]), %[t1]\n\t"        \
  op " 16(%[b]), %[t0]\n\t"        \
  op " 24(%[b]), %[t1]\n\t"        \
  "mov %[t0], 16(%[r])\n\t"        \
  "mov %[t1], 24(%[r])\n\t"        \
  "lea 32(%[a]), %[a]\n\t"         \
  "lea 32(%[b]), %[b]\n\t"         \
  "lea 32(%[r]), %[r]\n\t"         \
  "dec %[blocks]\n\t"              \
  "jnz 1b\n\t"

// rp := ap op bp on n >> 2 blocks of four limbs, from the carry c (0 or 1) of the limbs below.
#define VLN_ADD_SUB(op, rp, ap, bp, n, c)                                             \
  do {                                                                                \
    long blocks = (n) >> 2;                                                           \
    if (blocks == 0) break;                                                           \
    Limb t0;                                                                          \
    Limb t1;                                                                          \
    asm volatile("neg %[carry]\n\t" /* CF := carry */                                \
                 VLN_ADD_SUB_LOOP(op)                                                 \
                 "mov $0, %k[carry]\n\t"                                             \
                 "adc $0, %k[carry]"                                                  \
                 : [r] "+r"(rp), [a] "+r"(ap), [b] "+r"(bp), [blocks] "+r"(blocks),   \
                   [carry] "+r"(c), [t0] "=&r"(t0), [t1] "=&r"(t1)                    \
                 :                                                                    \
                 : "cc", "memory");                                                   \
  } while (false)

// clang-format on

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

// clang-format off

// One limb of r ± a·b: w := lo + high half below + OF, then r_i := r_i + w (or ~w) + CF. The
// complement turns the subtraction into an addition: r - w = r + ~w + 1 - B^n.
#define VLN_ROW_LIMB(offset, lo, below, hi, complement)      \
  "mulx " offset "(%[a]), %[" lo "], %[" hi "]\n\t"          \
  "adox %[" below "], %[" lo "]\n\t"                        \
  complement(lo)                                             \
  "adcx " offset "(%[r]), %[" lo "]\n\t"                    \
  "mov %[" lo "], " offset "(%[r])\n\t"

// The complement step: "not" of a register, which leaves the flags alone, or nothing.
#define VLN_COMPLEMENT(lo) "not %[" lo "]\n\t"
#define VLN_KEEP(lo) ""

// Four limbs a step of the row, the high half of the last product left in carry. The loop
// counts in rcx with lea and jrcxz, which touch no flag.
#define VLN_ROW_LOOP(complement)                               \
  "1:\n\t"                                                     \
  VLN_ROW_LIMB("", "lo0", "carry", "hi0", complement)          \
  VLN_ROW_LIMB("8", "lo1", "hi0", "hi1", complement)           \
  VLN_ROW_LIMB("16", "lo0", "hi1", "hi0", complement)          \
  VLN_ROW_LIMB("24", "lo1", "hi0", "carry", complement)        \
  "lea 32(%[a]), %[a]\n\t"                                     \
  "lea 32(%[r]), %[r]\n\t"                                     \
  "lea -1(%[blocks]), %[blocks]\n\t"                           \
  "jrcxz 2f\n\t"                                               \
  "jmp 1b\n\t"                                                 \
  "2:\n\t"

// The row rp ± ap·b on n >> 2 blocks of four limbs, from the carry c of the limbs below: start
// sets the flags, finish folds them into c.
#define VLN_ROW(start, complement, finish, rp, ap, n, b, c)                               \
  do {                                                                                    \
    long blocks = (n) >> 2;                                                               \
    if (blocks == 0) break;                                                               \
    Limb lo0;                                                                             \
    Limb hi0;                                                                             \
    Limb lo1;                                                                             \
    Limb hi1;                                                                             \
    asm volatile("xor %k[lo0], %k[lo0]\n\t" /* CF := OF := 0 */                          \
                 start                                                                    \
                 VLN_ROW_LOOP(complement)                                                 \
                 "mov $0, %k[lo0]\n\t"                                                   \
                 "adox %[lo0], %[carry]\n\t"                                             \
                 finish                                                                   \
                 : [r] "+r"(rp), [a] "+r"(ap), [blocks] "+c"(blocks), [carry] "+r"(c),    \
                   [lo0] "=&r"(lo0), [hi0] "=&r"(hi0), [lo1] "=&r"(lo1), [hi1] "=&r"(hi1) \
                 : "d"(b)                                                                 \
                 : "cc", "memory");                                                       \
  } while (false)

// clang-format on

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
  // The head in line: the long division calls this once a quotient limb, and a call to the
  // portable row for its one to three limbs cost as much as the rest of the row's overhead.
  const int head = n & 3;
  Limb borrow = 0;
  for (int i = 0; i < head; ++i) {
    const Wide p = static_cast<Wide>(a[i]) * b + borrow;
    const Limb low = Low(p);
    borrow = High(p) + (r[i] < low);
    r[i] -= low;
  }
  r += head;
  a += head;
  VLN_ROW("stc\n\t", VLN_COMPLEMENT, "sbb $-1, %[carry]", r, a, n, b, borrow);
  return borrow;
}

// Two rows a step of four limbs, rdx switching between the multiplier limbs. The b[0] row adds
// into registers w0..w3 as AddMul1 does into r; its carry into limb 4 of the step (k0) takes in
// both flags. The b[1] row, one limb up, then adds into w1..w3 and, at limb 4, into k0, leaving
// (c0, c1) owed to limbs 4 and 5. Every carry folds into a high product half without overflow:
// what a step leaves above it is below 2^128. Each limb of r is loaded and stored once, after
// both rows have read the limb of a under it. b0, b1 and zero stay in memory: the loop takes
// every other register.
Limb AddMul2(Limb* r, const Limb* a, int n, const Limb* b) {
  long blocks = n >> 2;
  if (blocks == 0) return portable::AddMul2(r, a, n, b);
  const Limb b0 = b[0];
  const Limb b1 = b[1];
  // The n mod 4 limbs below the loop: the portable row leaves c0 in r[head], which the loop
  // still reads.
  const int head = n & 3;
  const Limb kept = r[head];
  Limb c1 = portable::AddMul2(r, a, head, b);
  Limb c0 = r[head];
  r[head] = kept;
  r += head;
  a += head;
  const Limb zero = 0;
  Limb w0;
  Limb w1;
  Limb w2;
  Limb w3;
  Limb h0;
  Limb h1;
  Limb k0;
  asm volatile(
      "xor %k[w0], %k[w0]\n\t"  // CF := OF := 0
      "1:\n\t"
      "mov %[b0], %%rdx\n\t"
      "mulx (%[a]), %[w0], %[h0]\n\t"
      "adox %[c0], %[w0]\n\t"
      "adcx (%[r]), %[w0]\n\t"
      "mulx 8(%[a]), %[w1], %[h1]\n\t"
      "adox %[h0], %[w1]\n\t"
      "adcx 8(%[r]), %[w1]\n\t"
      "mulx 16(%[a]), %[w2], %[h0]\n\t"
      "adox %[h1], %[w2]\n\t"
      "adcx 16(%[r]), %[w2]\n\t"
      "mulx 24(%[a]), %[w3], %[k0]\n\t"
      "adox %[h0], %[w3]\n\t"
      "adcx 24(%[r]), %[w3]\n\t"
      "adox %[zero], %[k0]\n\t"
      "adcx %[zero], %[k0]\n\t"  // CF = OF = 0 again
      "mov %[b1], %%rdx\n\t"
      "mulx (%[a]), %[c0], %[h0]\n\t"
      "adox %[c1], %[c0]\n\t"
      "adcx %[c0], %[w1]\n\t"
      "mov %[w0], (%[r])\n\t"
      "mulx 8(%[a]), %[c0], %[h1]\n\t"
      "adox %[h0], %[c0]\n\t"
      "adcx %[c0], %[w2]\n\t"
      "mov %[w1], 8(%[r])\n\t"
      "mulx 16(%[a]), %[c0], %[h0]\n\t"
      "adox %[h1], %[c0]\n\t"
      "adcx %[c0], %[w3]\n\t"
      "mov %[w2], 16(%[r])\n\t"
      "mulx 24(%[a]), %[c0], %[c1]\n\t"
      "adox %[h0], %[c0]\n\t"
      "adcx %[k0], %[c0]\n\t"
      "mov %[w3], 24(%[r])\n\t"
      "adox %[zero], %[c1]\n\t"
      "adcx %[zero], %[c1]\n\t"
      "lea 32(%[a]), %[a]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%[blocks]), %[blocks]\n\t"
      "jrcxz 2f\n\t"
      "jmp 1b\n\t"
      "2:"
      : [r] "+r"(r), [a] "+r"(a), [blocks] "+c"(blocks), [c0] "+r"(c0), [c1] "+r"(c1),
        [w0] "=&r"(w0), [w1] "=&r"(w1), [w2] "=&r"(w2), [w3] "=&r"(w3), [h0] "=&r"(h0),
        [h1] "=&r"(h1), [k0] "=&r"(k0)
      : [b0] "m"(b0), [b1] "m"(b1), [zero] "m"(zero)
      : "rdx", "cc", "memory");
  *r = c0;
  return c1;
}

// One limb of a a step, two of t: adcx doubles each limb of t with the top bit of the one below
// in CF, and adox adds the square's halves on OF. Two limbs of a to a loop; an odd n enters at
// the second, with the pointers set one limb back.
Limb DoubleAddSquares(Limb* r, const Limb* t, const Limb* a, int n) {
  if (n <= 0) return 0;
  long blocks = (n + 1) >> 1;
  const long odd = n & 1;
  Limb lo;
  Limb hi;
  Limb x;
  Limb y;
  asm volatile(
      "test %[odd], %[odd]\n\t"
      "jnz 3f\n\t"
      "xor %k[x], %k[x]\n\t"  // CF := OF := 0
      "1:\n\t"
      "mov (%[a]), %%rdx\n\t"
      "mulx %%rdx, %[lo], %[hi]\n\t"
      "mov (%[t]), %[x]\n\t"
      "adcx %[x], %[x]\n\t"
      "mov 8(%[t]), %[y]\n\t"
      "adcx %[y], %[y]\n\t"
      "adox %[lo], %[x]\n\t"
      "adox %[hi], %[y]\n\t"
      "mov %[x], (%[r])\n\t"
      "mov %[y], 8(%[r])\n\t"
      "2:\n\t"
      "mov 8(%[a]), %%rdx\n\t"
      "mulx %%rdx, %[lo], %[hi]\n\t"
      "mov 16(%[t]), %[x]\n\t"
      "adcx %[x], %[x]\n\t"
      "mov 24(%[t]), %[y]\n\t"
      "adcx %[y], %[y]\n\t"
      "adox %[lo], %[x]\n\t"
      "adox %[hi], %[y]\n\t"
      "mov %[x], 16(%[r])\n\t"
      "mov %[y], 24(%[r])\n\t"
      "lea 16(%[a]), %[a]\n\t"
      "lea 32(%[t]), %[t]\n\t"
      "lea 32(%[r]), %[r]\n\t"
      "lea -1(%[blocks]), %[blocks]\n\t"
      "jrcxz 4f\n\t"
      "jmp 1b\n\t"
      "3:\n\t"
      "lea -8(%[a]), %[a]\n\t"
      "lea -16(%[t]), %[t]\n\t"
      "lea -16(%[r]), %[r]\n\t"
      "xor %k[x], %k[x]\n\t"
      "jmp 2b\n\t"
      "4:\n\t"
      "mov $0, %k[x]\n\t"
      "mov $0, %k[y]\n\t"
      "adcx %[y], %[x]\n\t"
      "adox %[y], %[x]"
      : [r] "+r"(r), [t] "+r"(t), [a] "+r"(a), [blocks] "+c"(blocks), [lo] "=&r"(lo),
        [hi] "=&r"(hi), [x] "=&r"(x), [y] "=&r"(y)
      : [odd] "r"(odd)
      : "rdx", "cc", "memory");
  return x;
}

#undef VLN_ADD_SUB_LOOP
#undef VLN_ADD_SUB
#undef VLN_ROW_LIMB
#undef VLN_COMPLEMENT
#undef VLN_KEEP
#undef VLN_ROW_LOOP
#undef VLN_ROW

}  // namespace vln::nat::amd64

#endif
