// vln: arbitrary-precision signed integers of 16-bit words.
//
// A number is a record `Vln` kept in one block of BlockBytes(capacity) bytes, taken with
// vln::Take (vln/sink.hpp) or kept anywhere else that holds that many bytes. Operations take
// their operands first and the number that receives the result last: Add(y, x) is x := x + y.
// Problems are reported on the console: a fatal error ends the program (exit code 1), a warning
// writes its line and the operation returns; a caller may replace both (see "Errors and
// warnings"). No operation allocates memory. "Working size" below explains what MaxWords bounds.
//
// What a program that includes this header gets:
// - The unit's start-up, before main (or where the program calls Start, at the end of this
//   header): it takes Billion's block, writes "Unit Init Now!" and a line end, and sets MaxWords
//   to 100.
// - The unit's text (decimal output, Root's dots, the messages of warnings and fatal errors) on
//   stdout, through the sink in use (vln/sink.hpp): by default into stdio's stdout, in order with
//   the program's own printf and std::cout.
// - By default a fatal error writes its message and a line end and ends the program with exit
//   code 1. A failed write ends it with one line on stderr and exit code 1; a closed pipe ends it
//   by SIGPIPE, or, when the program ignores SIGPIPE, as any other failed write.
// - Nothing else: the unit installs no signal handler, changes no signal's disposition, leaves
//   the terminal's mode alone and reads no input.
// - One thread only: the unit's state (MaxWords, Billion, the work numbers, the handlers, the
//   sink) is global and unlocked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vln/sink.hpp"

