// The command line of the programs: none starts the dialogue; --help and --version answer on
// stdout and end the program with exit code 0; anything else is a usage error.
#pragma once

#include <string_view>

namespace programs {

// Names the program in its messages: name, or the name it is installed as (VLN_PROGRAM_PREFIX
// and name, vln-root for root) when it was started as that.
void SetName(std::string_view name, int argc, char** argv);

// Answers --help (usage, the two lines of dialogue, the exit codes, the manual) or --version
// (name and version, one line) and ends the program; any other argument ends it with one line on
// stderr and exit code 2. Returns only when there is no argument. The program's name is the one
// given to SetName.
void ReadArguments(int argc, char** argv, std::string_view dialogue);

}  // namespace programs
