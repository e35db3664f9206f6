// What products leave in ProdAcc and CarryAcc: the last product's words and zeros up to MaxWords
// in ProdAcc, zeros in CarryAcc. The unit keeps its own record of the words it wrote there until
// a caller takes an accumulator, so both ways are tested: runs of products, powers, refused
// products and decimal output that never look at the accumulators until the end, and runs in
// which a caller writes into them halfway.
#include <gmpxx.h>

#include <algorithm>
#include <string>

#include "support/random_numbers.hpp"
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

class AccumulatorTest : public UnitFixture {
 protected:
  // A random product, power or output step on x; the last step of a run is always a product.
  void Step(std::mt19937_64& random, int working, Number& x, bool product) {
    const int kind = product ? 0 : static_cast<int>(random() % 5);
    const auto length = [&](int most) { return static_cast<int>(random() % (most + 1)); };
    if (kind == 3) {
      Number y =
          MakeNumber(RandomWords(random, length(working)), 1, static_cast<std::int16_t>(working));
      WriteVln(static_cast<std::int16_t>(random() % 3), *y);
      return;
    }
    if (kind == 4) {
      x = MakeNumber(RandomWords(random, length(std::min(8, working))), 1,
                     static_cast<std::int16_t>(working));
      Power(static_cast<std::int16_t>(2 + random() % 40), *x);
      return;
    }
    // Products of every size, past the working size now and then, and squares.
    const int xn = length(working);
    const int yn = random() % 3 == 0 ? length(working) : length(8);
    x = MakeNumber(RandomWords(random, xn), random() % 2 ? 1 : -1,
                   static_cast<std::int16_t>(working));
    Number y = MakeNumber(RandomWords(random, yn), random() % 2 ? 1 : -1);
    last_words_ = xn + yn;
    if (kind == 1) {
      last_words_ = 2 * xn;
      Multiply(*x, *x);
    } else {
      Multiply(*y, *x);
    }
    if (last_words_ > working) last_words_ = -1;  // refused: both accumulators zero
  }

  // The accumulators as the last product leaves them.
  void ExpectAccumulators(const Vln& x, int working, const std::string& what) {
    for (int i = 0; i < working; ++i) {
      const std::uint16_t expected = i < last_words_ ? x.Words[i] : 0;
      ASSERT_EQ(ProdAcc().Words[i], expected) << what << ", ProdAcc word " << i;
      ASSERT_EQ(CarryAcc().Words[i], 0) << what << ", CarryAcc word " << i;
    }
  }

  int last_words_ = 0;
};

TEST_F(AccumulatorTest, UnseenAccumulatorsEndAsTheLastProductLeavesThem) {
  auto random = DifferentialRandom();
  for (int run = 0; run < 200; ++run) {
    const int working = run % 4 == 0 ? kMaxCapacity : 1 + static_cast<int>(random() % 300);
    StartUnit(static_cast<std::int16_t>(working));
    Number x;
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int s = 0; s < steps; ++s) Step(random, working, x, s == steps - 1);
    ExpectAccumulators(*x, working, "run " + std::to_string(run));
  }
}

TEST_F(AccumulatorTest, WordsACallerWritesAreClearedByTheNextProduct) {
  auto random = DifferentialRandom();
  for (int run = 0; run < 100; ++run) {
    const int working = 1 + static_cast<int>(random() % kMaxCapacity);
    StartUnit(static_cast<std::int16_t>(working));
    Number x;
    for (int s = 0; s < 3; ++s) Step(random, working, x, false);
    std::fill_n(ProdAcc().Words, working, kPoison);
    std::fill_n(CarryAcc().Words, working, kPoison);
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) Step(random, working, x, s == steps - 1);
    ExpectAccumulators(*x, working, "run " + std::to_string(run));
  }
}

}  // namespace
}  // namespace vln::test
