/*
 * Settles the name a program goes by and answers its command line before any dialogue starts.
 * SetName has to run before ReadArguments, since the help text, the version line and the usage
 * error all take the name it stored. An accepted option is answered through the platform's output,
 * while a usage error goes to stderr.
 */
#include "programs/common/arguments.hpp"

#include <cstdio>
#include <string>

#include "platform/platform.hpp"

namespace programs {
namespace {

// The name in the build tree, which is also that of the manual's source.
std::string_view plain_name;

void Help(std::string_view dialogue) {
  const std::string name(platform::ProgramName());
  platform::WriteText("Usage: " + name + " [--help | --version]\n");
  platform::WriteText(dialogue);
  platform::WriteText(
      "Exit status: 0 at a normal end; 1 after an error of the unit, a failed write or\n"
      "when memory runs out; 2 for a number that cannot be read or a wrong argument;\n"
      "141 (killed by SIGPIPE) when the reader of a pipe to it has gone.\n");
  platform::WriteText("Manual: man " + name + " (man/" + std::string(plain_name) +
                      ".1 in the sources).\n");
}

// The argument as it can be shown on one line: control characters become '?'.
std::string Shown(std::string_view argument) {
  // Cut before the replacement, so at most 200 bytes are shown however long the argument is.
  std::string shown(argument.substr(0, 200));
  for (char& c : shown) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would turn into '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

}  // namespace

void SetName(std::string_view name, int argc, char** argv) {
  plain_name = name;
  const std::string installed = VLN_PROGRAM_PREFIX + std::string(name);
  std::string_view started = argc > 0 && argv[0] != nullptr ? argv[0] : "";
#if defined(_WIN32)
  // A Windows program starts as C:\folder\name.exe, or as typed, with or without .exe.
  started = started.substr(started.find_last_of("/\\") + 1);
  if (started.size() > 4 && started.substr(started.size() - 4) == ".exe") started.remove_suffix(4);
#else
  // With no slash, find_last_of gives npos, and npos + 1 wraps to 0: "root" stays whole,
  // "/usr/bin/root" becomes "root".
  started = started.substr(started.find_last_of('/') + 1);
#endif
  platform::SetProgramName(started == installed ? installed : name);
}

void ReadArguments(int argc, char** argv, std::string_view dialogue) {
  if (argc <= 1) return;
  const std::string_view first = argv[1];
  if (argc == 2 && first == "--help") {
    Help(dialogue);
    platform::Exit(platform::kExitOk);
  }
  if (argc == 2 && first == "--version") {
    platform::WriteText(std::string(platform::ProgramName()) + " (vln) " VLN_VERSION "\n");
    platform::Exit(platform::kExitOk);
  }
  // A known option gets here only with more arguments after it, so argv[2] exists and is the one
  // to blame: "--help x" reports 'x'.
  const bool known = first == "--help" || first == "--version";
  const std::string name(platform::ProgramName());
  std::fprintf(stderr, "%s: unexpected argument '%s'; usage: %s [--help | --version]\n",
               name.c_str(), Shown(known ? argv[2] : first).c_str(), name.c_str());
  platform::Exit(platform::kExitInputError);
}

}  // namespace programs
