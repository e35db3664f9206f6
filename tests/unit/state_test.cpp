/*
 * Follows the unit's global state from start-up to release, and its two ways of reporting trouble,
 * through fake services that record output and memory blocks. Start-up takes the block for
 * Billion, AllocWork adds nine work numbers of the size set by then, and FreeWork gives back all
 * ten.
 */
#include "support/unit_fixture.hpp"

namespace vln::test {
namespace {

// The fake services, also keeping every block taken, in order.
class BlockRecordingServices : public platform::FakeServices {
 public:
  // The base class still does the taking, so its own records stay complete.
  void* Take(std::size_t bytes) override {
    void* block = FakeServices::Take(bytes);
    blocks.push_back(block);
    return block;
  }
  std::vector<const void*> blocks;
};

TEST(StateTest, StartUpWritesItsLineAndMakesBillion) {
  platform::FakeServices fake;
  // The fake must exist before this call, as start-up already writes a line and takes a block.
  detail::RestartUnit();
  EXPECT_EQ(fake.output, "Unit Init Now!\n");
  EXPECT_EQ(GetMaxWords(), 100);
  // Block sizes are 6 bytes plus 2 per word: 10 for Billion's two words, 86 for 40 words.
  EXPECT_EQ(fake.taken, std::vector<std::size_t>{10});
  const Vln& billion = Billion();
  EXPECT_EQ(billion.Len, 2);
  EXPECT_EQ(billion.MaxLen, 2);
  EXPECT_EQ(billion.Sign, 1);
  EXPECT_EQ(ToMpz(billion), 1000000000);
}

TEST(StateTest, WorkNumbersLiveFromAllocWorkToFreeWork) {
  BlockRecordingServices fake;
  detail::RestartUnit();
  SetMaxWords(7);
  // The later setting replaces the 7, and it has to come before AllocWork to size the blocks.
  SetMaxWords(40);
  EXPECT_EQ(GetMaxWords(), 40);
  AllocWork();
  EXPECT_EQ(fake.taken, (std::vector<std::size_t>{10, 86, 86, 86, 86, 86, 86, 86, 86, 86}));
  Vln* all[] = {&Work(1),   &Work(2),   &Work(3),   &Work(4),   &Work(5),
                &RemWork(), &DivWork(), &ProdAcc(), &CarryAcc()};
  for (Vln* number : all) {
    EXPECT_EQ(number->Len, 0);
    EXPECT_EQ(number->MaxLen, 40);
    EXPECT_EQ(number->Sign, 1);
  }
  // The blocks are taken in the order Work 1..5, RemWork, DivWork, ProdAcc, CarryAcc, after
  // Billion's at start-up.
  std::vector<const void*> order = {&Billion()};
  for (Vln* number : all) order.push_back(number);
  EXPECT_EQ(fake.blocks, order);
  EXPECT_EQ(fake.live.size(), 10u);

  FreeWork();
  // Billion's block goes back last, so Billion must not be used after FreeWork.
  EXPECT_EQ(fake.given, (std::vector<std::size_t>{86, 86, 86, 86, 86, 86, 86, 86, 86, 10}));
  EXPECT_TRUE(fake.live.empty());
  EXPECT_EQ(fake.give_mismatches, 0u);
}

TEST(StateTest, FatalWritesTheMessageOnTheCurrentLineAndEndsWithCodeOne) {
  platform::FakeServices fake;
  // Text already on the line shows that Fatal adds no line break before its message.
  fake.output = "...";
  EXPECT_PROGRAM_END(Fatal("copy too big error"), platform::kExitFailure);
  EXPECT_EQ(fake.output, "...copy too big error\n");
}

TEST(StateTest, WarningWritesItsLineAndReturns) {
  platform::FakeServices fake;
  Warn("Two Big in TwoNth");
  Warn("Two Big in TwoNth");
  EXPECT_EQ(fake.output, "Two Big in TwoNth\nTwo Big in TwoNth\n");
}

}  // namespace
}  // namespace vln::test
