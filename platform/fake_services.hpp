// An in-memory stand-in for the platform services, for tests: output is recorded, input comes
// from a string, heap blocks are counted, and ending the program throws ExitRequest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace platform {

// Thrown by FakeServices::Exit in place of ending the process.
struct ExitRequest {
  int code;
};

class FakeServices : public Services {
 public:
  FakeServices();
  ~FakeServices() override;
  FakeServices(const FakeServices&) = delete;
  FakeServices& operator=(const FakeServices&) = delete;

  void Write(std::string_view text) override;
  std::int16_t ReadInt() override;
  bool KeyPressed() override;
  void* Take(std::size_t bytes) override;
  void Give(void* block, std::size_t bytes) override;
  HeapUse Heap() const override;
  [[noreturn]] void Exit(int code) override;

  std::string output;         // everything written so far
  std::string input;          // what the console line input reads
  std::size_t input_pos = 0;  // how far it has read
  bool key_waiting = false;   // what KeyPressed reports
  std::string error_output;   // what an error report would write on stderr

  // Heap bookkeeping: every Take and Give, in order, and the blocks still live.
  std::vector<std::size_t> taken;
  std::vector<std::size_t> given;
  std::map<void*, std::size_t> live;
  std::size_t give_mismatches = 0;  // Give of an unknown block or with another size

 private:
  Services* previous_;
};

}  // namespace platform