namespace vln {

// The largest capacity of a number, in words.
inline constexpr int kMaxCapacity = 1000;

// Value = Sign · (Words[0] + Words[1]·65536 + … + Words[Len-1]·65536^(Len-1)).
// Only the first MaxLen words exist in the number's block; words from Len on hold whatever was
// last stored there. Sign is +1 or -1, also for a zero.
struct Vln {
  std::int16_t Len;
  std::int16_t MaxLen;
  std::int16_t Sign;
  std::uint16_t Words[kMaxCapacity];
};
static_assert(offsetof(Vln, Words) == 6, "the header of a number is three 16-bit fields");

// Size in bytes of the block that holds a number of the given capacity.
constexpr std::size_t BlockBytes(int capacity) {
  return 6 + 2 * static_cast<std::size_t>(capacity);
}

// ---- Record and elementary operations -------------------------------------------------------

// The larger of a and b, compared as unsigned 16-bit values.
inline std::uint16_t MaxOf(std::uint16_t a, std::uint16_t b) {
  return a > b ? a : b;
}
// Drops leading zero words; Sign and the words are untouched.
void Normalize(Vln& x);
// Number of significant bits of x (0 for zero); normalizes x.
std::int16_t BitLength(Vln& x);
// x := y, Len copied unchanged; "copy too big error" when y.Len > x.MaxLen. y may be x.
void Copy(const Vln& y, Vln& x);
// x := the n words (least significant first) with the given sign; no normalization.
// "SetWords word count out of range error" when n < 0, "SetWords too big error" when n > MaxLen.
void SetWords(std::int16_t n, std::int16_t sign, const std::uint16_t* words, Vln& x);
// x := zero of Len 0 and Sign +1 with its first n words zeroed; "Clear too big error" if n >
// MaxLen.
void Clear(std::int16_t n, Vln& x);
// Makes the block x a number of the given capacity, loaded as SetWords does. Fatal "Init capacity
// out of range error" for a capacity outside 0..1000, "Init word count out of range error" for
// an n outside 0..capacity.
void Init(std::int16_t n, std::int16_t capacity, std::int16_t sign, const std::uint16_t* words,
          Vln& x);
// |a| >= |b|; normalizes both.
bool AbsGE(Vln& a, Vln& b);
// x := n as one word (SetInt(0, x) gives a zero of Len 1). "SetInt too big error" for MaxLen 0.
void SetInt(std::int16_t n, Vln& x);
// x := n, normalized (0 is a zero of Len 0, Sign +1). "SetInt64 too big error" and
// "SetUint64 too big error" when the value needs more than MaxLen words (at most 4).
void SetInt64(std::int64_t n, Vln& x);
void SetUint64(std::uint64_t n, Vln& x);
// -1, 0 or +1 as a < b, a = b or a > b, signs counted. Every zero (Len 0, zero words, either
// sign) equals every other; leading zero words do not count. Changes neither number.
std::int16_t Compare(const Vln& a, const Vln& b);

// ---- Unit state ----------------------------------------------------------------------------

// The working size in words: the capacity of every work number. 100 after start-up. Fatal
// "SetMaxWords out of range error" outside 1..1000, "SetMaxWords after AllocWork error" between
// AllocWork and FreeWork.
void SetMaxWords(std::int16_t n);
std::int16_t GetMaxWords();
// Creates the nine work numbers with capacity MaxWords; MaxWords cannot change afterwards. After a
// FreeWork it makes the unit ready again, Billion included. Does nothing while the work numbers
// exist.
void AllocWork();
// Releases the work numbers and Billion; until the next AllocWork, the operations that need the
// work numbers end through Fatal. Does nothing when there are no work numbers.
void FreeWork();

// The constant 10^9, from start-up to FreeWork and again from the next AllocWork. The work
// numbers exist from AllocWork to FreeWork. Outside those times these accessors, and every
// operation that uses the work numbers (Multiply, MulInt, Power, SubInt, Divide, WriteVln, Root),
// end through Fatal "work numbers not allocated error" before they change anything.
const Vln& Billion();
// The unit's scratch numbers. An operation must never be given one that it changes.
Vln& Work(int i);  // i from 1 to 5, else "work number index error"
Vln& DivWork();
Vln& RemWork();
Vln& ProdAcc();
Vln& CarryAcc();

// ---- Errors and warnings --------------------------------------------------------------------
//
// Fatal writes its message and a line end on the console and then ends the program with exit
// code 1, unless a fatal handler is installed: Fatal then calls it with the message, and the
// handler may leave by throwing an exception or by longjmp; if it returns, the program ends as
// by default. A warning writes its message and a line end and the operation returns; a warning
// handler, if installed, is called with the message in place of that line.
//
// A handler may take control back to the caller, by an exception or by longjmp, from a fatal
// error or a warning alike; the unit stays usable. Every check runs before the unit's state that
// it guards is touched, and no object with a destructor is alive in the unit while a handler
// runs, so a longjmp skips nothing of the unit's. MaxWords, Billion, the work numbers and what
// the unit knows of their words are then as before the call, but for what the operation does
// whatever its checks find: MulInt and SubInt set Work(4) and Power sets Work(1) first, and
// Multiply, MulInt and Power zero the accumulators before they refuse a product. Every number
// keeps a valid record, its capacity unchanged, and the numbers that the call only reads keep
// their values (Add and Sub may normalize y and zero its words above Len, as when they succeed).
// The number that the call was changing, after a refusal:
// - unchanged: the warnings of ShiftLeftWords, TwoNth, Multiply, MulInt, ParseVln and Root's
//   "Illegal Root parameter"; the fatal errors of Init, SetWords, SetInt, SetInt64, SetUint64,
//   Copy, Clear, Divide, Power, the work numbers' accessors, and "Add Abs too big error" for a
//   sum longer than the target by the lengths;
// - its value kept, maybe normalized: Root's other refusals and "Sub Abs too big error";
// - partly changed, to be set again before use: a carry out of a full target in Add, Sub and
//   SubInt, and the fatal errors of ShlBits and Shl1. After ShlBits' warning x holds x shifted by
//   the count's bits below a whole word, after Power's the power reached so far.

// Writes the message and a line end, then calls the fatal handler if there is one, then ends the
// program with exit code 1.
[[noreturn]] void Fatal(std::string_view message);
using FatalHandler = void (*)(std::string_view message);
using WarningHandler = void (*)(std::string_view message);
// Installs a handler and returns the one it replaces; nullptr restores the default.
FatalHandler SetFatalHandler(FatalHandler handler);
WarningHandler SetWarningHandler(WarningHandler handler);
// The number of warnings since the program started, whoever handled them.
std::uint64_t WarningCount();

// ---- Working size ----------------------------------------------------------------------------
//
// MaxWords is the capacity of the work numbers, and so bounds every number that passes through
// them; a number's own MaxLen bounds what is stored in it. Past a bound:
// - Multiply, MulInt, Power: a product longer than the target's MaxLen or than MaxWords is refused
//   with the warning "multiply result - too big error", the target unchanged (Power: one warning
//   for each of its multiplications that is refused).
// - Divide: a divisor longer than MaxWords ends with "copy too big error", a dividend longer than
//   MaxWords or than the remainder's MaxLen with "Clear too big error".
// - WriteVln: a number longer than MaxWords ends with "copy too big error" before any text.
// - Root: a radicand longer than MaxWords ends, after one ".", with "copy too big error"; a first
//   estimate 2^a needing more than MaxWords words warns "Two Big in TwoNth" and the root is still
//   found.
// - SubInt uses one word of Work(4); Add, Sub, the shifts, TwoNth, Copy and Clear are bounded by
//   their target's MaxLen only (their messages above each operation).
// - WriteVln with MaxWords 1: every number of Len 1 or more ends, after "VLN= ", with "copy too
//   big error", as the divisor 10^9 needs two words of DivWork; a zero of Len 0 still prints.
// So a program gives every number that it multiplies, divides, prints or roots a capacity of at
// most MaxWords, and MaxWords room for its longest product, and sets MaxWords to 2 or more to
// print.

// ---- Counts ----------------------------------------------------------------------------------
//
// Every count, length, degree, factor and mode that the operations take, its range, and what a
// value outside it does: either a meaning of its own, or a refusal through Fatal before anything
// changes. No value of any of them crashes or writes outside a number's capacity.
//
// | Operation          | Range                  | Outside the range                               |
// |--------------------|------------------------|-------------------------------------------------|
// | SetWords n         | 0..x.MaxLen            | n < 0: Fatal "SetWords word count out of range  |
// |                    |                        | error"; n > MaxLen: Fatal "SetWords too big     |
// |                    |                        | error"                                          |
// | Init n, capacity   | 0..capacity, 0..1000   | Fatal "Init word count out of range error",     |
// |                    |                        | "Init capacity out of range error"              |
// | Clear n            | 0..x.MaxLen            | n < 0: as 0, no word zeroed; n > MaxLen: Fatal  |
// |                    |                        | "Clear too big error"                           |
// | ShiftLeftWords n   | 0..x.MaxLen - x.Len    | n < 0: nothing, no message; above: the warning  |
// |                    |                        | "Shift Left too far, beyond max word size.",    |
// |                    |                        | x unchanged                                     |
// | ShlBits n          | 0..65535, unsigned     | a negative argument is that count plus 65536,   |
// |                    |                        | 2048 words or more: the bits below a word       |
// |                    |                        | shift, then the words warn as ShiftLeftWords    |
// | TwoNth n           | 0..65535, unsigned;    | n div 16 + 1 > MaxLen: the warning "Two Big in  |
// |                    | fits below 16·MaxLen   | TwoNth", x unchanged (every negative argument)  |
// | Complement n       | 0..x.MaxLen            | n <= 0: nothing; n > MaxLen: the MaxLen words   |
// | SubInt n, MulInt n | every 16-bit value     | none (-32768 is the magnitude 32768)            |
// | Power n            | 2..32767               | n <= 1: x unchanged (Work(1) := x all the same) |
// | Root n             | 2..32767               | n < 2: the warning "Illegal Root parameter", x  |
// |                    |                        | unchanged                                       |
// | WriteVln, FormatVln| mode 0, 1, 2           | any other mode: "VLN= " and nothing after it    |
// | mode               |                        | ("VLN=   -000- " for a zero of Len 0)           |
// | SetMaxWords n      | 1..1000                | Fatal "SetMaxWords out of range error"          |
// | Work i             | 1..5                   | Fatal "work number index error"                 |

// ---- What the operations leave in the work numbers ---------------------------------------------
//
// The work numbers are scratch, but what an operation leaves in them is part of its contract:
// callers may read it. An operation not named here changes no work number. Words are counted
// from 0; "over MaxWords" means words 0 to MaxWords - 1. Len and Sign change only where stated.
// - Multiply(y, x): ProdAcc's words hold the product's x.Len + y.Len words (x.Len before the
//   product, leading zero words included), zero words above them, over MaxWords; CarryAcc's words
//   are zero over MaxWords. A refused product leaves both all zero over MaxWords.
// - MulInt(n, x): Work(4) := n as SetInt makes it, then as Multiply(Work(4), x).
// - Power(n, x): Work(1) := x as Copy makes it, even for n < 2. Then as the n - 1 calls of
//   Multiply(Work(1), x): when none is refused, ProdAcc's words hold the result's words and zero
//   words above them, CarryAcc's are zero, over MaxWords; after a refused call both are zero.
// - SubInt(n, x): Work(4) := n as SetInt makes it.
// - Divide(d, r, x): DivWork := |d|, normalized, Sign +1. Work(5) := the quotient as x receives
//   it, its words zeroed over the dividend's Len first; for |x| < |d| a zero of Len 0, Sign +1.
// - WriteVln(mode, x): ProdAcc := x as Copy makes it. For an x of Len 1 or more the work
//   numbers end as dividing that copy by 10^9 once per group leaves them, the last division
//   being that of the top group t (the number itself when it has one group) by Billion:
//   DivWork := 10^9; Work(5) and RemWork zeroed over t's Len; RemWork := t, Sign +1; ProdAcc of
//   Len 0, Sign +1, its words 0 and 1 those of t.
// - Root(n, x), ParseVln, FormatVln, FormatDecimal: none.

// ---- Shifts and powers of two ----------------------------------------------------------------

// x := x · 65536^count (count >= 0); warns and leaves x unchanged if it would not fit.
void ShiftLeftWords(std::int16_t count, Vln& x);
// x := x · 2^count; normalizes x when it shifts; "shl too big error" if bits leave a full number.
void ShlBits(std::uint16_t count, Vln& x);
// x := 2x without normalizing; "shl too big error" if the top bit leaves a full number.
void Shl1(Vln& x);
// |x| := |x| div 2; Len is kept.
void Shr1(Vln& x);
// x := 2^n, Sign +1; warns "Two Big in TwoNth" and leaves x unchanged if it would not fit.
void TwoNth(std::uint16_t n, Vln& x);

// ---- Addition and subtraction ----------------------------------------------------------------

// x := x + y. y keeps its value, but may come back normalized, with its words above Len zeroed
// up to the longer length.
void Add(Vln& y, Vln& x);
// x := x - y, with the same effects on y as Add.
void Sub(Vln& y, Vln& x);
// x := x - n (uses Work(4)).
void SubInt(std::int16_t n, Vln& x);
// The first count words of x := their two's complement; Len and Sign untouched.
void Complement(std::int16_t count, Vln& x);

// ---- Multiplication and powers ---------------------------------------------------------------

// x := x · y, normalized; warns and leaves x unchanged if x.Len + y.Len > x.MaxLen.
// Leaves the product in ProdAcc and zeros in CarryAcc (see the work numbers above). y may be x.
void Multiply(const Vln& y, Vln& x);
// x := x · n (uses Work(4)).
void MulInt(std::int16_t n, Vln& x);
// x := x^n for n >= 2, x unchanged otherwise; one warning per refused multiplication.
void Power(std::int16_t n, Vln& x);

// ---- Division --------------------------------------------------------------------------------

// The smallest f (-15..16) with top(b)·2^f >= top(a); both tops must be nonzero.
std::int16_t AlignShift(const Vln& a, const Vln& b);
// x := |x| div |d|, r := |x| mod |d|, both normalized. When |x| >= |d| both take the sign
// x.Sign · d.Sign, a zero remainder too; otherwise both have Sign +1.
// "divide by zero error" for a zero d. Leaves |d| in DivWork and the quotient in Work(5) (see
// the work numbers above).
void Divide(const Vln& d, Vln& r, Vln& x);

// ---- Decimal output --------------------------------------------------------------------------

// Writes |x| in groups of nine decimal digits: mode 0 most significant first, four groups a line;
// mode 1 least significant first; mode 2 progress marks and the top groups. No final line end.
void WriteVln(std::int16_t mode, const Vln& x);

// ---- Text in memory ------------------------------------------------------------------------
//
// These need no work numbers, change none, allocate nothing and work at every size up to 1000
// words, whatever MaxWords is.

// The longest texts that FormatVln and FormatDecimal write, without their terminating NUL.
inline constexpr std::size_t kMaxVlnText = 10463;
inline constexpr std::size_t kMaxDecimalText = 4818;  // a sign and the 4817 digits of 2^16000-1

// x := the signed decimal in text: an optional "+" or "-", then one or more digits, nothing else
// (no blanks); leading zeros are allowed. The result is normalized, a zero has Sign +1. Returns
// false, x unchanged, after the warning "ParseVln not a number error" for any other text and
// "ParseVln too big error" for a value longer than x.MaxLen words.
bool ParseVln(std::string_view text, Vln& x);
// The text that WriteVln(mode, x) writes, into buffer with a terminating NUL when both fit in
// size bytes; buffer is untouched otherwise. Returns the text's length, so that a result of size
// or more means a buffer too small. A buffer of kMaxVlnText + 1 bytes always does.
std::size_t FormatVln(std::int16_t mode, const Vln& x, char* buffer, std::size_t size);
// The same for x in plain signed decimal: "-" for a negative nonzero value, then the digits
// without leading zeros; "0" for every zero. A buffer of kMaxDecimalText + 1 bytes always does.
std::size_t FormatDecimal(const Vln& x, char* buffer, std::size_t size);

// ---- Roots -----------------------------------------------------------------------------------

// x := floor(|x|^(1/n)) with the sign of x, normalized, writing one "." per Newton pass; a zero
// becomes Len 0, Sign +1. Warns "Illegal Root parameter" and leaves x for n < 2 and for a
// negative x with an even n.
void Root(std::int16_t n, Vln& x);

namespace detail {
// The unit's start-up: makes Billion, writes "Unit Init Now!", sets MaxWords to 100.
bool StartUnit();
// Runs once in every program that includes this header, before main, unless the program is
// built with VLN_START_IN_MAIN and calls Start itself.
#ifndef VLN_START_IN_MAIN
inline const bool kUnitStarted = StartUnit();
#endif
}  // namespace detail

// The unit's start-up, once in a program; later calls do nothing. Only a program built with
// VLN_START_IN_MAIN calls it, before anything else of the unit: the programs read their
// arguments first, so that --help and --version write nothing else.
inline void Start() {
  detail::StartUnit();
}

}  // namespace vln
