/*
 * Puts itself in place of the real services for its lifetime and records what the program does
 * through them. Take and Give maintain the live map that Heap sums. Nested instances must end in
 * reverse order, as each reinstates its predecessor.
 */
#include "platform/fake_services.hpp"

#include <cstdlib>
#include <new>

#include "platform/line_input.hpp"

namespace platform {

FakeServices::FakeServices() : previous_(Install(this)) {}

FakeServices::~FakeServices() {
  for (auto& [block, bytes] : live) std::free(block);
  Install(previous_);
}

void FakeServices::Write(std::string_view text) {
  output += text;
}

std::int16_t FakeServices::ReadInt() {
  NumberRead read = ReadNumber([this]() -> int {
    if (input_pos >= input.size()) return -1;
    return static_cast<unsigned char>(input[input_pos++]);
  });
  // End of input is no error here and returns 0.
  if (read.kind == NumberRead::kMalformed || read.kind == NumberRead::kOutOfRange) {
    error_output += std::string(ProgramName()) + ": " + DescribeInputError(read) + "\n";
    Exit(kExitInputError);
  }
  return read.value;
}

bool FakeServices::KeyPressed() {
  return key_waiting;
}

void* FakeServices::Take(std::size_t bytes) {
  // malloc(0) may return null, which would look like exhaustion.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  taken.push_back(bytes);
  live[block] = bytes;
  return block;
}

void FakeServices::Give(void* block, std::size_t bytes) {
  given.push_back(bytes);
  auto it = live.find(block);
  if (it == live.end() || it->second != bytes) {
    // A known block given back with the wrong size stays live until the destructor frees it.
    ++give_mismatches;
    return;
  }
  live.erase(it);
  std::free(block);
}

HeapUse FakeServices::Heap() const {
  HeapUse use;
  for (const auto& [block, bytes] : live) {
    ++use.blocks;
    use.bytes += bytes;
  }
  return use;
}

void FakeServices::Exit(int code) {
  throw ExitRequest{code};
}

}  // namespace platform
